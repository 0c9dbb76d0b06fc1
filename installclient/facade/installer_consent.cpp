// The user's answer to the software-improvement programme: kept in memory
// for the run and stored as one character in "~/zolva/yopa". The file is
// never read or written through a symbolic link, and a file the superuser
// writes belongs to the owner of the home folder.
#include "installclient/facade/installer.h"

#include "core/core_constants.h"
#include "core/core_enums.h"
#include "core/core_exception.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/platform/user_account.h"
#include "metavariables/meta_variables_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

// What the consent file says.
enum class StoredConsent { Missing, Yes, No, Other, Unreadable };

// Reads errno, so it has to be called before another system call can overwrite the value. That is
// why the failure messages below are logged before the descriptors are closed.
QString SystemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Removes the temporary files that writers killed before their rename left
// beside the consent file: ".<name>.<process id>.tmp" of a process that no
// longer runs.
void RemoveLeftTemporaries(int folderDescriptor, const QString& folder, const QByteArray& name)
{
    const QString prefix = "." + QFile::decodeName(name) + ".";
    // The temporaries start with a dot, so without the Hidden filter the listing would leave them
    // out.
    const QStringList entries = QDir(folder).entryList({prefix + "*.tmp"}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        bool number = false;
        // For the name "yopa" the prefix is ".yopa.", six characters. The entry ".yopa.4321.tmp"
        // then gives "4321.tmp", and dropping the last four characters leaves 4321. Anything that
        // is not a number clears the flag, and the file is kept.
        const qint64 process = entry.mid(prefix.size()).chopped(4).toLongLong(&number);
        // Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone proves
        // that it is gone; EPERM means it runs under another user, and its file must stay. Zero
        // and negative values are ruled out because kill would take them as process groups.
        const bool writerGone =
            number && process > 0 && process != ::getpid() && ::kill(pid_t(process), 0) != 0 && errno == ESRCH;
        if (!writerGone) {
            continue;
        }
        const QByteArray left = QFile::encodeName(entry);
        struct stat status {};
        if (::fstatat(folderDescriptor, left.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode)) {
            ::unlinkat(folderDescriptor, left.constData(), 0);
        }
    }
}

// The lstat call tells a missing file from one that cannot be used, which matters because
// LoadYopaConsentStatusFile takes Missing as the answer "No" but leaves the status alone for
// Unreadable.
StoredConsent ReadStoredConsent(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(encoded.constData(), &status) != 0) {
        if (errno == ENOENT) {
            return StoredConsent::Missing;
        }
        Log::LogError(QString("Loading Yopa status failed: cannot open file '%1' for reading").arg(path));
        return StoredConsent::Unreadable;
    }
    if (S_ISLNK(status.st_mode)) {
        Log::LogError(QString("Loading Yopa status failed: '%1' is a symbolic link, it is not read").arg(path));
        return StoredConsent::Unreadable;
    }
    // The path may have changed since lstat, so the opened descriptor is examined again.
    // O_NOFOLLOW refuses a link in the last path component, and O_NONBLOCK keeps the open from
    // waiting on a FIFO, which the S_ISREG test then turns away.
    const int descriptor = ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        Log::LogError(QString("Loading Yopa status failed: cannot open file '%1' for reading").arg(path));
        return StoredConsent::Unreadable;
    }
    // Only the first byte counts, so "1" followed by a newline still reads as Yes. An empty file
    // gives a count of 0, a failed read gives -1, and both end as Other.
    char first = 0;
    const ssize_t count = ::read(descriptor, &first, 1);
    ::close(descriptor);
    if (count == 1 && first == '1') {
        return StoredConsent::Yes;
    }
    if (count == 1 && first == '0') {
        return StoredConsent::No;
    }
    return StoredConsent::Other;
}

// The owner a file or folder the superuser creates in the home must get;
// nothing for an ordinary process.
std::optional<Core::Platform::UserAccount> HomeOwnerForSuperuser(const QString& home)
{
    if (!Core::Platform::RunsAsSuperuser()) {
        return std::nullopt;
    }
    // A failed lookup is logged and gives the same empty result as an ordinary process. The save
    // then goes on, and new files keep the superuser as owner.
    std::optional<Core::Platform::UserAccount> owner = Core::Platform::AccountOwning(home);
    if (!owner) {
        Log::LogError(QString("Saving Yopa status: cannot get the owner of the home folder '%1'").arg(home));
    }
    return owner;
}

