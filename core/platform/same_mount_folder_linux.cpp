#include "core/platform/same_mount_folder.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Platform {

namespace {

constexpr int walkFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The mount `descriptor` lies on; false where the system cannot tell.
bool MountOf(int descriptor, unsigned long long& mount)
{
    struct statx status {};
    if (::statx(descriptor, "", AT_EMPTY_PATH, STATX_MNT_ID, &status) != 0 || (status.stx_mask & STATX_MNT_ID) == 0) {
        return false;
    }
    mount = status.stx_mnt_id;
    return true;
}

// For systems without openat2: the folder is opened, then refused when its
// mount is not its parent's.
int OpenAndCompareMounts(int parent, const char* name)
{
    const int folder = ::openat(parent, name, walkFlags);
    unsigned long long parentMount = 0;
    unsigned long long folderMount = 0;
    if (folder >= 0 && MountOf(parent, parentMount) && MountOf(folder, folderMount) && parentMount != folderMount) {
        ::close(folder);
        errno = EXDEV;
        return -1;
    }
    return folder;
}

}  // namespace

int OpenSubFolderOnSameMount(int parent, const char* name)
{
    struct open_how how {};
    how.flags = std::uint64_t(walkFlags);
    how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_MAGICLINKS;
    const long folder = ::syscall(SYS_openat2, parent, name, &how, sizeof how);
    // ENOSYS: a kernel before openat2; EPERM: a sandbox's system call filter
    // that does not know it yet (a plain open never fails so for O_PATH).
    if (folder < 0 && (errno == ENOSYS || errno == EPERM)) {
        return OpenAndCompareMounts(parent, name);
    }
    return int(folder);
}

}  // namespace ZolvaInstaller::Core::Platform
