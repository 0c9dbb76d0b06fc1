#pragma once

#include <QByteArray>

#include <archive.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace ZolvaInstaller::Core::Archive {

// The SHA-256 of the regular files an extraction writes, from the data as
// it is written (holes hashed as zeros), computed on a thread of its own so
// that writing never waits for hashing. The data of each block is copied
// when it is handed over; files are hashed in the order they were begun.
//
// Used from one thread; Results waits for the hashing thread.
class BackgroundDigests {
public:
    // At most `queuedBytesLimit` bytes of data wait for the hashing thread;
    // beyond it the writer waits.
    explicit BackgroundDigests(std::size_t queuedBytesLimit = 32 * 1024 * 1024);
    ~BackgroundDigests();
    BackgroundDigests(const BackgroundDigests&) = delete;
    BackgroundDigests& operator=(const BackgroundDigests&) = delete;

    // Begins the next file; its number counts from 0.
    std::size_t Begin();
    // The file's data at `offset`; data out of order gives it no digest.
    void Add(const void* data, size_t size, la_int64_t offset);
    // Ends the current file at `size` bytes (a trailing hole hashed as
    // zeros); without `keep` it gets no digest.
    void Finish(la_int64_t size, bool keep);
    // Waits until every file begun is hashed: the digest of each (lower-case
    // hex), by number, empty for a file without one.
    const std::vector<QByteArray>& Results();

private:
    struct Work {
        enum class Kind { Begin, Data, Finish } kind;
        QByteArray data;
        la_int64_t offset = 0; // of the data; the size for Finish
        bool keep = false;
    };
    void Queue(Work work);
    void Serve();
    // Whether what waits is worth waking the hashing thread for (under the
    // lock).
    bool WorthAWake() const;

    const std::size_t queuedBytesLimit;
    const std::size_t batchBytes;
    std::mutex lock;
    std::condition_variable workWaiting; // the hashing thread waits on it
    std::condition_variable progressed;  // the writer waits on it: for room, for the results
    std::deque<Work> queue;
    std::size_t queuedBytes = 0;
    bool stopping = false;
    bool resultsWanted = false;
    std::size_t begun = 0;
    // Written by the hashing thread; read after Results has waited.
    std::vector<QByteArray> results;
    std::size_t finished = 0;
    std::thread worker;
};

} // namespace ZolvaInstaller::Core::Archive
