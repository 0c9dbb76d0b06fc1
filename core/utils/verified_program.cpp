/*
 * Opens a program file, hashes it through the descriptor and later runs that same descriptor, so a
 * path that is renamed or replaced in between does not matter. OpenChecked hands out an earlier
 * program from a locked table while path and file are unchanged; otherwise it opens and hashes
 * anew, through a private copy when others could change the file. RunIn installs a child modifier
 * that compares the file once more, runs it and reports a failure through a close-on-exec pipe.
 * Launch::Failure reads that pipe once the process was started.
 */
#include "core/utils/verified_program.h"

#include "core/log/log.h"
#include "core/platform/busy_program_exec.h"
#include "core/utils/checked_payload.h"
#include "core/utils/noexec_hint.h"
#include "core/utils/process_image.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Utils {

namespace {

// The table shares ownership: removing an entry closes its descriptor only when no caller still
// holds the program.
struct Kept {
    std::mutex lock;
    // Path and checksum -> the file opened for them last.
    QHash<QString, std::shared_ptr<const VerifiedProgram>> programs;
};

Kept& KeptPrograms()
{
    static Kept kept;
    return kept;
}

// What a child that could not run the file reports: an errno value, or
// this for a file that changed after its check.
constexpr int kChanged = -1;
// ... or for a child whose starter ended before it could be tied to it.
constexpr int kStarterGone = -2;

// Runs in the forked child, so it keeps to write and _exit, which are allowed there even when the
// parent had other threads. _exit also skips the exit handlers and buffered output inherited from
// the parent.
[[noreturn]] void GiveUp(int pipe, int reason)
{
    const ssize_t ignored = ::write(pipe, &reason, sizeof reason);
    static_cast<void>(ignored);
    ::_exit(127);
}

} // namespace

VerifiedProgram::VerifiedProgram(int descriptor, const VerifiedFiles::Snapshot& checked)
    : descriptor(descriptor), checked(checked)
{
    char start[2] = {};
    // pread leaves the file offset alone, so hashing through the same descriptor afterwards is not
    // shifted by two bytes. A file shorter than that counts as no script.
    script = ::pread(descriptor, start, sizeof start, 0) == 2 && start[0] == '#' && start[1] == '!';
}

VerifiedProgram::~VerifiedProgram()
{
    ::close(descriptor);
}

