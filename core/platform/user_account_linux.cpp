/*
 * Looks up accounts in the password database and changes the owner of a folder below a base. The
 * owner of a path is found by reading its user id from the file system and looking that id up. The
 * owner change walks down one component at a time, so each name is resolved from the folder
 * already held open and not from a path that may lead elsewhere by then.
 */
#include "core/platform/user_account.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace ZolvaInstaller::Core::Platform {

namespace {

constexpr std::size_t kLargestEntry = 1 << 20;

}  // namespace

std::optional<UserAccount> AccountById(unsigned uid)
{
    // The reentrant form: callers may run on any thread.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // The system may state no size (-1); this is then only a first try, which the loop below can
    // enlarge.
    if (size <= 0) {
        size = 16384;
    }
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry{};
    passwd* found = nullptr;
    int status = 0;
    // From 16384 bytes, six doublings reach the bound of 1048576, and that size still gets its
    // try. If it is too small too, the status stays ERANGE and the result is empty.
    while ((status = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < kLargestEntry) {
        buffer.resize(buffer.size() * 2);
    }
    if (status != 0 || found == nullptr) {
        return std::nullopt;
    }
    // The entry's strings lie in the local buffer, so they are copied into QStrings before it
    // goes.
    return UserAccount{found->pw_uid, found->pw_gid, QString::fromUtf8(found->pw_name),
                       found->pw_dir ? QString::fromUtf8(found->pw_dir) : QString()};
}

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0) {
            close(fd);
        }
    }
    int Get() const { return fd; }
    // Takes ownership of the new descriptor. The old one is closed here, so a child must be opened
    // from it before this call.
    void Reset(int other)
    {
        if (fd >= 0) {
            close(fd);
        }
        fd = other;
    }

private:
    int fd;
};

QString SystemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

}  // namespace

std::optional<UserAccount> AccountOwning(const QString& path)
{
    struct stat status {};
    if (path.isEmpty() || stat(QFile::encodeName(path).constData(), &status) != 0) {
        return std::nullopt;
    }
    return AccountById(status.st_uid);
}

bool RunsAsSuperuser()
{
    return geteuid() == 0;
}

OwnerChange ChangeFolderOwner(const QString& base, const QString& relative, unsigned uid, unsigned gid,
                              QString* error)
{
    // Cleaning turns "a/../b" into "b" and "a/../../b" into "../b", so a way out of the base can
    // only show at the start of the result.
    const QString cleaned = QDir::cleanPath(QDir::fromNativeSeparators(relative));
    if (cleaned.isEmpty() || cleaned == "." || cleaned == ".." || cleaned.startsWith("../") ||
        cleaned.startsWith('/')) {
        if (error) {
            *error = QStringLiteral("the folder is not below '%1'").arg(base);
        }
        return OwnerChange::Failed;
    }
    Descriptor current(open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (current.Get() < 0) {
        if (error) {
            *error = SystemError(errno);
        }
        return OwnerChange::Failed;
    }
    for (const QString& name : cleaned.split('/', Qt::SkipEmptyParts)) {
        const int next = openat(current.Get(), QFile::encodeName(name).constData(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            // Kept at once, because building the error text may change errno before the result is
            // chosen. A link or a plain file gives ELOOP or ENOTDIR; a missing component gives
            // ENOENT and so counts as Failed.
            const int code = errno;
            if (error) {
                *error = SystemError(code);
            }
            return code == ELOOP || code == ENOTDIR ? OwnerChange::NotARealFolder : OwnerChange::Failed;
        }
        current.Reset(next);
    }
    if (fchown(current.Get(), uid, gid) != 0) {
        if (error) {
            *error = SystemError(errno);
        }
        return OwnerChange::Failed;
    }
    return OwnerChange::Changed;
}

}  // namespace ZolvaInstaller::Core::Platform
