#include "core/archive/background_digests_p.h"

#include "core/crypto/streaming_digest.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace ZolvaInstaller::Core::Archive {

namespace {

// At most this much data waits for the hashing thread; the writer waits
// beyond it.
constexpr std::size_t kQueuedBytesLimit = 32 * 1024 * 1024;

// The SHA-256 of one file's data in turn; empty when it cannot be made.
class DataDigest {
public:
    void Add(const void* data, size_t size, la_int64_t offset)
    {
        if (!valid) {
            return;
        }
        if (offset < hashed) {
            valid = false; // data out of order: not the file's bytes in turn
            return;
        }
        AddZeros(offset - hashed);
        Update(data, size);
    }
    QByteArray Finish(la_int64_t size)
    {
        if (!valid || size < hashed) {
            return QByteArray();
        }
        AddZeros(size - hashed);
        return digest.Result().toHex();
    }

private:
    void Update(const void* data, size_t size)
    {
        digest.Add(data, size);
        valid = valid && digest.IsValid();
        hashed += la_int64_t(size);
    }
    void AddZeros(la_int64_t count)
    {
        static const char zeros[64 * 1024] = {};
        while (count > 0 && valid) {
            const la_int64_t piece = std::min<la_int64_t>(count, la_int64_t(sizeof zeros));
            Update(zeros, size_t(piece));
            count -= piece;
        }
    }

    Crypto::StreamingDigest digest{QCryptographicHash::Sha256};
    bool valid = digest.IsValid();
    la_int64_t hashed = 0;
};

} // namespace

BackgroundDigests::BackgroundDigests() : worker([this] { Serve(); }) {}

BackgroundDigests::~BackgroundDigests()
{
    {
        const std::lock_guard guard(lock);
        stopping = true;
    }
    changed.notify_all();
    worker.join();
}

std::size_t BackgroundDigests::Begin()
{
    Queue({Work::Kind::Begin, QByteArray(), 0, false});
    return begun++;
}

void BackgroundDigests::Add(const void* data, size_t size, la_int64_t offset)
{
    Queue({Work::Kind::Data, QByteArray(static_cast<const char*>(data), qsizetype(size)), offset, false});
}

void BackgroundDigests::Finish(la_int64_t size, bool keep)
{
    Queue({Work::Kind::Finish, QByteArray(), size, keep});
}

const std::vector<QByteArray>& BackgroundDigests::Results()
{
    std::unique_lock guard(lock);
    changed.wait(guard, [this] { return finished == begun; });
    return results;
}

void BackgroundDigests::Queue(Work work)
{
    std::unique_lock guard(lock);
    changed.wait(guard, [this] { return queuedBytes < kQueuedBytesLimit; });
    queuedBytes += std::size_t(work.data.size());
    queue.push_back(std::move(work));
    guard.unlock();
    changed.notify_all();
}

void BackgroundDigests::Serve()
{
    std::unique_ptr<DataDigest> current;
    for (;;) {
        std::unique_lock guard(lock);
        changed.wait(guard, [this] { return stopping || !queue.empty(); });
        if (queue.empty()) {
            return; // stopping, and nothing is left
        }
        Work work = std::move(queue.front());
        queue.pop_front();
        queuedBytes -= std::size_t(work.data.size());
        guard.unlock();
        changed.notify_all();

        QByteArray digest;
        switch (work.kind) {
        case Work::Kind::Begin:
            current = std::make_unique<DataDigest>();
            continue;
        case Work::Kind::Data:
            if (current) {
                current->Add(work.data.constData(), size_t(work.data.size()), work.offset);
            }
            continue;
        case Work::Kind::Finish:
            if (current && work.keep) {
                digest = current->Finish(work.offset);
            }
            current.reset();
            break;
        }
        guard.lock();
        results.push_back(std::move(digest));
        ++finished;
        guard.unlock();
        changed.notify_all();
    }
}

} // namespace ZolvaInstaller::Core::Archive