// Whether the regular file `name` in the open folder holds exactly the
// one character `content` and belongs to whom a new file would belong.
bool HoldsAlready(int folderDescriptor, const QByteArray& name, char content,
                  const std::optional<Core::Platform::UserAccount>& owner)
{
    const int descriptor =
        ::openat(folderDescriptor, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    struct stat status {};
    // Room for two bytes although one is expected: if the file grew after fstat, the read returns
    // 2 and the comparison fails. A file with the right answer but the wrong owner does not match
    // either, so it is written anew and its owner corrected.
    char stored[2] = {};
    const bool same = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 1 &&
                      status.st_uid == (owner ? owner->uid : ::geteuid()) && (!owner || status.st_gid == owner->gid) &&
                      ::read(descriptor, stored, sizeof stored) == 1 && stored[0] == content;
    ::close(descriptor);
    return same;
}

// Writes the consent file: a new file beside it, renamed over it once
// complete, so a run cut short leaves the old answer or the new one, never an
// empty file. The folder is made when needed; neither it nor the file is
// taken when it is a symbolic link. A file that holds the answer already
// stays as it is. False after a warning on failure.
bool WriteStoredConsent(const QString& path, char content)
{
    const QFileInfo file(path);
    const QString folder = file.path();
    // The home is taken to be the parent of the consent folder: "/home/u/zolva/yopa" gives the
    // folder "/home/u/zolva" and the home "/home/u".
    const QString home = QFileInfo(folder).path();
    const std::optional<Core::Platform::UserAccount> owner = HomeOwnerForSuperuser(home);
    // QFileInfo::exists follows links, so a dangling link would look like a missing folder. The
    // isSymLink test keeps mkpath away from it, and the open with O_NOFOLLOW below then refuses
    // it.
    if (!QFileInfo(folder).isSymLink() && !QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder)) {
            Log::LogWarning(QString("Cannot create folder '%1' for the Yopa consent file").arg(folder));
            return false;
        }
        // Only a folder made just now changes hands; one that existed keeps its owner. A failure
        // here is logged and does not stop the save.
        if (owner) {
            QString reason;
            if (Core::Platform::ChangeFolderOwner(home, QFileInfo(folder).fileName(), owner->uid, owner->gid,
                                                  &reason) != Core::Platform::OwnerChange::Changed) {
                Log::LogError(QString("Cannot change the owner of the '%1' directory (%2)").arg(folder, reason));
            }
        }
    }
    // The file operations below that take this descriptor stay in the folder opened here, even if
    // its path is later made to point elsewhere.
    const int folderDescriptor =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderDescriptor < 0) {
        Log::LogWarning(
            QString("Cannot open folder '%1' of the Yopa consent file (a symbolic link is not followed): %2")
                .arg(folder, SystemReason()));
        return false;
    }
    const QByteArray name = QFile::encodeName(file.fileName());
    struct stat existing {};
    // A missing file fails fstatat and passes, as there is nothing to protect. Without this test
    // the rename at the end would replace a link or other special file by a regular one.
    if (::fstatat(folderDescriptor, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(existing.st_mode)) {
        ::close(folderDescriptor);
        Log::LogError(QString("Saving Yopa status failed: '%1' is not a regular file (a symbolic link is not "
                              "followed)")
                          .arg(path));
        return false;
    }
    RemoveLeftTemporaries(folderDescriptor, folder, name);
    if (HoldsAlready(folderDescriptor, name, content, owner)) {
        // Writing the same answer again would only cost a sync.
        ::close(folderDescriptor);
        return true;
    }
    // The process id keeps concurrent writers apart. A leftover under this very name, from an
    // earlier process with the same id, is skipped by RemoveLeftTemporaries and has to be unlinked
    // here, or O_EXCL would make the creation fail.
    const QByteArray temporary = "." + name + "." + QByteArray::number(::getpid()) + ".tmp";
    ::unlinkat(folderDescriptor, temporary.constData(), 0);
    const int descriptor = ::openat(folderDescriptor, temporary.constData(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        Log::LogError(QString("Saving Yopa status failed: cannot create a new file beside '%1': %2")
                          .arg(path, SystemReason()));
        ::close(folderDescriptor);
        return false;
    }
    // The owner is set through the descriptor before the rename, so the file does not appear under
    // its final name with an owner still to be changed. A failure is logged and the answer is
    // saved all the same.
    if (owner && ::fchown(descriptor, owner->uid, owner->gid) != 0) {
        Log::LogError(QString("Cannot change the owner of the '%1' file: %2").arg(path, SystemReason()));
    }
    // The sync has to precede the rename: otherwise a system crash could leave the new name
    // pointing at data that had not reached the disk.
    bool written = ::write(descriptor, &content, 1) == 1 && ::fsync(descriptor) == 0;
    if (!written) {
        Log::LogWarning(QString("Cannot write the Yopa consent file '%1': %2").arg(path, SystemReason()));
    }
    ::close(descriptor);
    if (written && ::renameat(folderDescriptor, temporary.constData(), folderDescriptor, name.constData()) != 0) {
        Log::LogWarning(QString("Cannot write the Yopa consent file '%1': %2").arg(path, SystemReason()));
        written = false;
    }
    // Covers a failed write, sync or rename alike: the temporary goes, and the previous consent
    // file is still in place.
    if (!written) {
        ::unlinkat(folderDescriptor, temporary.constData(), 0);
    }
    ::close(folderDescriptor);
    return written;
}

} // namespace

