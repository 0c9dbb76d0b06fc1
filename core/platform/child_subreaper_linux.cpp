#include "core/platform/child_subreaper.h"

#include <mutex>

#include <sys/prctl.h>

namespace ZolvaInstaller::Core::Platform {

namespace {

std::mutex holdersMutex;
int holders = 0;
// The role was this process's before the first object took it: it is not
// given back.
bool heldBefore = false;

}  // namespace

ChildSubreaper::ChildSubreaper()
{
    const std::lock_guard<std::mutex> lock(holdersMutex);
    if (holders++ == 0) {
        heldBefore = IsActive();
        ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
    }
}

ChildSubreaper::~ChildSubreaper()
{
    const std::lock_guard<std::mutex> lock(holdersMutex);
    if (--holders == 0 && !heldBefore) {
        ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
    }
}

bool ChildSubreaper::IsActive()
{
    int active = 0;
    return ::prctl(PR_GET_CHILD_SUBREAPER, &active, 0, 0, 0) == 0 && active != 0;
}

}  // namespace ZolvaInstaller::Core::Platform
