#include "core/utils/single_instance.h"

#include "core/core_constants.h"
#include "core/io/file_operations.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/platform/process_tree.h"
#include "core/utils/process_search.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Utils {

namespace {

// The outcome of one attempt, numbered as the log shows it.
enum class LockStatus { Taken = 0, HeldByAnother = 1, NoPermission = 2, OtherFailure = 3 };

struct Holder {
    qint64 pid = 0;
    QString application;
};

// "process id\nprogram\nhost\n", the lines other lock-file readers expect.
QByteArray HolderText()
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QByteArray::number(qint64(getpid())) + '\n' + QFileInfo(program).fileName().toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n';
}

// Best effort: the text only serves the log.
void WriteHolder(int descriptor)
{
    const QByteArray text = HolderText();
    if (ftruncate(descriptor, 0) == 0) {
        qint64 written = 0;
        while (written < text.size()) {
            const ssize_t step = pwrite(descriptor, text.constData() + written, size_t(text.size() - written), written);
            if (step <= 0) {
                break;
            }
            written += step;
        }
    }
}

Holder ReadHolder(const QString& path)
{
    Holder holder;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = file.read(4096).split('\n');
        holder.pid = lines.value(0).toLongLong();
        holder.application = QString::fromUtf8(lines.value(1));
    }
    return holder;
}

// A holder that was stopped (Ctrl-Z in its terminal, SIGSTOP) holds the lock
// until someone continues it: waiting for it to finish is no use.
void TellStoppedHolder(qint64 pid)
{
    if (!Platform::ReadProcessStatus(int(pid)).stopped) {
        return;
    }
    const QString text = QString("The installer that runs as process %1 is stopped (by Ctrl-Z in its terminal, or "
                                 "SIGSTOP) and keeps the installation locked until it goes on: continue it (fg in its "
                                 "terminal, or kill -CONT %1), and try again once it has finished.")
                             .arg(pid);
    Log::LogWarning(QString("<SingleInstance> %1").arg(text));
    Log::LogUserInterfaceError(text);
}

// A lock path that is relative (no runtime folder), a link, or anything but
// a regular file of this user with one name is never opened for writing:
// another user could otherwise make this process truncate a file of theirs
// choosing, or hold a lock this process would not see.
constexpr int unsafeLockFile = -2;

LockStatus StatusOfOpenFailure(int error)
{
    return error == EACCES || error == EPERM || error == EROFS ? LockStatus::NoPermission : LockStatus::OtherFailure;
}

// The open lock file, or -1 with errno set, or unsafeLockFile. The folder is
// made when missing.
int OpenLockFile(const QString& path)
{
    if (!QDir::isAbsolutePath(path)) {
        return unsafeLockFile;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink() && !IO::CreateProtectedDirectory(folder, false)) {
        Log::LogWarning(QString("<SingleInstance> The folder '%1' of the lock file cannot be made.").arg(folder));
    }
    const int descriptor =
        open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        return errno == ELOOP ? unsafeLockFile : -1;
    }
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid() ||
        status.st_nlink != 1) {
        close(descriptor);
        return unsafeLockFile;
    }
    return descriptor;
}

// Whether the locked descriptor is still the file at the path: a holder that
// removed the file (RemoveLockFile) lets go of a file without a name, and
// the lock on it guards nothing.
bool StillNamed(int descriptor, const QString& path)
{
    struct stat locked;
    struct stat named;
    return fstat(descriptor, &locked) == 0 && lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

// flock on the file at the path, opened anew while the file it locked lost
// its name meanwhile. Returns the locked descriptor, or -1 (errno from
// flock, EWOULDBLOCK for a holder), or unsafeLockFile, or -3 for an open
// failure (errno from open).
constexpr int openFailure = -3;
int LockNamedFile(const QString& path)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int descriptor = OpenLockFile(path);
        if (descriptor == unsafeLockFile) {
            return unsafeLockFile;
        }
        if (descriptor < 0) {
            return openFailure;
        }
        if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(descriptor);
            errno = error;
            return -1;
        }
        if (StillNamed(descriptor, path)) {
            return descriptor;
        }
        close(descriptor);
    }
    errno = EAGAIN;
    return -1;
}

void LogUnsafe(const QString& path)
{
    Log::LogError(QString("<SingleInstance> The lock file '%1' is not a regular file of this user in a folder of its "
                          "own (a relative path, a link or another user's file): the check for another running "
                          "instance cannot be made, and this one does not go on.")
                      .arg(path));
}

} // namespace

SingleInstance::SingleInstance(const QString& lockFileName)
    : SingleInstance(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), lockFileName)
{
}

SingleInstance::SingleInstance(const QString& folder, const QString& lockFileName)
    : lockFileName(lockFileName), path(folder.isEmpty() ? QString() : IO::JoinPath(folder, lockFileName))
{
}

