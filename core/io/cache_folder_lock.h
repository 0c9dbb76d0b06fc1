#pragma once

#include <QString>

namespace ZolvaInstaller::Core::IO {

// A lock on a cache folder itself (no lock file is put in it): every run
// that reads or fills the folder holds it shared for as long as it uses the
// folder, and a removal takes it alone, without waiting, so that a folder
// another run holds is left in place. The lock goes with the object, and
// with the process however it ends.
class CacheFolderLock {
public:
    CacheFolderLock() = default;
    ~CacheFolderLock();
    CacheFolderLock(CacheFolderLock&& other) noexcept;
    CacheFolderLock& operator=(CacheFolderLock&& other) noexcept;
    CacheFolderLock(const CacheFolderLock&) = delete;
    CacheFolderLock& operator=(const CacheFolderLock&) = delete;

    // Shares the folder with the other runs that use it; waits while a
    // removal holds it. Not held when the folder cannot be opened.
    static CacheFolderLock Share(const QString& folder);
    // The folder for this run alone, for its removal; not held (at once)
    // while another run shares it or when it cannot be opened.
    static CacheFolderLock ForRemoval(const QString& folder);

    bool IsHeld() const { return descriptor >= 0; }
    // Why the last Share or ForRemoval is not held (the system's reason).
    int Error() const { return error; }

private:
    static CacheFolderLock Take(const QString& folder, int operation);

    int descriptor = -1;
    int error = 0;
};

} // namespace ZolvaInstaller::Core::IO
