#pragma once

#include <string>

namespace signature_platform {

// Full path of the running program; empty when it cannot be obtained.
std::string ExecutablePath();

}  // namespace signature_platform
