/*
 * Formats log records and appends them through a descriptor that the sink owns and closes in its
 * destructor. One mutex covers the descriptor and the formatter, so writing a record, changing the
 * formatter, checking a path and copying the file exclude one another. CopyInto fills the new file
 * before it swaps the descriptor, so after a failed copy the sink still writes the old file.
 */
#include "core/log/descriptor_sink.h"

#include "core/log/log_format_p.h"

#include <QString>

#include <spdlog/formatter.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Core {

namespace {

bool WriteWhole(int descriptor, const char* data, size_t size)
{
    // One write may take only part of the data: when 60 of 100 bytes are taken, the next turn
    // sends the other 40.
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

} // namespace

DescriptorSink::DescriptorSink(int descriptor)
    : descriptor(descriptor), formatter(LogFormat::MakeFormatter(LogFormat::kDefaultPattern))
{
}

DescriptorSink::~DescriptorSink()
{
    ::close(descriptor);
}

void DescriptorSink::log(const spdlog::details::log_msg& message)
{
    std::lock_guard guard(lock);
    spdlog::memory_buf_t formatted;
    formatter->format(message, formatted);
    // A record that cannot be written (a full disk) is lost; the program
    // goes on.
    WriteWhole(descriptor, formatted.data(), formatted.size());
}

void DescriptorSink::flush()
{
    // Every record is with the system once log returns.
}

void DescriptorSink::set_pattern(const std::string& pattern)
{
    std::lock_guard guard(lock);
    formatter = LogFormat::MakeFormatter(QString::fromStdString(pattern));
}

void DescriptorSink::set_formatter(std::unique_ptr<spdlog::formatter> replacement)
{
    std::lock_guard guard(lock);
    formatter = std::move(replacement);
}

bool DescriptorSink::IsAt(const char* path) const
{
    std::lock_guard guard(lock);
    struct stat named;
    struct stat open;
    // Inode numbers are unique only within one file system, so the device must match as well.
    return ::lstat(path, &named) == 0 && ::fstat(descriptor, &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

bool DescriptorSink::CopyInto(const char* path)
{
    std::lock_guard guard(lock);
    struct stat status;
    if (::fstat(descriptor, &status) != 0) {
        return false;
    }
    const int target = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, status.st_mode & 0777);
    if (target < 0) {
        return false;
    }
    char buffer[64 * 1024];
    bool copied = true;
    for (off_t offset = 0;;) {
        // Reads at an explicit offset, which leaves the file position alone; the descriptor must
        // be open for reading too.
        const ssize_t got = ::pread(descriptor, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        if (!WriteWhole(target, buffer, size_t(got))) {
            copied = false;
            break;
        }
        offset += got;
    }
    if (!copied) {
        // Saved first because close and unlink may overwrite errno, which the caller reads as the
        // cause.
        const int reason = errno != 0 ? errno : EIO;
        ::close(target);
        ::unlink(path);
        errno = reason;
        return false;
    }
    ::close(descriptor);
    descriptor = target;
    return true;
}

} // namespace ZolvaInstaller::Core
