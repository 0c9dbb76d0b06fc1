#pragma once

#include "core/utils/checksum_verification.h"

#include <QFile>
#include <QString>

namespace ZolvaInstaller::Core::Utils {

// A program or library opened once, so that the content that is verified is
// the content that is started, loaded or copied afterwards, even when its
// name is given to another file in between. The file stays open as long as
// the object lives. A file that someone else could change (not this
// process's user's own, writable by the group or others, or with a second
// name), or one whose file system runs no programs ("noexec"), is copied
// into a private file without a name when it is opened (where programs may
// run: CheckedPayload::CopyPrivately), and that copy is what is verified,
// started and copied.
class OpenedFile {
public:
    // Opens the file at `path` for reading (links followed); not open when it
    // is missing, not a regular file, or cannot be read.
    explicit OpenedFile(const QString& path);
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    bool IsOpen() const { return file.isOpen(); }
    // Whether what is used is a private copy of the file.
    bool IsCopy() const { return copied; }
    const QString& Path() const { return path; }

    // Whether the open file's content passes the strongest of the checksums
    // (an empty list fails: VerifyOpenFileChecksum).
    template <ChecksumEntry Checksum>
    bool Verify(const QList<Checksum>& checksums)
    {
        return IsOpen() && VerifyOpenFileChecksum(file, path, checksums);
    }

    // A name of the open file itself, "/proc/<this process>/fd/<n>": a
    // program started under it, by this process or by one started with
    // another user's rights while this one waits, is the file that was
    // opened and verified. Empty when it is not open.
    QString ProcessPath() const;

    // Copies the open file's content into a new file at `target` (which must
    // not exist) with `mode`; false, with nothing left at `target`, when
    // that fails.
    bool CopyTo(const QString& target, QFileDevice::Permissions mode);

private:
    const QString path;
    QFile file;
    bool copied = false;
};

}  // namespace ZolvaInstaller::Core::Utils
