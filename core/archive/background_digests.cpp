#include "core/archive/background_digests_p.h"

#include "core/crypto/streaming_digest.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace ZolvaInstaller::Core::Archive {

namespace {

// The hashing thread is woken once this much data (at most the bound of
// the queue) or this many pieces of work wait, or when the results are
// wanted.
constexpr std::size_t kBatchBytes = 1024 * 1024;
constexpr std::size_t kBatchItems = 256;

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

BackgroundDigests::BackgroundDigests(std::size_t queuedBytesLimit)
    : queuedBytesLimit(std::max<std::size_t>(queuedBytesLimit, 1)),
      batchBytes(std::min(kBatchBytes, this->queuedBytesLimit)), worker([this] { Serve(); })
{
}

BackgroundDigests::~BackgroundDigests()
{
    {
        const std::lock_guard guard(lock);
        stopping = true;
    }
    workWaiting.notify_all();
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
    resultsWanted = true;
    workWaiting.notify_all();
    progressed.wait(guard, [this] { return finished == begun; });
    resultsWanted = false;
    return results;
}

bool BackgroundDigests::WorthAWake() const
{
    return !queue.empty() &&
           (stopping || resultsWanted || queue.size() >= kBatchItems || queuedBytes >= batchBytes);
}

void BackgroundDigests::Queue(Work work)
{
    std::unique_lock guard(lock);
    progressed.wait(guard, [this] { return queuedBytes < queuedBytesLimit; });
    const bool worthBefore = WorthAWake();
    queuedBytes += std::size_t(work.data.size());
    queue.push_back(std::move(work));
    // The hashing thread sleeps until a batch is worth its wake-up: many
    // small files then cost a few wake-ups instead of several each.
    const bool wake = !worthBefore && WorthAWake();
    guard.unlock();
    if (wake) {
        workWaiting.notify_all();
    }
}

void BackgroundDigests::Serve()
{
    std::unique_ptr<DataDigest> current;
    std::unique_lock guard(lock);
    for (;;) {
        workWaiting.wait(guard, [this] { return WorthAWake() || (stopping && queue.empty()); });
        if (queue.empty()) {
            return; // stopping, and nothing is left
        }
        // Once awake, the thread hashes all there is.
        while (!queue.empty()) {
            Work work = std::move(queue.front());
            queue.pop_front();
            const bool wasFull = queuedBytes >= queuedBytesLimit;
            queuedBytes -= std::size_t(work.data.size());
            const bool roomAgain = wasFull && queuedBytes < queuedBytesLimit;
            guard.unlock();
            if (roomAgain) {
                progressed.notify_all();
            }

            QByteArray digest;
            bool result = false;
            switch (work.kind) {
            case Work::Kind::Begin:
                current = std::make_unique<DataDigest>();
                break;
            case Work::Kind::Data:
                if (current) {
                    current->Add(work.data.constData(), size_t(work.data.size()), work.offset);
                }
                break;
            case Work::Kind::Finish:
                if (current && work.keep) {
                    digest = current->Finish(work.offset);
                }
                current.reset();
                result = true;
                break;
            }
            guard.lock();
            if (result) {
                results.push_back(std::move(digest));
                ++finished;
                if (resultsWanted && queue.empty()) {
                    progressed.notify_all();
                }
            }
        }
    }
}

} // namespace ZolvaInstaller::Core::Archive