std::shared_ptr<const VerifiedProgram> VerifiedProgram::OpenChecked(const QString& path, ChecksumAlgorithm algorithm,
                                                                    const QString& expected)
{
    Kept& kept = KeptPrograms();
    const QString key = VerifiedFiles::Key(path, algorithm, expected);
    const QByteArray native = QFile::encodeName(path);
    // Held while hashing too: a second thread asking for the same file waits and can then reuse
    // the first one's check. Checks of different files also wait for each other.
    const std::lock_guard guard(kept.lock);
    struct stat named;
    struct stat opened;
    if (const auto found = kept.programs.constFind(key); found != kept.programs.cend()) {
        const VerifiedProgram& earlier = **found;
        // Both sides are compared: stat shows that the path still names the checked file, fstat
        // that the open file is unchanged. A snapshot whose times were too recent is not reused,
        // since a later write might not show in them.
        if (earlier.checked.usable && ::stat(native.constData(), &named) == 0 &&
            VerifiedFiles::Describes(earlier.checked, named) && ::fstat(earlier.descriptor, &opened) == 0 &&
            VerifiedFiles::Describes(earlier.checked, opened)) {
            ChecksumDetail::LogPassedEarlier(path);
            return *found;
        }
    }
    // Dropped before the new attempt, so a check that fails leaves no entry under this key.
    kept.programs.remove(key);

    const int descriptor = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT) {
            ChecksumDetail::LogMissing(path);
        } else {
            Log::LogError(QString("File '%1' checksum verification failed. Reason: %2")
                              .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        return nullptr;
    }
    // Owns the descriptor from here on.
    std::shared_ptr<VerifiedProgram> program;
    if (::fstat(descriptor, &opened) != 0) {
        ::close(descriptor);
        Log::LogError(QString("File '%1' checksum verification failed. Reason: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return nullptr;
    }
    if (!CheckedPayload::IsOwnedAlone(opened)) {
        // Someone else could change the file while it runs (a script is
        // read by its interpreter as it goes): what is hashed goes into a
        // private copy, and the copy is what runs.
        QCryptographicHash hash(AsQtHashAlgorithm(algorithm));
        const int copy = CheckedPayload::CopyPrivately(descriptor, &hash, opened.st_mode, QFileInfo(path).absolutePath());
        ::close(descriptor);
        if (copy < 0 || ::fstat(copy, &opened) != 0) {
            Log::LogError(QString("File '%1' checksum verification failed. Reason: no private copy can be made: %2")
                              .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
            if (copy >= 0) {
                ::close(copy);
            }
            return nullptr;
        }
        // Wrapped before the digest is compared, so that a mismatch closes the copy through the
        // destructor.
        program.reset(new VerifiedProgram(copy, VerifiedFiles::Describe(copy, opened)));
        if (!VerifyArrivedDigest(path, hash.result(), expected)) {
            return nullptr;
        }
        Log::LogInfo(QString("'%1' may be changed by others; its checked copy runs.").arg(path));
        // The copy does not enter the table; the next call for such a file copies and hashes
        // again.
        return program;
    }
    // The snapshot must precede the hashing: a write in the meantime then shows up against the
    // fstat that follows it.
    program.reset(new VerifiedProgram(descriptor, VerifiedFiles::Describe(descriptor, opened)));
    QFile file;
    // `program` owns the descriptor. Without DontCloseHandle, `file` would close it on return and
    // leave the program with a dead number.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) ||
        !ChecksumDetail::VerifyChosenOpenFile(file, path, algorithm, expected)) {
        return nullptr;
    }
    struct stat after;
    if (::fstat(descriptor, &after) != 0 || !VerifiedFiles::Describes(program->checked, after)) {
        Log::LogWarning(QString("<VerifyFileChecksum>: '%1' changed while it was checked.").arg(path));
        return nullptr;
    }
    // Stored even when the snapshot is not usable; the test at the top then refuses the entry and
    // the file is hashed again.
    kept.programs.insert(key, program);
    return program;
}

VerifiedProgram::Launch::Launch()
{
    int ends[2];
    // Close-on-exec is what signals success: a child that runs the file loses its write end, and
    // the reader sees the end of the pipe.
    if (::pipe2(ends, O_CLOEXEC) == 0) {
        readEnd = ends[0];
        writeEnd = ends[1];
    }
}

VerifiedProgram::Launch::~Launch()
{
    for (const int end : {readEnd, writeEnd}) {
        if (end >= 0) {
            ::close(end);
        }
    }
}

QString VerifiedProgram::Launch::Failure()
{
    // While this process holds a write end, the read below could not reach the end of the pipe and
    // would wait forever after a successful start. A child forked after this point has no pipe to
    // report through, hence the call only after the start.
    if (writeEnd >= 0) {
        ::close(std::exchange(writeEnd, -1));
    }
    if (readEnd < 0) {
        return QString();
    }
    int reason = 0;
    ssize_t read;
    do {
        read = ::read(readEnd, &reason, sizeof reason);
    } while (read < 0 && errno == EINTR);
    if (read != ssize_t(sizeof reason)) {
        return QString(); // the pipe closed: the file runs, or no child was made
    }
    switch (reason) {
    case kChanged:
        return QStringLiteral("the program file changed after its check");
    case kStarterGone:
        return QStringLiteral("the process that started it ended first");
    default:
        break;
    }
    const QString text = QString::fromLocal8Bit(std::strerror(reason));
    const QString where = reason == EACCES ? WhyNoProgramRunsThere(program) : QString();
    return where.isEmpty() ? text : text + QStringLiteral(": ") + where;
}

// The Launch and the modifier hold only the descriptor's number, so the program must stay alive
// until the process was started and Failure has returned.
std::unique_ptr<VerifiedProgram::Launch> VerifiedProgram::RunIn(QProcess& process, Separation separation) const
{
    auto launch = std::make_unique<Launch>();
    launch->program = QString("/proc/self/fd/%1").arg(descriptor);
    const auto image = std::make_shared<const ProcessImage>(process);
    // Taken before the fork: the child can ask only for its present parent, which is another
    // process once the starter has ended.
    const pid_t starter = ::getpid();
    process.setChildProcessModifier(
        [image, descriptor = descriptor, checked = checked, script = script, report = launch->writeEnd, separation,
         starter] {
            switch (separation) {
            case Separation::None:
                break;
            case Separation::OwnGroup:
                ::setpgid(0, 0);
                break;
            case Separation::OwnSessionEndingWithStarter:
                ::setsid();
                // A starter that ended before the request was made is not
                // seen by it: the child is then another's already.
                if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != starter) {
                    GiveUp(report, kStarterGone);
                }
                break;
            case Separation::Detached:
                ::setsid();
                // The inner child inherits the pipe, so Failure waits for its exec although the
                // outer one ends at once. Not being the session's leader, it also cannot acquire a
                // controlling terminal by opening one.
                switch (::fork()) {
                case -1:
                    GiveUp(report, errno);
                case 0:
                    break; // runs the file below
                default:
                    ::_exit(0);
                }
                break;
            }
            struct stat now;
            // Comes after the separation steps to keep the time between comparison and exec short.
            if (::fstat(descriptor, &now) != 0 || !VerifiedFiles::Describes(checked, now)) {
                GiveUp(report, kChanged);
            }
            // A script's interpreter reads it by the descriptor's name, so
            // the descriptor must outlive the exec.
            if (script) {
                ::fcntl(descriptor, F_SETFD, 0);
            }
            Platform::FexecWhenNotBusy(descriptor, image->Arguments(), image->Environment());
            // Reached only when the exec failed, with its errno still in place.
            GiveUp(report, errno);
        });
    return launch;
}

void VerifiedProgram::Forget()
{
    Kept& kept = KeptPrograms();
    const std::lock_guard guard(kept.lock);
    kept.programs.clear();
}

} // namespace ZolvaInstaller::Core::Utils
