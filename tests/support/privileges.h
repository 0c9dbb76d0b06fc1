#pragma once

#include <functional>

namespace ZolvaInstaller::Testing {

bool IsRoot();

// Runs `body` in a forked child process. Under root the child first drops to
// the unprivileged user "nobody", so permission denials are real; otherwise
// it keeps the current user. Returns the child's exit status (the body's
// return value), or -1 when the child did not exit normally.
// Folders the body touches must be usable by that user (see MakeWorldUsable).
int RunUnprivileged(const std::function<int()>& body);

// Runs `body` in a forked child process that, under root, first takes the
// given user and group ids (which need not exist in the password database).
// Returns as RunUnprivileged does.
int RunAsUser(unsigned uid, unsigned gid, const std::function<int()>& body);

// Gives everyone access to a test folder so that an unprivileged child can
// work in it.
void MakeWorldUsable(const char* path);

} // namespace ZolvaInstaller::Testing
