#pragma once

#include "core/utils/checksum_verification.h"
#include "core/utils/verified_files.h"

#include <QList>
#include <QString>

#include <memory>

class QProcess;

namespace ZolvaInstaller::Core::Utils {

// A program file opened once and checked against its checksum, so that it
// can be started several times without hashing it again, and every start
// runs the bytes that were checked.
//
// A start runs the opened file itself, never whatever its path names by
// then, and only while that file is still the one that was checked: the
// child compares the file's device, inode, size, modification and change
// times with those seen before hashing, right before it runs the file, and
// exits with code 127 when they differ. Any write to the file, and any
// rename or new link of it, gives it a new change time, which no program can
// set back. (A write within one tick of the clock after the file's last
// change may keep its times; the file's check then races its writer, as any
// check of a file being written does.) A later Open of the same path
// and value reuses the check when the path still names that unchanged file
// and its times were old enough when it was hashed (VerifiedFiles), and
// opens and hashes the file again otherwise.
class VerifiedProgram {
public:
    ~VerifiedProgram();
    VerifiedProgram(const VerifiedProgram&) = delete;
    VerifiedProgram& operator=(const VerifiedProgram&) = delete;

    // The program at `path`, checked against the strongest of `checksums`
    // (an empty list is refused), logging as VerifyFileChecksum does. Null
    // when the file is missing, unreadable or does not match.
    template <ChecksumEntry Checksum>
    static std::shared_ptr<const VerifiedProgram> Open(const QString& path, const QList<Checksum>& checksums)
    {
        if (checksums.isEmpty()) {
            ChecksumDetail::LogNoChecksums(path);
            return nullptr;
        }
        const Checksum& chosen = GetChecksumToVerify(checksums);
        return OpenChecked(path, chosen.GetAlgorithm(), chosen.GetValue());
    }

    // Tells, once the process was started, whether its child came to run
    // the checked file.
    class Launch {
    public:
        Launch();
        ~Launch();
        Launch(const Launch&) = delete;
        Launch& operator=(const Launch&) = delete;
        // Call after QProcess::start: waits until the child has run the file
        // or given up, and returns why it could not run it (empty when it
        // did, or when no child was made).
        QString Failure();

    private:
        friend class VerifiedProgram;
        int readEnd = -1;
        int writeEnd = -1;
        // The file the child runs, for why it could not.
        QString program;
    };

    // Where the child stands beside this process.
    enum class Separation {
        // In this process's process group and session.
        None,
        // In a process group of its own: a terminal's Ctrl-C reaches only
        // this process.
        OwnGroup,
        // In a session of its own, without a controlling terminal (a
        // program that opens /dev/tty fails instead of being stopped), and
        // killed (SIGKILL) when the thread that started it ends: start it
        // from a thread that lives at least as long as the child should.
        // A child whose starter is gone before it could ask for that exits
        // with code 127 before it runs anything.
        OwnSessionEndingWithStarter,
        // Not this process's child at all: the started process makes a
        // session of its own, hands the file to a child of its own that runs
        // it, and ends at once with code 0. The program runs on after this
        // process has ended; Launch::Failure still tells whether it came to
        // run the checked file.
        Detached,
    };

    // Makes `process`, when started, run this file with the process's
    // program as first argument, its arguments and environment, separated
    // from this process as `separation` says. Replaces any child process
    // modifier set before. A child that cannot run the file exits with code
    // 127 and tells the returned Launch why.
    std::unique_ptr<Launch> RunIn(QProcess& process, Separation separation) const;

    // Closes every file kept open for later starts.
    static void Forget();

private:
    VerifiedProgram(int descriptor, const VerifiedFiles::Snapshot& checked);
    static std::shared_ptr<const VerifiedProgram> OpenChecked(const QString& path, ChecksumAlgorithm algorithm,
                                                              const QString& expected);

    const int descriptor;
    const VerifiedFiles::Snapshot checked;
    bool script = false; // starts with "#!"

};

} // namespace ZolvaInstaller::Core::Utils