SingleInstance::~SingleInstance()
{
    Release();
}

QString SingleInstance::GetLockFilePath()
{
    const std::lock_guard<std::mutex> guard(mutex);
    return path;
}

void SingleInstance::PlaceIn(const QString& folder)
{
    const QString placed = folder.isEmpty() ? QString() : IO::JoinPath(folder, lockFileName);
    const std::lock_guard<std::mutex> guard(mutex);
    if (placed == path) {
        return;
    }
    if (lockDescriptor >= 0) {
        Log::LogInfo(QString("<SingleInstance> The lock '%1' is given up for '%2'.").arg(path, placed));
        flock(lockDescriptor, LOCK_UN);
        close(lockDescriptor);
        lockDescriptor = -1;
    }
    path = placed;
}

bool SingleInstance::EnsureSingle()
{
    const std::lock_guard<std::mutex> guard(mutex);
    if (lockDescriptor >= 0) {
        return true;
    }
    if (path.isEmpty()) {
        Log::LogError("<SingleInstance> The lock has no folder yet (the state it guards is not known): the check for "
                      "another running instance cannot be made, and this one does not go on.");
        return false;
    }
    LockStatus status = LockStatus::Taken;
    const int descriptor = LockNamedFile(path);
    if (descriptor == unsafeLockFile) {
        LogUnsafe(path);
        return false;
    }
    if (descriptor == openFailure) {
        status = StatusOfOpenFailure(errno);
    } else if (descriptor < 0) {
        status = errno == EWOULDBLOCK ? LockStatus::HeldByAnother : LockStatus::OtherFailure;
    } else {
        lockDescriptor = descriptor;
        WriteHolder(descriptor);
    }

    Log::LogInfo(QString("<SingleInstance> lockFile: '%1'").arg(path));
    Log::LogInfo(QString("<SingleInstance> tryLock status: '%1'").arg(int(status)));

    switch (status) {
    case LockStatus::HeldByAnother: {
        const Holder holder = ReadHolder(path);
        for (const ProcessInfo& process : SearchProcessesByFileName({holder.application})) {
            if (process.pid == holder.pid) {
                Log::LogInfo(
                    QString("<SingleInstance> Other running instance has been detected with process id: %1").arg(holder.pid));
                Log::LogInfo(
                    QString("<SingleInstance> Other running instance has been detected with path: %1").arg(process.path));
                TellStoppedHolder(holder.pid);
                break;
            }
        }
        return false;
    }
    case LockStatus::NoPermission:
    case LockStatus::OtherFailure:
        Log::LogWarning("<SingleInstance> Can't lock file due to insufficient permissions or available disk space, "
                        "bypass another instance check.");
        return true;
    case LockStatus::Taken:
        break;
    }
    return true;
}

bool SingleInstance::EnsureSingleWithin(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    {
        const std::lock_guard<std::mutex> guard(mutex);
        if (lockDescriptor >= 0) {
            return true;
        }
        while (!path.isEmpty()) {
            const int descriptor = LockNamedFile(path);
            if (descriptor >= 0) {
                lockDescriptor = descriptor;
                WriteHolder(descriptor);
                Log::LogInfo(QString("<SingleInstance> lockFile: '%1' is locked").arg(path));
                return true;
            }
            if (descriptor != -1 || errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
                break;
            }
            // The holder gives the lock up by ending or releasing it, of
            // which no notice comes: a short pause between two attempts.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // Once more, with the outcome and the holder in the log.
    return EnsureSingle();
}

bool SingleInstance::IsHeld()
{
    const std::lock_guard<std::mutex> guard(mutex);
    return lockDescriptor >= 0;
}

void SingleInstance::Release()
{
    // The file stays: removing it would let a process that opened it before
    // lock a file nobody else can find any more, beside a new one.
    const std::lock_guard<std::mutex> guard(mutex);
    if (lockDescriptor >= 0) {
        flock(lockDescriptor, LOCK_UN);
        close(lockDescriptor);
        lockDescriptor = -1;
    }
}

void SingleInstance::RemoveLockFile()
{
    const std::lock_guard<std::mutex> guard(mutex);
    if (lockDescriptor < 0) {
        return;
    }
    // Only the file this object locked, by its name as it is now.
    if (StillNamed(lockDescriptor, path) && unlink(QFile::encodeName(path).constData()) == 0) {
        Log::LogInfo(QString("<SingleInstance> Removed the lock file '%1'.").arg(path));
    }
}

namespace ApplicationInstance {

SingleInstance& InstallerInstance()
{
    static SingleInstance instance(QString(), installerLockFileName);
    return instance;
}

void PlaceInstallerLock(const QString& folder)
{
    InstallerInstance().PlaceIn(folder);
}

}  // namespace ApplicationInstance

}  // namespace ZolvaInstaller::Core::Utils
