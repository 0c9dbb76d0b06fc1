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
// names: TRACE, DEBUG, MESSAGE, WARNING, ERROR, CRITICAL, OFF. Control
// characters of a text are shown as escapes; each line of a text of several
// lines gets the whole pattern, and the lines after the first begin their
// text with Logger::continuationMark.
std::unique_ptr<spdlog::formatter> MakeFormatter(const QString& pattern);

}  // namespace ZolvaInstaller::Core::LogFormat
