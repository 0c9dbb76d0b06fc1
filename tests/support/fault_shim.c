/* A library to preload (LD_PRELOAD) into a process a test starts, which
   kills that process with SIGKILL just before its N-th call that changes a
   chosen file: write, pwrite, pwrite64, writev, fwrite, fwrite_unlocked,
   ftruncate, ftruncate64, fsync, fdatasync, unlink or unlinkat. Stepping N from 1
   upwards stops the program at every point of an operation in turn.

     ZOLVA_FAULT_KILL_AT   N (1 for the first call); unset or 0: never kill
     ZOLVA_FAULT_PATH      counted are only calls on files whose path contains
                           this text (a database and its journal, say)
     ZOLVA_FAULT_TEXT      counted are only writes whose data (one buffer of
                           the call) contains this text, such as the log line
                           a program writes as it begins a step; calls that
                           carry no data (ftruncate, fsync, unlink) never are
     ZOLVA_FAULT_ARM_TEXT  counting begins only after a write on any file
                           whose data contains this text (that write itself
                           is not counted): "the 2nd change of the database
                           after the log announced the registration"
     ZOLVA_FAULT_STOP      set (to anything): stop with SIGSTOP instead, so a
                           test can change the world before it sends SIGCONT
     ZOLVA_FAULT_HOLD      a FIFO's path: instead of a kill or a stop, the
                           calling thread alone is held (the rest of the
                           process goes on, its signal handlers too): it
                           writes its thread id into "<path>.held", then
                           waits until the test opens the FIFO to write
                           (a signal to the thread is handled meanwhile),
                           and goes on with the call
     ZOLVA_FAULT_REMOVE    set (to anything): remove() counts as well, as the
                           unlink it makes inside the C library does not pass
                           through here (std::filesystem::remove calls it)
     ZOLVA_FAULT_COPY      set (to anything): copy_file_range counts as well,
                           on the file it copies into (a copy made by the
                           kernel carries no data through here, so a
                           ZOLVA_FAULT_TEXT never matches it)
     ZOLVA_FAULT_MKDIR     set (to anything): mkdir and mkdirat count as well,
                           and the chosen one kills or stops the process
                           right after the folder was made, so that a test
                           can change the new folder before anything is
                           written into it; a relative path counts by the
                           calling thread's working folder
     ZOLVA_FAULT_COUNTER   a file that all processes with these settings count
                           in (one byte appended per counted call): the N-th
                           call of the whole group of processes (a program and
                           the programs it starts) is the one that dies, and
                           the file's size after a run that was not killed is
                           the number of calls the group made. The byte tells
                           the program that made the call: 'r' the installer's
                           self-removing copy (--self-remove), 'i' any other
                           installer run, 'b' the back end, 'o' any other
                           program */
#define _GNU_SOURCE 1
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static long killAt = -1; /* -1: not read yet */
static const char* pathPart = NULL;
static const char* dataPart = NULL;
static const char* armPart = NULL;
static int stopInstead = 0;
static const char* holdPath = NULL;
static int countRemove = 0;
static int countCopy = 0;
static int countMkdir = 0;
static const char* counterPath = NULL;
static int counter = -1;
static int armed = 0;
static long calls = 0;
static char program = 0; /* the byte counted in the counter file */

/* Which program this process is, by the name it was started with and, for
   the installer, whether it is the self-removing copy. */
static char ProgramTag(void)
{
    char arguments[8192];
    const int file = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return 'o';
    }
    const ssize_t length = syscall(SYS_read, file, arguments, sizeof arguments - 1);
    close(file);
    if (length <= 0) {
        return 'o';
    }
    arguments[length] = '\0';
    const char* slash = strrchr(arguments, '/');
    const char* name = slash ? slash + 1 : arguments;
    if (strncmp(name, "stowkeeper", 10) == 0) {
        return 'b';
    }
    if (strncmp(name, "installer", 9) != 0) {
        return 'o';
    }
    for (const char* argument = arguments; argument < arguments + length; argument += strlen(argument) + 1) {
        if (strcmp(argument, "--self-remove") == 0) {
            return 'r';
        }
    }
    return 'i';
}

static void ReadSettings(void)
{
    if (killAt >= 0) {
        return;
    }
    const char* at = getenv("ZOLVA_FAULT_KILL_AT");
    killAt = at ? atol(at) : 0;
    pathPart = getenv("ZOLVA_FAULT_PATH");
    dataPart = getenv("ZOLVA_FAULT_TEXT");
    armPart = getenv("ZOLVA_FAULT_ARM_TEXT");
    stopInstead = getenv("ZOLVA_FAULT_STOP") != NULL;
    holdPath = getenv("ZOLVA_FAULT_HOLD");
    countRemove = getenv("ZOLVA_FAULT_REMOVE") != NULL;
    countCopy = getenv("ZOLVA_FAULT_COPY") != NULL;
    countMkdir = getenv("ZOLVA_FAULT_MKDIR") != NULL;
    counterPath = getenv("ZOLVA_FAULT_COUNTER");
    armed = armPart == NULL;
}

