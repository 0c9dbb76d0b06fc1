/*
 * Inflates a gzip file on a worker thread and hands the bytes to a reader through a bounded queue.
 * Inflate fills blocks and passes them to Put, which waits while the queue is full; Next waits
 * until there is a block, the end or a failure. One mutex guards the queue and the flags, and one
 * condition variable serves both sides, so each change to them is followed by notify_all.
 */
#include "core/archive/gunzip_feed_p.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <utility>

#include <unistd.h>

namespace ZolvaInstaller::Core::Archive {

namespace {

constexpr std::size_t kFeedReadSize = 128 * 1024;
constexpr std::size_t kFeedBlockSize = 1024 * 1024;
// Blocks inflated ahead of the reader at most.
constexpr std::size_t kFeedBlocksAhead = 8;

} // namespace

// The worker is the last member declared, so the mutex, queue and flags it uses exist before the
// thread starts.
GunzipFeed::GunzipFeed(int descriptor) : descriptor(descriptor), worker([this] { Inflate(); }) {}

GunzipFeed::~GunzipFeed()
{
    {
        const std::lock_guard guard(lock);
        stopping = true;
    }
    changed.notify_all();
    // The worker reads from the descriptor until it ends, so the join comes before the close.
    worker.join();
    ::close(descriptor);
}

bool GunzipFeed::IsGzip(int descriptor)
{
    unsigned char start[2] = {};
    return ::pread(descriptor, start, sizeof start, 0) == 2 && start[0] == 0x1f && start[1] == 0x8b;
}

ssize_t GunzipFeed::Next(const void** block)
{
    std::unique_lock guard(lock);
    changed.wait(guard, [this] { return !ready.empty() || finished || failed; });
    // Blocks queued before a failure are still delivered; -1 or 0 is returned only once the queue
    // is empty.
    if (ready.empty()) {
        *block = nullptr;
        return failed ? -1 : 0;
    }
    // Keeping the block in a member leaves the returned pointer valid after the lock is released.
    current = std::move(ready.front());
    ready.pop_front();
    guard.unlock();
    changed.notify_all();
    *block = current.data();
    return ssize_t(current.size());
}

bool GunzipFeed::Put(std::vector<char> block)
{
    std::unique_lock guard(lock);
    changed.wait(guard, [this] { return stopping || ready.size() < kFeedBlocksAhead; });
    if (stopping) {
        return false;
    }
    ready.push_back(std::move(block));
    guard.unlock();
    changed.notify_all();
    return true;
}

void GunzipFeed::Inflate()
{
    const auto fail = [this](const char* reason) {
        {
            const std::lock_guard guard(lock);
            failed = true;
            error = reason ? reason : "gzip decompression failed";
        }
        changed.notify_all();
    };
    // libarchive's own gzip reader, with the decompressed stream as one
    // raw entry.
    const std::unique_ptr<archive, int (*)(archive*)> raw(archive_read_new(), archive_read_free);
    archive_entry* entry = nullptr;
    if (!raw || archive_read_support_filter_gzip(raw.get()) != ARCHIVE_OK ||
        archive_read_support_format_raw(raw.get()) != ARCHIVE_OK ||
        archive_read_open_fd(raw.get(), descriptor, kFeedReadSize) != ARCHIVE_OK ||
        archive_read_next_header(raw.get(), &entry) != ARCHIVE_OK) {
        fail(raw ? archive_error_string(raw.get()) : nullptr);
        return;
    }
    std::vector<char> output;
    output.reserve(kFeedBlockSize);
    for (;;) {
        const void* data = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int result = archive_read_data_block(raw.get(), &data, &size, &offset);
        if (result == ARCHIVE_EOF) {
            break;
        }
        if (result != ARCHIVE_OK) {
            fail(archive_error_string(raw.get()));
            return;
        }
        const char* bytes = static_cast<const char*>(data);
        while (size > 0) {
            // Starting from an empty output, 2.5 MiB of data goes out as two full blocks and
            // leaves 0.5 MiB for the next round.
            const std::size_t piece = std::min(size, kFeedBlockSize - output.size());
            output.insert(output.end(), bytes, bytes + piece);
            bytes += piece;
            size -= piece;
            if (output.size() == kFeedBlockSize) {
                if (!Put(std::move(output))) {
                    return;
                }
                output = std::vector<char>();
                output.reserve(kFeedBlockSize);
            }
        }
    }
    // The last block may be short; an empty one is not queued, as Next would return size 0 for it,
    // which means the end.
    if (!output.empty() && !Put(std::move(output))) {
        return;
    }
    {
        const std::lock_guard guard(lock);
        finished = true;
    }
    changed.notify_all();
}

} // namespace ZolvaInstaller::Core::Archive
