#include "core/io/deferred_release.h"

#include <QFile>
#include <QProcess>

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
// it; it closes what it is given in order. The process does not wait for it
// at its end (it is never destroyed): what is still open then the system
// closes as the process exits, before anyone waiting for the process learns
// that it ended, while the process's locks are already given up, so that an
// installer waiting for this one's lock need not wait for the blocks.
class ClosingThread {
public:
    static ClosingThread& Instance()
    {
        static ClosingThread* const instance = new ClosingThread;
        return *instance;
    }

    void Close(const QList<int>& descriptors)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (keeping) {
            kept.append(descriptors);
            return;
        }
        CloseLocked(descriptors);
    }

    void Keep()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        keeping = true;
    }

    void ReleaseKept()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        keeping = false;
        if (!kept.isEmpty()) {
            CloseLocked(kept);
            kept.clear();
        }
    }

    QList<int> Kept()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return kept;
    }

    void WaitUntilIdle()
    {
        std::unique_lock<std::mutex> lock(mutex);
        idle.wait(lock, [this] { return pending.empty() && closing == 0; });
    }

private:
    ClosingThread() = default;

    void CloseLocked(const QList<int>& descriptors)
    {
        pending.insert(pending.end(), descriptors.cbegin(), descriptors.cend());
        if (!worker.joinable()) {
            worker = std::thread([this] { Run(); });
        }
        wake.notify_all();
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return !pending.empty(); });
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
    std::thread worker;
    bool keeping = false;
    QList<int> kept;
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

void DeferredRelease::KeepUntilReleased()
{
    ClosingThread::Instance().Keep();
}

void DeferredRelease::ReleaseKept()
{
    ClosingThread::Instance().ReleaseKept();
}

qsizetype DeferredRelease::KeptCount()
{
    return ClosingThread::Instance().Kept().size();
}

bool DeferredRelease::StartDetachedTakingKept(QProcess& process, qint64* pid)
{
    return StartTakingKept([&process, pid] { return process.startDetached(pid); });
}

bool DeferredRelease::StartTakingKept(const std::function<bool()>& start)
{
    // The kept descriptors are made inheritable here, just before the start
    // (Qt runs no child process modifier for a detached one). A program
    // another thread started in that instant would hold them as well, which
    // only delays the freeing of blocks that no name leads to any more.
    for (const int descriptor : ClosingThread::Instance().Kept()) {
        ::fcntl(descriptor, F_SETFD, 0);
    }
    const bool started = start();
    // The started program holds its own references now; the last one goes
    // with it. Had it not started, the blocks go off this thread as before.
    ReleaseKept();
    return started;
}

} // namespace ZolvaInstaller::Core::IO