YopaConsentStatus Installer::GetYopaConsentStatus() const
{
    return yopaConsentStatus;
}

void Installer::SetYopaConsentStatus(const YopaConsentStatus& status)
{
    if (RefusedDuringRun("SetYopaConsentStatus")) {
        return;
    }
    // Setting the value already held neither marks it for saving nor emits the signal.
    if (status == yopaConsentStatus) {
        return;
    }
    yopaConsentStatus = status;
    yopaConsentStatusModified = true;
    emit yopaConsentStatusChanged();
}

// Returns an empty string after logging when the metavariables cannot be resolved. Callers have to
// test for that and leave the file alone.
QString Installer::YopaFilePath() const
{
    const QString path = Core::IO::JoinPath(Core::yopaDirectory, Core::yopaFileName);
    try {
        return QDir::toNativeSeparators(MetaVariables::Render(path, *metaVariables));
    } catch (const Core::CoreException& exception) {
        Log::LogError(
            QString("Exception occured during resolve of path to Yopa file '%1': '%2'").arg(path, exception.GetReason()));
    }
    return QString();
}

void Installer::LoadYopaConsentStatusFile()
{
    // Only an unknown status is loaded, so an answer already given in this run is not replaced by
    // the stored one.
    if (yopaConsentStatus == YopaConsentStatus::Unknown) {
        const QString path = YopaFilePath();
        if (path.isEmpty()) {
            return;
        }
        switch (ReadStoredConsent(path)) {
        // A missing file counts as "No" and is marked as modified, so the next save creates the
        // file with '0'.
        case StoredConsent::Missing:
            yopaConsentStatus = YopaConsentStatus::No;
            yopaConsentStatusModified = true;
            Log::LogInfo(QString("Loading Yopa consent status failed: file '%1' is not found. Set Yopa consent status "
                                 "to 'No'.")
                             .arg(path));
            return;
        case StoredConsent::Yes:
            yopaConsentStatus = YopaConsentStatus::Yes;
            // Marked as modified although it was just read, so the next save goes through
            // WriteStoredConsent. That leaves a matching file untouched, but rewrites one with
            // extra content or another owner.
            yopaConsentStatusModified = true;
            Log::LogInfo(QString("Loading Yopa consent status 'Yes' from file '%1'").arg(path));
            break;
        case StoredConsent::No:
            yopaConsentStatus = YopaConsentStatus::No;
            yopaConsentStatusModified = true;
            Log::LogInfo(QString("Loading Yopa consent status 'No' from file '%1'").arg(path));
            break;
        // The status stays Unknown and is not marked here, so a file with unexpected content is
        // not overwritten by a save unless an answer is set in the meantime.
        case StoredConsent::Other:
        case StoredConsent::Unreadable:
            break;
        }
    }
    QString name;
    try {
        name = Core::EnumToString(yopaConsentStatus, yopaStatusMap);
    } catch (const Core::CoreException&) {
        name = QString::number(int(yopaConsentStatus));
    }
    const QString line = QString("Yopa consent status is '%1'").arg(name);
    Log::Instance().Message(Log::info, true, line);
    Log::Instance().Message(Log::info, false, line);
}

// Does the cleanup of WriteStoredConsent without saving an answer. A folder that is missing, is a
// link or cannot be opened is passed over silently.
void Installer::RemoveAbandonedYopaConsentTemporaries() const
{
    const QString path = YopaFilePath();
    if (path.isEmpty()) {
        return;
    }
    const QFileInfo file(path);
    const int folderDescriptor =
        ::open(QFile::encodeName(file.path()).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderDescriptor < 0) {
        return;
    }
    RemoveLeftTemporaries(folderDescriptor, file.path(), QFile::encodeName(file.fileName()));
    ::close(folderDescriptor);
}

void Installer::SaveYopaConsentStatusFile()
{
    if (!yopaConsentStatusModified) {
        return;
    }
    // Whatever happens below, a new attempt needs a new answer.
    yopaConsentStatusModified = false;
    const QString path = YopaFilePath();
    if (path.isEmpty()) {
        return;
    }
    switch (yopaConsentStatus) {
    case YopaConsentStatus::Yes:
        Log::LogInfo(QString("Saving Yopa consent status 'Yes' to file '%1'").arg(path));
        break;
    case YopaConsentStatus::No:
        Log::LogInfo(QString("Saving Yopa consent status 'No' to file '%1'").arg(path));
        break;
    case YopaConsentStatus::Unknown:
        Log::LogWarning(QString("Yopa consent status is 'Unknown'. Saving 'No' to file '%1' instead").arg(path));
        break;
    }
    // Anything but Yes is stored as '0', Unknown included. The result is not used: failures have
    // been logged, and the cleared flag keeps a later call from trying again by itself.
    WriteStoredConsent(path, yopaConsentStatus == YopaConsentStatus::Yes ? '1' : '0');
}

} // namespace ZolvaInstaller::InstallClient
