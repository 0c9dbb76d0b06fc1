/* A library to preload (LD_PRELOAD) into a process a test starts, which
   kills that process with SIGKILL just before its N-th call that changes a
   chosen file: write, pwrite, pwrite64, writev, ftruncate, ftruncate64,
   fsync, fdatasync or unlink. Stepping N from 1 upwards stops the program at
   every point of an operation in turn.

     ZOLVA_FAULT_KILL_AT  N (1 for the first call); unset or 0: never kill
     ZOLVA_FAULT_PATH     counted are only calls on files whose path contains
                          this text (a database and its journal, say)
     ZOLVA_FAULT_STOP     set (to anything): stop with SIGSTOP instead, so a
                          test can change the world before it sends SIGCONT */
#define _GNU_SOURCE 1
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static long killAt = -1; /* -1: not read yet */
static const char* pathPart = NULL;
static int stopInstead = 0;
static long calls = 0;

static void ReadSettings(void)
{
    if (killAt >= 0) {
        return;
    }
    const char* at = getenv("ZOLVA_FAULT_KILL_AT");
    killAt = at ? atol(at) : 0;
    pathPart = getenv("ZOLVA_FAULT_PATH");
    stopInstead = getenv("ZOLVA_FAULT_STOP") != NULL;
}

static int Watched(const char* path)
{
    return path && (!pathPart || strstr(path, pathPart));
}

static int WatchedFd(int fd)
{
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0) {
        return 0;
    }
    path[length] = '\0';
    return Watched(path);
}

/* Counts one call on a watched file and dies (or stops, once) when it is
   the chosen one. */
static void Count(int watched)
{
    ReadSettings();
    if (killAt > 0 && watched && ++calls >= killAt) {
        if (!stopInstead) {
            raise(SIGKILL);
        } else if (calls == killAt) {
            raise(SIGSTOP);
        }
    }
}

/* The real function this library stands in front of. */
#define NEXT(name)                                                                                                     \
    static __typeof__(&name) next = NULL;                                                                              \
    if (!next) {                                                                                                       \
        next = (__typeof__(&name))dlsym(RTLD_NEXT, #name);                                                             \
    }

ssize_t write(int fd, const void* buffer, size_t count)
{
    NEXT(write);
    Count(WatchedFd(fd));
    return next(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset)
{
    NEXT(pwrite);
    Count(WatchedFd(fd));
    return next(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset)
{
    NEXT(pwrite64);
    Count(WatchedFd(fd));
    return next(fd, buffer, count, offset);
}

ssize_t writev(int fd, const struct iovec* vectors, int count)
{
    NEXT(writev);
    Count(WatchedFd(fd));
    return next(fd, vectors, count);
}

int ftruncate(int fd, off_t length)
{
    NEXT(ftruncate);
    Count(WatchedFd(fd));
    return next(fd, length);
}

int ftruncate64(int fd, off64_t length)
{
    NEXT(ftruncate64);
    Count(WatchedFd(fd));
    return next(fd, length);
}

int fsync(int fd)
{
    NEXT(fsync);
    Count(WatchedFd(fd));
    return next(fd);
}

int fdatasync(int fd)
{
    NEXT(fdatasync);
    Count(WatchedFd(fd));
    return next(fd);
}

int unlink(const char* path)
{
    NEXT(unlink);
    Count(Watched(path));
    return next(path);
}
