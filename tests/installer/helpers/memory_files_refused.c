/* Runs a program (the arguments after its own name) on a system that
 * refuses to run code from memory files, as a security policy does that
 * forbids executable memory: every mapping with PROT_EXEC of a memory file
 * (memfd_create) fails with EPERM, in the program and in everything it
 * starts; every other mapping is let through. Given "--all" first, the
 * policy refuses memory files altogether: memfd_create itself fails with
 * EPERM. The policy is a seccomp filter whose executable mappings this
 * process, the supervisor, looks at (user notification): it is the
 * program's parent and ends with the program's exit code, or with 125 when
 * the policy cannot be set. */
#define _GNU_SOURCE 1
#include <errno.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__x86_64__)
#define OWN_ARCHITECTURE AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define OWN_ARCHITECTURE AUDIT_ARCH_AARCH64
#else
#error "no seccomp architecture for this machine"
#endif

/* The filter: memfd_create fails when `refuseAll` is set, mmap with
 * PROT_EXEC goes to the supervisor, all else runs. */
static int InstallFilter(int refuseAll)
{
    struct sock_filter rules[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, OWN_ARCHITECTURE, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, refuseAll ? __NR_memfd_create : 0xffffffffu, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_mmap, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, PROT_EXEC, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {(unsigned short)(sizeof rules / sizeof rules[0]), rules};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return -1;
    }
    return (int)syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program);
}

static int SendDescriptor(int channel, int descriptor)
{
    char byte = 0;
    struct iovec data = {&byte, 1};
    char room[CMSG_SPACE(sizeof(int))];
    memset(room, 0, sizeof room);
    struct msghdr message = {0};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = room;
    message.msg_controllen = sizeof room;
    struct cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(header), &descriptor, sizeof(int));
    return sendmsg(channel, &message, 0) == 1 ? 0 : -1;
}

static int ReceiveDescriptor(int channel)
{
    char byte = 0;
    struct iovec data = {&byte, 1};
    char room[CMSG_SPACE(sizeof(int))];
    struct msghdr message = {0};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = room;
    message.msg_controllen = sizeof room;
    if (recvmsg(channel, &message, 0) != 1) {
        return -1;
    }
    struct cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (header == NULL || header->cmsg_type != SCM_RIGHTS) {
        return -1;
    }
    int descriptor = -1;
    memcpy(&descriptor, CMSG_DATA(header), sizeof(int));
    return descriptor;
}

/* Whether descriptor `fd` of process `pid` is a memory file. */
static int IsMemoryFile(pid_t pid, long long fd)
{
    if (fd < 0) {
        return 0;
    }
    char link[64];
    char target[256];
    snprintf(link, sizeof link, "/proc/%d/fd/%lld", (int)pid, fd);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0) {
        return 0;
    }
    target[length] = '\0';
    return strncmp(target, "/memfd:", 7) == 0;
}

/* Answers the program's executable mappings until every process under the
 * filter has ended. */
static void Supervise(int listener)
{
    struct seccomp_notif_sizes sizes;
    if (syscall(__NR_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) != 0) {
        return;
    }
    char requestRoom[4096];
    char responseRoom[4096];
    if (sizes.seccomp_notif > sizeof requestRoom || sizes.seccomp_notif_resp > sizeof responseRoom) {
        return;
    }
    struct seccomp_notif* request = (struct seccomp_notif*)requestRoom;
    struct seccomp_notif_resp* response = (struct seccomp_notif_resp*)responseRoom;
    for (;;) {
        struct pollfd wait = {listener, POLLIN, 0};
        if (poll(&wait, 1, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if ((wait.revents & POLLIN) == 0) {
            return; /* POLLHUP: no process is under the filter any more */
        }
        memset(request, 0, sizes.seccomp_notif);
        if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, request) != 0) {
            if (errno == EINTR || errno == ENOENT) {
                continue;
            }
            return;
        }
        memset(response, 0, sizes.seccomp_notif_resp);
        response->id = request->id;
        if (IsMemoryFile((pid_t)request->pid, (long long)(int)request->data.args[4])) {
            response->error = -EPERM;
        } else {
            response->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        }
        /* ENOENT: the caller was ended (a signal) while it waited. */
        if (ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, response) != 0 && errno != ENOENT) {
            return;
        }
    }
}

int main(int argc, char** argv)
{
    const char* self = argv[0];
    const int refuseAll = argc > 1 && strcmp(argv[1], "--all") == 0;
    if (refuseAll) {
        --argc;
        ++argv;
    }
    if (argc < 2) {
        fprintf(stderr, "usage: %s [--all] PROGRAM [ARGUMENT]...\n", self);
        return 125;
    }
    int channel[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
        perror("socketpair");
        return 125;
    }
    const pid_t child = fork();
    if (child < 0) {
        perror("fork");
        return 125;
    }
    if (child == 0) {
        close(channel[0]);
        const int listener = InstallFilter(refuseAll);
        if (listener < 0 || SendDescriptor(channel[1], listener) != 0) {
            perror("cannot refuse executable memory files");
            _exit(125);
        }
        close(listener);
        close(channel[1]);
        execv(argv[1], argv + 1);
        perror(argv[1]);
        _exit(127);
    }
    close(channel[1]);
    const int listener = ReceiveDescriptor(channel[0]);
    close(channel[0]);
    if (listener >= 0) {
        Supervise(listener);
        close(listener);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return 125;
        }
    }
    if (listener < 0) {
        return 125;
    }
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    return WEXITSTATUS(status);
}
