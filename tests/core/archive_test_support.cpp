/*
 * Records what an archive object emits and feeds FIFOs from a second thread, so that a test
 * decides when a reader gets its data. Two connections append progress and completions to lists,
 * and each completion also ends the event loop that WaitForCompletion runs. That loop must be run,
 * or DeliverPending called, for signals queued to the test's thread to arrive.
 */
#include "tests/core/archive_test_support.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace ZolvaInstaller::Testing {

using Core::ReturnCode;
using Core::Archive::IArchive;

ArchiveSignals::ArchiveSignals(IArchive* archive)
{
    // Using context as the receiver delivers the signals in its thread and drops the connections
    // when this object is destroyed.
    QObject::connect(archive, &IArchive::ProgressChanged, &context, [this](const QString& entry, unsigned int size) {
        progress.append({entry, size});
    });
    QObject::connect(archive, &IArchive::Completed, &context, [this](ReturnCode status, const QString& message) {
        completions.append({status, message});
        // Null unless WaitForCompletion is running, so a completion that arrives outside it is
        // only recorded.
        if (waiting) {
            waiting->quit();
        }
    });
}

bool ArchiveSignals::WaitForCompletion(int count)
{
    QEventLoop loop;
    bool timedOut = false;
    QTimer::singleShot(20000, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    waiting = &loop;
    // The size is checked before each exec, so completions already recorded count, and one quit
    // too early for `count` just starts the loop again.
    while (completions.size() < count && !timedOut) {
        loop.exec();
    }
    waiting = nullptr;
    return completions.size() >= count;
}

void ArchiveSignals::DeliverPending()
{
    QCoreApplication::processEvents();
}

void MakeFifo(const QString& path)
{
    if (mkfifo(QFile::encodeName(path).constData(), 0600) != 0) {
        throw std::runtime_error("mkfifo failed");
    }
}

std::thread FeedFifo(const QString& path, const QByteArray& bytes)
{
    // The thread gets its own copies, as it may outlive the caller's arguments.
    const QByteArray native = QFile::encodeName(path);
    return std::thread([native, bytes] {
        // A reader that stops early makes the write fail instead of killing
        // the test program.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int fd = -1;
        // Opening for writing without a reader fails at once with O_NONBLOCK.
        while ((fd = open(native.constData(), O_WRONLY | O_NONBLOCK)) < 0 &&
               std::chrono::steady_clock::now() < deadline) {
            usleep(5000);
        }
        if (fd < 0) {
            return;
        }
        // Back to blocking mode, so that a full pipe makes write wait for the reader instead of
        // failing.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0) {
                break;
            }
            done += n;
        }
        close(fd);
    });
}

}  // namespace ZolvaInstaller::Testing
