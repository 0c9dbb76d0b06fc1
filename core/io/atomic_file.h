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
// created file would get.
class AtomicFile {
public:
    explicit AtomicFile(const QString& path);
    // Removes the temporary file unless it was committed.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file; false with an error text when that fails.
    bool Open();
    // Appends to the temporary file; false with an error text when that fails.
    bool Write(const char* data, std::size_t size);
    // Makes the written content the target's; false with an error text when
    // any step fails (the target is then unchanged).
    bool Commit();

    // Why the last call failed.
    QString GetErrorText() const { return errorText; }

private:
    bool Fail(const char* step);

    QString path;
    QString temporaryPath;
    int descriptor = -1;
    std::int64_t written = 0;
    std::int64_t writebackStart = 0;
    bool committed = false;
    QString errorText;
};

} // namespace ZolvaInstaller::Core::IO
