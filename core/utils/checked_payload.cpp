#include "core/utils/checked_payload.h"

#include "core/log/log.h"
#include "core/platform/runnable_memory_file.h"
#include "core/utils/noexec_hint.h"
#include "core/utils/verified_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Utils {

namespace {

QString ErrnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QByteArray ProcPath(int descriptor)
{
    return "/proc/self/fd/" + QByteArray::number(descriptor);
}

std::function<void(const QString&)>& CheckedHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// The payload, once it passed, after the test hook had its moment.
std::unique_ptr<CheckedPayload> Passed(std::unique_ptr<CheckedPayload> payload)
{
    if (CheckedHook()) {
        CheckedHook()(payload->Original());
    }
    return payload;
}

// Whether the file system of `folder` refuses to run programs.
bool RunsNoPrograms(const QString& folder)
{
    struct statvfs status {};
    return ::statvfs(QFile::encodeName(folder).constData(), &status) == 0 && (status.f_flag & ST_NOEXEC) != 0;
}

bool WriteAll(int target, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t done = ::write(target, data, size_t(size));
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += done;
        size -= done;
    }
    return true;
}

} // namespace

CheckedPayload::CheckedPayload(int descriptor, QString original, bool copied)
    : descriptor(descriptor), original(std::move(original)), copied(copied)
{
}

CheckedPayload::~CheckedPayload()
{
    if (descriptor >= 0) {
        ::close(descriptor);
    }
}

QString CheckedPayload::ReadPath() const
{
    return QString::fromLatin1(ProcPath(descriptor));
}

QString CheckedPayload::ProgramPath() const
{
    return QString("/proc/%1/fd/%2").arg(::getpid()).arg(descriptor);
}

bool CheckedPayload::IsOwnedAlone(const struct stat& status)
{
    // Root can change any file anyway: one of root's is as safe as the user's own.
    const bool trustedOwner = status.st_uid == ::geteuid() || status.st_uid == 0;
    return S_ISREG(status.st_mode) && trustedOwner && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
           status.st_nlink == 1;
}

int CheckedPayload::CopyPrivately(int source, QCryptographicHash* hash, mode_t mode, const QString& fallbackFolder)
{
    // A file without a name cannot be reached by anyone else wherever it
    // lies: another folder serves when the temporary folder refuses it. A
    // copy that is to run goes first where programs may run: the temporary
    // folder's or the other folder's file system may be mounted "noexec"
    // (/tmp often is, a removable disk too); where both are, a file in
    // memory serves, and only where the system refuses that too is the copy
    // made where it can be read but not started.
    QStringList folders{QDir::tempPath()};
    if (!fallbackFolder.isEmpty()) {
        folders.append(fallbackFolder);
    }
    const auto firstOpened = [](const QStringList& candidates) {
        int opened = -1;
        for (qsizetype i = 0; opened < 0 && i < candidates.size(); ++i) {
            opened = ::open(QFile::encodeName(candidates[i]).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        }
        return opened;
    };
    int copy = -1;
    if ((mode & 0111) != 0) {
        QStringList runnable;
        QStringList notRunnable;
        for (const QString& folder : std::as_const(folders)) {
            (RunsNoPrograms(folder) ? notRunnable : runnable).append(folder);
        }
        copy = firstOpened(runnable);
        if (copy < 0) {
            copy = Platform::CreateRunnableMemoryFile("zolva-program-copy");
        }
        if (copy < 0 && !notRunnable.isEmpty()) {
            Log::LogWarning(WhyNoRunnableCopy(runnable + notRunnable, errno));
        }
        folders = notRunnable;
    }
    if (copy < 0) {
        copy = firstOpened(folders);
    }
    if (copy < 0) {
        return -1;
    }
    static constexpr ssize_t pieceSize = 1 << 20;
    QByteArray piece(pieceSize, Qt::Uninitialized);
    off_t offset = 0;
    bool done = ::fchmod(copy, mode & 0755) == 0;
    while (done) {
        const ssize_t got = ::pread(source, piece.data(), size_t(pieceSize), offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            done = got == 0;
            break;
        }
        offset += got;
        if (hash != nullptr) {
            hash->addData(QByteArrayView(piece.constData(), got));
        }
        done = WriteAll(copy, piece.constData(), got);
    }
    // Read back through a descriptor that cannot write, so the copy can be
    // run (a file open for writing cannot).
    const int reader = done ? ::open(ProcPath(copy).constData(), O_RDONLY | O_CLOEXEC) : -1;
    const int error = errno;
    ::close(copy);
    errno = error;
    return reader;
}

std::unique_ptr<CheckedPayload> CheckedPayload::OpenChecked(const QString& path, ChecksumAlgorithm algorithm,
                                                            const QString& expected, bool check,
                                                            std::optional<mode_t> copyMode, bool program)
{
    const int opened = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (opened < 0) {
        if (errno == ENOENT) {
            ChecksumDetail::LogMissing(path);
        } else {
            Log::LogError(QString("File '%1' checksum verification failed. Reason: %2").arg(path, ErrnoText()));
        }
        return nullptr;
    }
    std::unique_ptr<CheckedPayload> payload(new CheckedPayload(opened, path, false));
    struct stat status;
    if (::fstat(opened, &status) != 0 || !S_ISREG(status.st_mode)) {
        Log::LogError(QString("File '%1' checksum verification failed. Reason: it is not a regular file").arg(path));
        return nullptr;
    }
    if (!copyMode && IsOwnedAlone(status)) {
        // A file that passed this check earlier in the run (the back end
        // checks each payload before it starts) and is unchanged since is
        // not hashed again.
        if (check && VerifiedFiles::IsKnownGood(path, algorithm, expected, opened, status)) {
            ChecksumDetail::LogPassedEarlier(path);
            return Passed(std::move(payload));
        }
        const VerifiedFiles::Snapshot before = VerifiedFiles::Describe(opened, status);
        QFile file;
        if (check && (!file.open(opened, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) ||
                      !ChecksumDetail::VerifyChosenOpenFile(file, path, algorithm, expected))) {
            return nullptr;
        }
        if (check) {
            VerifiedFiles::Remember(path, algorithm, expected, before);
        }
        return Passed(std::move(payload));
    }
    // Someone else could change the file after its check: the bytes that
    // are hashed go into a private copy, which is what is used.
    std::unique_ptr<QCryptographicHash> hash;
    if (check) {
        hash = std::make_unique<QCryptographicHash>(AsQtHashAlgorithm(algorithm));
    }
    // A payload that is only read (an archive) is no program, whatever its
    // mode: its copy never takes the place kept for programs in memory.
    const mode_t mode = copyMode.value_or(program ? status.st_mode : status.st_mode & ~mode_t(0111));
    const int copy = CopyPrivately(opened, hash.get(), mode, QFileInfo(path).absolutePath());
    if (copy < 0) {
        Log::LogError(QString("File '%1' checksum verification failed. Reason: no private copy can be made: %2")
                          .arg(path, ErrnoText()));
        return nullptr;
    }
    if (!copyMode) {
        Log::LogInfo(QString("'%1' may be changed by others; its checked copy is used.").arg(path));
    }
    payload.reset(new CheckedPayload(copy, path, true)); // closes the original
    if (check && !VerifyArrivedDigest(path, hash->result(), expected)) {
        return nullptr;
    }
    return Passed(std::move(payload));
}

void CheckedPayload::SetCheckedHook(std::function<void(const QString&)> hook)
{
    CheckedHook() = std::move(hook);
}

}  // namespace ZolvaInstaller::Core::Utils
