#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace ZolvaInstaller::Core::IO {

// Replaces a file as a whole or not at all. The new content goes to a
// temporary file beside the target; Commit() syncs it to disk and renames it
// over the target, so a reader sees either the old file or the complete new
// one, and a failure at any point leaves the old file intact. The new file
// gets the old file's permissions (and, for root, its owner), or those a newly
// created file would get. The writer keeps its temporary file locked until
// the file's name is gone; a temporary file of the same target that nobody
// holds (its writer was killed) is removed when the next write begins; what
// is not a regular file under such a name (a pipe, a link) is left alone and
// never opened. After the rename the folder is synced too, so the new name
// survives a crash of the machine.
//
// The name itself is replaced: a symbolic link at the path is replaced by the
// new file and whatever it led to stays as it was. Nothing is ever written in
// place: a file with several hard links (which a rename would split) and a
// folder that refuses the temporary file make Open() fail with a reason, and
// the old file stays intact.
class AtomicFile {
public:
    explicit AtomicFile(const QString& path);
    // Removes the temporary file unless it was committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file; false with an error text when that fails.
    bool Open();
    // Appends to the new content; false with an error text when that fails.
    bool Write(const char* data, std::size_t size);
    // Makes the written content the target's; false with an error text when
    // any step fails (the target is then unchanged).
    bool Commit();

    // Why the last call failed.
    QString GetErrorText() const { return errorText; }

    // Removes the temporary files of `path` that no writer holds any more
    // (their writers were killed); every Open() does this first.
    static void RemoveAbandonedTemporaries(const QString& path);

private:
    bool Fail(const char* step);
    bool CreateTemporary();

    QString path;
    // The file that is written: the path with its links followed.
    QString target;
    QString temporaryPath;
    int descriptor = -1;
    std::int64_t written = 0;
    std::int64_t writebackStart = 0;
    bool committed = false;
    QString errorText;
};

} // namespace ZolvaInstaller::Core::IO
