#include "core/io/deferred_release.h"

#include <QFile>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::IO {

namespace {

// One thread for the whole process, started with the first file handed to
// it; it closes what it is given in order and ends with the process, after
// closing what is left (the system would close it at exit anyway).
class ClosingThread {
public:
    static ClosingThread& Instance()
    {
        static ClosingThread instance;
        return instance;
    }

    ~ClosingThread()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (worker.joinable()) {
            worker.join();
        }
    }

    void Close(const QList<int>& descriptors)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (!stopping) {
                pending.insert(pending.end(), descriptors.cbegin(), descriptors.cend());
                if (!worker.joinable()) {
                    worker = std::thread([this] { Run(); });
                }
                wake.notify_all();
                return;
            }
        }
        for (const int descriptor : descriptors) {
            ::close(descriptor);
        }
    }

    void WaitUntilIdle()
    {
        std::unique_lock<std::mutex> lock(mutex);
        idle.wait(lock, [this] { return pending.empty() && closing == 0; });
    }

private:
    ClosingThread() = default;

    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !pending.empty(); });
            if (pending.empty()) {
                return;
            }
            const int descriptor = pending.front();
            pending.pop_front();
            ++closing;
            lock.unlock();
            ::close(descriptor);
            lock.lock();
            --closing;
            if (pending.empty()) {
                idle.notify_all();
            }
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<int> pending;
    int closing = 0;
    bool stopping = false;
    std::thread worker;
};

} // namespace

DeferredRelease::DeferredRelease(const QList<QString>& paths, off_t minimumBytes)
{
    for (const QString& path : paths) {
        const QByteArray name = QFile::encodeName(path);
        // A path descriptor holds the file without opening it for reading:
        // no permission is needed and a device or FIFO is never touched.
        const int descriptor = ::open(name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0) {
            continue;
        }
        struct stat status;
        if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= minimumBytes) {
            held.append(descriptor);
        } else {
            ::close(descriptor);
        }
    }
}

DeferredRelease::~DeferredRelease()
{
    if (!held.isEmpty()) {
        ClosingThread::Instance().Close(held);
    }
}

void DeferredRelease::WaitForReleases()
{
    ClosingThread::Instance().WaitUntilIdle();
}

} // namespace ZolvaInstaller::Core::IO
