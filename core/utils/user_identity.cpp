/*
 * Finds out who runs the process, whether as superuser, and where the program's bundle lies. Names
 * are looked up on each call, while the answer about rights stays in one atomic that
 * SetUserPrivilegeFlag can preset and ForgetAdminRights resets. The startup folder is derived from
 * the bundle path, so a failed lookup leaves both empty.
 */
#include "core/utils/user_identity.h"

#include "core/log/log.h"
#include "core/platform/bundle_paths.h"

#include <QDir>

#include <atomic>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Utils {

namespace {
// 2 not yet known, 0 administrator, 1 not administrator.
std::atomic<int> adminRightsCache{2};
} // namespace

// The name of the effective user in the password database; empty without
// an entry.
static QString PasswordDatabaseUserName()
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit; the fixed size serves then.
    std::vector<char> buffer(size > 0 ? std::size_t(size) : std::size_t(16384));
    passwd entry{};
    passwd* found = nullptr;
    // A uid without an entry is no error to getpwuid_r: it returns 0 and leaves `found` null.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_name == nullptr) {
        return QString();
    }
    // pw_name points into `buffer`, so the name must be copied out before returning.
    return QString::fromLocal8Bit(found->pw_name);
}

QString GetCurrentUserName()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) {
        user = PasswordDatabaseUserName();
    }
    return user.isEmpty() ? QStringLiteral("unknown_user") : user;
}

QString GetCurrentUser()
{
    return GetCurrentUserName();
}

bool HasAdminRights()
{
    if (adminRightsCache.load() == 2) {
        adminRightsCache.store(geteuid() == 0 ? 0 : 1);
    }
    return adminRightsCache.load() == 0;
}

void SetUserPrivilegeFlag()
{
    adminRightsCache.store(0);
}

void ForgetAdminRights()
{
    adminRightsCache.store(2);
}

QString ApplicationBundlePath()
{
    const QString bundle = Platform::MainBundlePath();
    if (bundle.isEmpty()) {
        Log::Instance().Message(Log::error, false, "ApplicationPath: Failed to retrieve application bundle path");
    }
    return bundle;
}

QString ApplicationStartupPath()
{
    const QString bundle = ApplicationBundlePath();
    // cleanPath resolves the ".." by text alone: "/opt/Tool/.." becomes "/opt".
    return bundle.isEmpty() ? QString() : QDir::cleanPath(bundle + "/..");
}

} // namespace ZolvaInstaller::Core::Utils
