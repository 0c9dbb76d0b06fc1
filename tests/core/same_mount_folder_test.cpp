// A walk that removes what a run made steps only onto the mount it started
// on. The kernel's own way refuses a crossing as it opens; where the system
// call is missing, or a sandbox's filter refuses it as unknown, the walk
// compares the mounts instead, and must still tell a folder something is
// mounted on from a plain one.
#include "core/platform/same_mount_folder.h"
#include "tests/support/temp_tree.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ZolvaInstaller;

namespace {

struct Kernel {
    const char* name;
    // What the filter answers openat2 with; 0: no filter.
    int refusal;
};

// Makes every openat2 of this process fail with `error`, as a filter that
// does not know the call does.
bool RefuseOpenat2(int error)
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (unsigned(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// What the child found, as its exit code.
enum Outcome : int {
    Right = 0,
    NoMountNamespace = 10,
    NoMount,
    NoFilter,
    PlainFolderRefused,
    MountedFolderOpened,
    MountedFolderOtherError,
};

class SameMountFolder : public ::testing::TestWithParam<Kernel> {};

TEST_P(SameMountFolder, AFolderSomethingIsMountedOnIsRefusedAndAPlainOneOpens)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to mount";
    }
    const Testing::TempTree tree;
    tree.MakeDir("plain");
    tree.MakeDir("mounted");
    const QByteArray base = QFile::encodeName(tree.Path());
    const QByteArray mountPoint = QFile::encodeName(tree.Join("mounted"));

    // The mount and the filter stay in a child of its own (a mount namespace
    // of its own, so nothing is left mounted whatever happens).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            ::_exit(NoMountNamespace);
        }
        if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0) {
            ::_exit(NoMount);
        }
        if (GetParam().refusal != 0 && !RefuseOpenat2(GetParam().refusal)) {
            ::_exit(NoFilter);
        }
        const int parent = ::open(base.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int plain = Core::Platform::OpenSubFolderOnSameMount(parent, "plain");
        if (plain < 0) {
            ::_exit(PlainFolderRefused);
        }
        const int mounted = Core::Platform::OpenSubFolderOnSameMount(parent, "mounted");
        if (mounted >= 0) {
            ::_exit(MountedFolderOpened);
        }
        ::_exit(errno == EXDEV ? Right : MountedFolderOtherError);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), Right) << "the child's outcome (see Outcome)";
}

INSTANTIATE_TEST_SUITE_P(Kernels, SameMountFolder,
                         ::testing::Values(Kernel{"WithOpenat2", 0}, Kernel{"WithoutOpenat2", ENOSYS},
                                           Kernel{"Openat2FilteredOut", EPERM}),
                         [](const ::testing::TestParamInfo<Kernel>& info) { return std::string(info.param.name); });

}  // namespace
