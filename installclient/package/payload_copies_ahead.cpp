/*
 * Copies payloads into nameless files early and gives them their names later, so that the copying
 * overlaps the space check. Make opens, examines and copies a source without the lock, then adds
 * the open descriptor to a list; Held sums that list for the check, Arm or Discard records the
 * verdict, and Place takes one copy out and names it. A nameless file lives only as long as its
 * descriptor is open, so whoever takes an entry off the list must also close it. The mutex guards
 * the list and the armed flag; the abandoned flag is atomic, so a running copy can poll it without
 * the lock.
 */
#include "installclient/package/payload_copies_ahead.h"

#include "core/io/durable_writes.h"
#include "core/io/file_queries.h"
#include "core/io/folder_handle.h"
#include "core/log/log.h"
#include "core/platform/file_size_limit.h"
#include "core/platform/file_writeback.h"
#include "core/platform/termination_signals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ZolvaInstaller::InstallClient {

using Core::Log;
using Core::Utils::VerifiedFiles;

namespace {

// Brings both sides of the lookup in Place to one spelling: "/a/./b//c" becomes "/a/b/c". It works
// on the text alone, so symbolic links are not resolved.
QString Clean(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Reads errno, which a later call can overwrite, so nothing that may fail belongs between the
// failed call and this one.
QString Reason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

PayloadCopiesAhead& PayloadCopiesAhead::OfThisRun()
{
    // A function-local static is initialised once even when several threads get here first
    // together.
    static PayloadCopiesAhead run;
    return run;
}

PayloadCopiesAhead::~PayloadCopiesAhead()
{
    Discard();
}

void PayloadCopiesAhead::Make(const Request& request)
{
    if (CalledOff()) {
        return;
    }
    const QString destination = Clean(request.destination);
    struct stat existing;
    // lstat does not follow links, so even a dangling link at the destination counts as existing.
    // A missing parent folder also gives ENOENT and lets the copy go on; another error, such as
    // EACCES, ends it here.
    if (::lstat(QFile::encodeName(destination).constData(), &existing) == 0 || errno != ENOENT) {
        return; // the collector checks what is there
    }
    if (const std::optional<quint64> limit = Core::Platform::FileSizeLimit();
        limit && quint64(request.size) > *limit) {
        return; // a write past the limit would end the process
    }
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, since the file type is
    // only known after the fstat below. O_CLOEXEC keeps the descriptor out of programs started
    // meanwhile.
    const int source = ::open(QFile::encodeName(request.source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (source < 0) {
        return;
    }
    // The descriptor starts at -1, so a skipped or failed step below still reaches the shared
    // close of the source and returns after it.
    Copy copy{Clean(request.source), destination, {}, request.size, -1, {}};
    struct stat before;
    struct stat after;
    // The open descriptor is examined, not the path, so the snapshot describes the very file that
    // is read even if the path is replaced meanwhile.
    if (::fstat(source, &before) == 0 && S_ISREG(before.st_mode) && before.st_size == request.size) {
        copy.copied = VerifiedFiles::Describe(source, before);
    }
    if (copy.copied.usable) {
        // The folder it will be named in is made only once the check
        // passed: until then the copy lies in the nearest folder that exists.
        copy.folder = Core::IO::GetExistingDir(QFileInfo(destination).path());
        const Core::IO::FolderHandle folder =
            copy.folder.isEmpty() ? Core::IO::FolderHandle() : Core::IO::FolderHandle::OpenAsNamed(copy.folder);
        copy.descriptor = folder.IsOpen()
                              ? folder.MakeNamelessCopy(source, before.st_mode, [this] { return !CalledOff(); })
                              : -1;
        if (copy.descriptor < 0 && errno == ECANCELED) {
            Log::LogInfo(QString("<PayloadCopiesAhead> The copy of '%1' for '%2' is called off: the run ends before "
                                 "its installation (%3).")
                             .arg(request.source, destination,
                                  Core::Platform::TerminationSignals::FirstReceived() != 0
                                      ? QString("signal %1").arg(Core::Platform::TerminationSignals::FirstReceived())
                                      : QString("cancelled")));
        } else if (copy.descriptor < 0) {
            Log::LogInfo(QString("<PayloadCopiesAhead> '%1' is copied after the free disk space check: no nameless copy "
                                 "could be made in '%2': %3")
                             .arg(request.source, copy.folder, Reason()));
        } else if (::fstat(source, &after) != 0 || !VerifiedFiles::Describes(copy.copied, after)) {
            ::close(std::exchange(copy.descriptor, -1)); // it changed while it was copied
        }
    }
    ::close(source);
    if (copy.descriptor < 0) {
        return;
    }
    // Its data goes to the disk now, while the space is still counted: the
    // copy is synced once named, and on a journaling file system every sync
    // of the run (the note of the installation folder, the manifests) would
    // otherwise wait behind this payload's data as well.
    Core::Platform::StartWriteback(copy.descriptor, 0, 0);
    Log::LogInfo(QString("<PayloadCopiesAhead> '%1' is copied for '%2' while the free disk space is counted; it "
                         "gets its name once the check passed.")
                     .arg(request.source, destination));
    // Locked for the append alone: payloads can be copied side by side, and Held or Discard need
    // not wait for a long copy.
    const std::lock_guard lock(mutex);
    copies.append(std::move(copy));
}

// Two copies of 300 and 200 bytes made in "/d" give one entry "/d" of 500. The key is the folder
// that existed when the copy was made: for "/d/new/a.bin" with "/d/new" still missing it is "/d".
QHash<QString, qint64> PayloadCopiesAhead::Held() const
{
    QHash<QString, qint64> held;
    const std::lock_guard lock(mutex);
    for (const Copy& copy : copies) {
        held[copy.folder] += copy.size;
    }
    return held;
}

void PayloadCopiesAhead::Arm()
{
    const std::lock_guard lock(mutex);
    armed = true;
}

// Closing and clearing happen under one lock; otherwise Place could take an entry whose descriptor
// is already closed. A second call finds an empty list, and a copy that Place has already taken
// out is not touched.
void PayloadCopiesAhead::Discard()
{
    const std::lock_guard lock(mutex);
    armed = false;
    for (const Copy& copy : std::as_const(copies)) {
        ::close(copy.descriptor);
    }
    copies.clear();
}

bool PayloadCopiesAhead::CalledOff() const
{
    // The count runs in the thread whose event loop takes the signals: a
    // signal is looked at here as it comes, not once the count is over.
    return abandoned.load() || Core::Platform::TerminationSignals::FirstReceived() != 0;
}

void PayloadCopiesAhead::Abandon()
{
    // The exchange lets only the first caller log. The flag is set before the copies are dropped,
    // so a copy in progress sees it at its next poll.
    if (!abandoned.exchange(true)) {
        Log::LogInfo("<PayloadCopiesAhead> The copies made during the count are called off: the run ends before its "
                     "installation.");
    }
    Discard();
}

bool PayloadCopiesAhead::Place(const QString& source, const QString& destination, Core::IO::DurableWrites& durable)
{
    Copy copy;
    {
        const std::lock_guard lock(mutex);
        const QString target = Clean(destination);
        const QString from = Clean(source);
        for (qsizetype i = 0; i < copies.size(); ++i) {
            if (copies[i].destination == target && copies[i].source == from) {
                // Taking the entry out under the lock means that two threads asking for the same
                // file cannot both get its descriptor.
                copy = copies.takeAt(i);
                break;
            }
        }
        if (copy.descriptor < 0) {
            return false;
        }
        // A copy asked for before Arm is closed, not put back. The scope guard below does not
        // exist yet, so the close is done by hand.
        if (!armed) {
            ::close(copy.descriptor);
            return false;
        }
    }
    // Closes on success too: once the file has a name, it no longer needs the descriptor to stay
    // alive.
    const auto close = qScopeGuard([&copy] { ::close(copy.descriptor); });
    struct stat now;
    if (::stat(QFile::encodeName(source).constData(), &now) != 0 || !VerifiedFiles::Describes(copy.copied, now)) {
        Log::LogInfo(QString("<PayloadCopiesAhead> '%1' changed since it was copied; it is copied again.").arg(source));
        return false;
    }
    const QString folderPath = QFileInfo(copy.destination).path();
    // Comes before OpenOrCreate, because afterwards the folders just made can no longer be told
    // from those that were there.
    durable.NoteFoldersMadeFor(folderPath);
    const Core::IO::FolderHandle folder = Core::IO::FolderHandle::OpenOrCreate(folderPath, 0777);
    if (!folder.IsOpen() || !folder.PlaceNameless(copy.descriptor, Core::IO::LastSegmentOf(copy.destination))) {
        Log::LogInfo(QString("<PayloadCopiesAhead> The copy made for '%1' cannot be named there (%2); it is copied "
                             "again.")
                         .arg(copy.destination, Reason()));
        return false;
    }
    durable.NoteFile(copy.destination);
    Log::LogInfo(
        QString("<PayloadCopiesAhead> '%1' takes the copy of '%2' made during the count.").arg(copy.destination, source));
    return true;
}

} // namespace ZolvaInstaller::InstallClient
