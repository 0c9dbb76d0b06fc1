/*
 * Finds the home folder by the real user id, which a set-user-ID start leaves unchanged, unlike
 * the effective one.
 */
#include "core/platform/user_home.h"

#include "core/platform/user_account.h"

#include <unistd.h>

namespace ZolvaInstaller::Core::Platform {

QString RealUserHomeFolder()
{
    const std::optional<UserAccount> account = AccountById(getuid());
    return account ? account->home : QString();
}

} // namespace ZolvaInstaller::Core::Platform
