#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace ZolvaInstaller::Core::Archive {

// The decompressed bytes of a gzip file, inflated by libarchive's own gzip
// reader on a thread of its own while the reader of the result works on what
// came before, as a pipe from gunzip would give them. Errors are libarchive's.
class GunzipFeed {
public:
    // Takes over `descriptor`, open for reading at the file's start.
    explicit GunzipFeed(int descriptor);
    ~GunzipFeed();
    GunzipFeed(const GunzipFeed&) = delete;
    GunzipFeed& operator=(const GunzipFeed&) = delete;

    // The next block, valid until the next call: its size, 0 at the end, or
    // -1 when the file cannot be read or inflated (Error() says why). Blocks
    // are of at most 1 MiB, and at most 8 wait ahead.
    ssize_t Next(const void** block);
    const std::string& Error() const { return error; }

    // Whether the file open at `descriptor` starts as a gzip file; reads at
    // its start without moving its offset.
    static bool IsGzip(int descriptor);

private:
    void Inflate();
    // Hands a block over; false when the reader is gone.
    bool Put(std::vector<char> block);

    const int descriptor;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::vector<char>> ready;
    bool finished = false;
    bool failed = false;
    bool stopping = false;
    std::string error;
    std::vector<char> current;
    std::thread worker;
};

} // namespace ZolvaInstaller::Core::Archive
