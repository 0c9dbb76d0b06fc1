#pragma once

#include <QString>

#include <memory>

namespace spdlog {
class formatter;
}

namespace ZolvaInstaller::Core::LogFormat {

// The line pattern of every log of the process.
inline constexpr const char* kDefaultPattern = "%m/%d/%Y %H:%M:%S:%e : %t : %l : %v";

// A formatter for `pattern` (local time) whose "%l" prints this system's level
// names: TRACE, DEBUG, MESSAGE, WARNING, ERROR, CRITICAL, OFF.
std::unique_ptr<spdlog::formatter> MakeFormatter(const QString& pattern);

}  // namespace ZolvaInstaller::Core::LogFormat
