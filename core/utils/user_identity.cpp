#include "core/utils/user_identity.h"

#include "core/log/log.h"
#include "core/platform/bundle_paths.h"

#include <QDir>

#include <atomic>
#include <unistd.h>

namespace ZolvaInstaller::Core::Utils {

namespace {
// 2 not yet known, 0 administrator, 1 not administrator.
std::atomic<int> adminRightsCache{2};
} // namespace

QString GetCurrentUserName()
{
    const QString user = qEnvironmentVariable("USER");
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
    return bundle.isEmpty() ? QString() : QDir::cleanPath(bundle + "/..");
}

} // namespace ZolvaInstaller::Core::Utils
