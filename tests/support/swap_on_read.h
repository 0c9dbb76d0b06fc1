#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {

// A payload that is a pipe: a launcher reads it when it checks the
// parameters, after the program itself was verified. The moment it is opened
// for reading, `swap` runs and then `content` is written, so a test changes
// the program between its check and its start, every time, without waiting
// on a clock.
class SwapOnRead {
public:
    SwapOnRead(const QString& path, QByteArray content, std::function<void()> swap) : path(QFile::encodeName(path))
    {
        if (mkfifo(this->path.constData(), 0600) != 0) {
            ADD_FAILURE() << "cannot make the pipe " << path.toStdString();
            return;
        }
        writer = std::thread([this, content = std::move(content), swap = std::move(swap)] {
            const int fd = ::open(this->path.constData(), O_WRONLY);
            if (fd < 0) {
                return;
            }
            if (!released) {
                swap();
                swapped = true;
            }
            if (::write(fd, content.constData(), size_t(content.size())) != content.size()) {
                ADD_FAILURE() << "cannot write the pipe";
            }
            ::close(fd);
        });
    }
    ~SwapOnRead()
    {
        // A pipe nobody read lets its writer go without swapping.
        released = true;
        const int reader = ::open(path.constData(), O_RDONLY | O_NONBLOCK);
        if (writer.joinable()) {
            writer.join();
        }
        if (reader >= 0) {
            ::close(reader);
        }
    }
    SwapOnRead(const SwapOnRead&) = delete;
    SwapOnRead& operator=(const SwapOnRead&) = delete;

    bool Swapped() const { return swapped; }

private:
    const QByteArray path;
    std::atomic<bool> released = false;
    std::atomic<bool> swapped = false;
    std::thread writer;
};

} // namespace ZolvaInstaller::Testing
