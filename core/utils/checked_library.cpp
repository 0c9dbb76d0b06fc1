/*
 * Reads a library file into memory and loads it from those bytes, so a change to the file after
 * the read does not alter what is loaded. ReadOnce fills the buffer; LoadImage takes such a buffer
 * and uses the path only for the hook and the error text. Both report failure through their return
 * value and put the cause in `reason`. The hook is shared by the whole process and has no lock.
 */
#include "core/utils/checked_library.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Utils {

namespace {

std::function<void(const QString&)>& LibraryCheckedHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

QString LastSystemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

namespace CheckedLibraryDetail {

bool ReadOnce(const QString& path, QByteArray& content, QString& reason)
{
    // Not blocking: a pipe put at the library's name cannot hold the run.
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) {
        reason = QString("the library '%1' cannot be opened: %2").arg(path, LastSystemError());
        return false;
    }
    struct stat status {};
    // Asks about the open descriptor, not the path, so the answer holds for the file that is read
    // below.
    bool done = ::fstat(file, &status) == 0 && S_ISREG(status.st_mode);
    if (!done) {
        reason = QString("the library '%1' is no regular file").arg(path);
    }
    const QString tooLarge =
        QString("the library '%1' is larger than %2 MiB").arg(path).arg(MaxLibrarySize / (1024 * 1024));
    if (done && status.st_size > MaxLibrarySize) {
        reason = tooLarge;
        done = false;
    }
    // Read on past the size it had: one that grew past the limit is told
    // by what arrived.
    content.clear();
    if (done) {
        content.reserve(qsizetype(status.st_size) + 1);
    }
    static constexpr qsizetype pieceSize = 1 << 20;
    // Runs until a read returns 0 or the limit is passed: with full reads, 2.5 MiB arrive as 1, 1
    // and 0.5 MiB, then 0. The buffer thus exceeds the limit by one piece at most.
    while (done && content.size() <= MaxLibrarySize) {
        const qsizetype start = content.size();
        content.resize(start + pieceSize);
        const ssize_t got = ::read(file, content.data() + start, size_t(pieceSize));
        // Kept before the resize and close calls can overwrite errno.
        const int error = errno;
        // Cuts the piece to what arrived; a failed read (-1) adds nothing, so a retry starts at
        // the same place.
        content.resize(start + qMax<qsizetype>(got, 0));
        if (got < 0 && error == EINTR) {
            continue;
        }
        if (got < 0) {
            errno = error;
            reason = QString("the library '%1' cannot be read: %2").arg(path, LastSystemError());
            done = false;
        }
        if (got <= 0) {
            break;
        }
    }
    ::close(file);
    if (done && content.size() > MaxLibrarySize) {
        reason = tooLarge;
        done = false;
    }
    if (!done) {
        content.clear();
    }
    return done;
}

std::shared_ptr<Platform::MemoryModule> LoadImage(const QString& path, const QByteArray& image, QString& reason)
{
    if (LibraryCheckedHook()) {
        LibraryCheckedHook()(path);
    }
    std::shared_ptr<Platform::MemoryModule> module = Platform::MemoryModule::Shared(image);
    if (!module->IsLoaded()) {
        reason = QString("the library '%1' cannot be loaded: %2").arg(path, module->GetErrorText());
        return nullptr;
    }
    return module;
}

} // namespace CheckedLibraryDetail

void SetLibraryCheckedHook(std::function<void(const QString&)> hook)
{
    // An empty function turns the hook off, since LoadImage tests it before the call.
    LibraryCheckedHook() = std::move(hook);
}

} // namespace ZolvaInstaller::Core::Utils
