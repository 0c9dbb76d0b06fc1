#include "core/log/log_filter.h"

#include <spdlog/spdlog.h>

namespace ZolvaInstaller::Core {

namespace {

spdlog::level::level_enum LibraryLevel(Log::MessageType type)
{
    switch (type) {
    case Log::debug:
        return spdlog::level::debug;
    case Log::info:
        return spdlog::level::info;
    case Log::warning:
        return spdlog::level::warn;
    case Log::error:
        return spdlog::level::err;
    }
    return spdlog::level::off;
}

} // namespace

bool IsLogged(Log::MessageType type, bool toUserLog)
{
    Log::Instance();
    // The facade sets one level for every logger of the process, the
    // library's default logger included (gone after shut-down).
    const spdlog::logger* levels = spdlog::default_logger_raw();
    if (!levels || !levels->should_log(LibraryLevel(type))) {
        return false;
    }
    return Log::GetLogger(toUserLog) != nullptr;
}

} // namespace ZolvaInstaller::Core
