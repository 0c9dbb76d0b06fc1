#pragma once

#include <QString>

namespace ZolvaInstaller::Core::Utils {

// The user's name from USER, else the effective user's account name from
// the password database, or "unknown_user" without either.
QString GetCurrentUserName();
QString GetCurrentUser();

// Whether the effective user is the superuser (asked once per process).
bool HasAdminRights();
void SetUserPrivilegeFlag();
// Forgets the answer, so the next HasAdminRights asks the system again: for
// a process that has changed its effective user since it asked.
void ForgetAdminRights();

// The application bundle (or, for a program outside a bundle, its folder)
// and the folder that holds it. Empty, with an error line, when the running
// program cannot be found.
QString ApplicationBundlePath();
QString ApplicationStartupPath();

} // namespace ZolvaInstaller::Core::Utils
