#pragma once

#include "core/checksum_algorithm.h"

#include <QString>

#include <sys/types.h>

#include <chrono>
#include <optional>

struct stat;

namespace ZolvaInstaller::Core::Utils {

// Remembers, for the rest of the process, which files passed a checksum
// check, so that a later check of the same unchanged file against the same
// value does not read and hash it again (the back end checks each payload
// before it starts and once more right before it uses it).
//
// Off until Enable(): a process that does not enable it hashes on every
// check. A file counts as unchanged while its device, inode, size and
// change and modification times are those seen before it was hashed. A file
// is remembered only when those times lie far enough in the past when it is
// hashed that a later write must give it a later time: two ticks of the
// kernel's coarse clock on the local file systems that stamp times from it
// to the nanosecond (tmpfs, ext4, xfs, btrfs), 20 ms on other file systems
// (whose times may be kept coarser, e.g. in 10 ms steps, or come from
// another machine's clock), a few seconds where the times fall on whole
// seconds (the nanoseconds of both times are zero). Only files that nobody
// else can change are remembered: files of this process's user, without
// write access for the group or others, with one name; any other file is
// hashed on every check.
class VerifiedFiles {
public:
    // How far in the past a file's times must lie when it is hashed for the
    // result to be remembered, for fine and for whole-second times; without
    // a fine margin its file system decides it, as told above.
    static void Enable(bool on = true, std::optional<std::chrono::nanoseconds> fineMargin = std::nullopt,
                       std::chrono::nanoseconds coarseMargin = std::chrono::seconds(3));

    // Whether `path` passed a check against this value earlier and has not
    // changed since.
    static bool IsKnownGood(const QString& path, ChecksumAlgorithm algorithm, const QString& expected);
    // The same for the file open at `descriptor` with this status, which is
    // then what passed, unchanged.
    static bool IsKnownGood(const QString& path, ChecksumAlgorithm algorithm, const QString& expected,
                            int descriptor, const struct stat& opened);

    // What a check is about to hash; give the result to Remember.
    struct Snapshot {
        bool usable = false;
        dev_t device = 0;
        ino_t inode = 0;
        qint64 size = 0;
        qint64 modified = 0; // nanoseconds
        qint64 changed = 0;  // nanoseconds
    };
    static Snapshot Take(const QString& path);
    // The snapshot of a regular file with this status, taken whether or not
    // checks are remembered: usable when its times lie far enough in the past.
    // The file system's type (statfs's f_type; 0 when not known) decides how
    // far; `descriptor`, open on the file, tells it.
    static Snapshot Describe(const struct stat& status, long fileSystemType = 0);
    static Snapshot Describe(int descriptor, const struct stat& status);
    // Whether `status` is of the file seen as `snapshot`, unchanged.
    static bool Describes(const Snapshot& snapshot, const struct stat& status);
    // Remembers a passed check of the file seen as `before`, when it is
    // still that file.
    static void Remember(const QString& path, ChecksumAlgorithm algorithm, const QString& expected,
                         const Snapshot& before);
    static void Forget();

    // The key of a check of `path` against `expected`.
    static QString Key(const QString& path, ChecksumAlgorithm algorithm, const QString& expected);
};

} // namespace ZolvaInstaller::Core::Utils
