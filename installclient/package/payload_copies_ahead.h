#pragma once

#include "core/utils/verified_files.h"

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <mutex>

namespace ZolvaInstaller::Core::IO {
class DurableWrites;
}

namespace ZolvaInstaller::InstallClient {

// The copies of a package's payloads into the download folder, made while
// the free disk space is counted instead of after the check: each is made
// as a file without a name on the volume it goes to, so that a failed check,
// a cancel or a kill leaves nothing, and gets its name only once the free
// disk space check passed (Arm). Its blocks are taken while the check reads
// the free figures: Held tells how many bytes, for the check to count them
// as placed. A copy whose source changed since it was made is not used.
// One per process (the run's), shared by the size count, the check and the
// payload collector's threads.
class PayloadCopiesAhead {
public:
    struct Request {
        QString source;      // the payload in the package
        QString destination; // its place in the download folder
        qint64 size = 0;     // the payload's declared bytes
    };

    static PayloadCopiesAhead& OfThisRun();

    PayloadCopiesAhead() = default;
    ~PayloadCopiesAhead();
    PayloadCopiesAhead(const PayloadCopiesAhead&) = delete;
    PayloadCopiesAhead& operator=(const PayloadCopiesAhead&) = delete;

    // Makes the nameless copy for `request` (on the calling thread; several
    // at once are fine). Nothing is made when the destination exists, the
    // source is not the regular file of the declared size whose times have
    // settled, the file may not be that large (the file-size limit), or the
    // copy fails (a full volume: the check then finds the space missing).
    void Make(const Request& request);
    // The bytes of the copies held, by the folder whose volume holds them.
    QHash<QString, qint64> Held() const;
    // The free disk space check passed: the copies may be named.
    void Arm();
    // Drops every copy (none of them ever had a name) and disarms.
    void Discard();
    // The run ends before its installation: a copy in progress is called
    // off within a step of its copying, and no later copy is made. Safe
    // from any thread; for the rest of the process. A termination signal
    // (Core::Platform::TerminationSignals) calls them off as well: the run
    // that gets one installs nothing it has not installed yet.
    void Abandon();
    // Whether the run was abandoned or got a termination signal: what is
    // still to be done before its installation is called off. Safe from any
    // thread.
    bool CalledOff() const;
    // Puts the copy made of `source` for `destination` at its name, when the
    // check passed and `source` is the file copied, unchanged; the name and
    // its folders are noted in `durable`. False (nothing changed, the copy
    // dropped) otherwise: the caller copies as before.
    bool Place(const QString& source, const QString& destination, Core::IO::DurableWrites& durable);

private:
    struct Copy {
        QString source;
        QString destination;
        QString folder; // where it was made
        qint64 size = 0;
        int descriptor = -1;
        Core::Utils::VerifiedFiles::Snapshot copied;
    };

    mutable std::mutex mutex;
    QList<Copy> copies;
    bool armed = false;
    std::atomic<bool> abandoned{false};
};

} // namespace ZolvaInstaller::InstallClient