static int Watched(const char* path)
{
    ReadSettings();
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

/* The path of `name` opened relative to the folder `folder`. */
static int WatchedAt(int folder, const char* name)
{
    char link[64];
    char path[8192];
    if (!name || name[0] == '/' || folder == AT_FDCWD) {
        return Watched(name);
    }
    snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
    const ssize_t length = readlink(link, path, 4096);
    if (length <= 0) {
        return 0;
    }
    snprintf(path + length, sizeof path - (size_t)length, "/%s", name);
    return Watched(path);
}

/* The path of `name` made relative to `folder`, a relative name with
   AT_FDCWD by the calling thread's own working folder (a thread may have one
   of its own). */
static int WatchedMade(int folder, const char* name)
{
    char link[64];
    char path[8192];
    if (!name || name[0] == '/') {
        return Watched(name);
    }
    ssize_t length = -1;
    if (folder == AT_FDCWD) {
        length = readlink("/proc/thread-self/cwd", path, 4096);
    } else {
        snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
        length = readlink(link, path, 4096);
    }
    if (length <= 0) {
        return 0;
    }
    snprintf(path + length, sizeof path - (size_t)length, "/%s", name);
    return Watched(path);
}

static int Holds(const void* data, size_t size, const char* text)
{
    return data && text && memmem(data, size, text, strlen(text)) != NULL;
}

static int HoldsAny(const struct iovec* vectors, int count, const char* text)
{
    for (int i = 0; i < count; ++i) {
        if (Holds(vectors[i].iov_base, vectors[i].iov_len, text)) {
            return 1;
        }
    }
    return 0;
}

/* The number of this call among all counted calls of the group: the offset
   after one byte appended to the counter file (appends are atomic), written
   past this library's own write. */
static long NextCall(void)
{
    if (!counterPath) {
        return ++calls;
    }
    if (counter < 0) {
        counter = open(counterPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (counter < 0) {
            return ++calls;
        }
        program = ProgramTag();
    }
    if (syscall(SYS_write, counter, &program, 1) != 1) {
        return ++calls;
    }
    return (long)lseek(counter, 0, SEEK_CUR);
}

/* Holds the calling thread until the test opens the FIFO to write. */
static void Hold(void)
{
    char held[4096];
    snprintf(held, sizeof held, "%s.held", holdPath);
    char thread[32];
    const int length = snprintf(thread, sizeof thread, "%ld\n", (long)syscall(SYS_gettid));
    const int marker = open(held, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (marker >= 0) {
        syscall(SYS_write, marker, thread, (size_t)length);
        close(marker);
    }
    int fifo;
    do {
        fifo = open(holdPath, O_RDONLY | O_CLOEXEC);
    } while (fifo < 0 && errno == EINTR);
    if (fifo >= 0) {
        close(fifo);
    }
}

/* Counts one call on a watched file and dies (or stops or holds, once) when
   it is the chosen one. `hasText`: whether the call's data holds the counted
   text (ignored when none is set). */
static void CountWrite(int watched, int hasText)
{
    ReadSettings();
    if (!armed || (dataPart && !hasText)) {
        return;
    }
    if (killAt > 0 && watched) {
        const long call = NextCall();
        if (call < killAt) {
            return;
        }
        if (holdPath) {
            if (call == killAt) {
                Hold();
            }
        } else if (!stopInstead) {
            raise(SIGKILL);
        } else if (call == killAt) {
            raise(SIGSTOP);
        }
    }
}

/* A call that carries no data. */
static void Count(int watched)
{
    CountWrite(watched, 0);
}

/* A call that writes `size` bytes of `data`; it may arm the counting. */
static void CountData(int watched, const void* data, size_t size)
{
    ReadSettings();
    if (!armed) {
        armed = Holds(data, size, armPart);
        return;
    }
    CountWrite(watched, Holds(data, size, dataPart));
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
    CountData(WatchedFd(fd), buffer, count);
    return next(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset)
{
    NEXT(pwrite);
    CountData(WatchedFd(fd), buffer, count);
    return next(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset)
{
    NEXT(pwrite64);
    CountData(WatchedFd(fd), buffer, count);
    return next(fd, buffer, count, offset);
}

ssize_t writev(int fd, const struct iovec* vectors, int count)
{
    NEXT(writev);
    ReadSettings();
    if (!armed) {
        armed = HoldsAny(vectors, count, armPart);
    } else {
        CountWrite(WatchedFd(fd), HoldsAny(vectors, count, dataPart));
    }
    return next(fd, vectors, count);
}

/* Buffered writes (a log, say): their later flush inside the C library
   does not come past this library, so they count when they are handed
   over. */
size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream)
{
    NEXT(fwrite);
    CountData(WatchedFd(fileno(stream)), buffer, size * count);
    return next(buffer, size, count, stream);
}

#undef fwrite_unlocked /* a macro of the C library's header when optimising */
size_t fwrite_unlocked(const void* buffer, size_t size, size_t count, FILE* stream)
{
    NEXT(fwrite_unlocked);
    CountData(WatchedFd(fileno(stream)), buffer, size * count);
    return next(buffer, size, count, stream);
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

int unlinkat(int folder, const char* path, int flags)
{
    NEXT(unlinkat);
    Count(WatchedAt(folder, path));
    return next(folder, path, flags);
}

int remove(const char* path)
{
    NEXT(remove);
    ReadSettings();
    if (countRemove) {
        Count(Watched(path));
    }
    return next(path);
}

ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t length, unsigned int flags)
{
    NEXT(copy_file_range);
    ReadSettings();
    if (countCopy) {
        Count(WatchedFd(out));
    }
    return next(in, inOffset, out, outOffset, length, flags);
}

/* Counted after the call: the folder exists when the process stops. */
int mkdir(const char* path, mode_t mode)
{
    NEXT(mkdir);
    ReadSettings();
    const int watched = countMkdir && WatchedMade(AT_FDCWD, path);
    const int result = next(path, mode);
    if (countMkdir && result == 0) {
        Count(watched);
    }
    return result;
}

int mkdirat(int folder, const char* path, mode_t mode)
{
    NEXT(mkdirat);
    ReadSettings();
    const int watched = countMkdir && WatchedMade(folder, path);
    const int result = next(folder, path, mode);
    if (countMkdir && result == 0) {
        Count(watched);
    }
    return result;
}
