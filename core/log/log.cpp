/*
 * Routes messages to a shared main log, a shared user log or a log of the calling thread, and
 * opens, closes and moves these logs. Opening asks the naming policy for a path, closes the old
 * logger, creates the new one and stores it in its slot. UpdateLocation moves the open logs first
 * and adopts the new policy afterwards. Separate mutexes guard slots, lists and policy; where two
 * nest, the policy lock is taken before the slot lock.
 */
#include "core/log/log.h"

#include "core/core_exception.h"
#include "core/log/log_format_p.h"
#include "core/log/log_naming_policy.h"
#include "core/utils/qt_message_handler.h"

#include <QFileInfo>

#include <spdlog/formatter.h>
#include <spdlog/spdlog.h>

#include <mutex>

namespace ZolvaInstaller::Core {

namespace {

struct LogState {
    std::mutex slotLock;  // guards the main and user slots
    std::shared_ptr<Logger> mainLogger;
    std::shared_ptr<Logger> userLogger;

    std::mutex listLock;  // guards the two lists
    QList<QString> userInterfaceErrors;
    QList<QString> userCommonInfo;

    std::mutex namingPolicyLock;  // guards the policy and the moving of open logs
    std::unique_ptr<ILogNamingPolicy> namingPolicy;
};

LogState& State()
{
    static LogState state;
    return state;
}

thread_local std::shared_ptr<Logger> threadLogger;

// Takes the slot by reference so that the copy is made under the lock; the copy keeps the logger
// alive even when another thread empties the slot meanwhile.
std::shared_ptr<Logger> ReadSlot(const std::shared_ptr<Logger>& slot)
{
    std::lock_guard guard(State().slotLock);
    return slot;
}

void WriteSlot(std::shared_ptr<Logger>& slot, std::shared_ptr<Logger> logger)
{
    std::shared_ptr<Logger> previous;
    {
        std::lock_guard guard(State().slotLock);
        previous = std::exchange(slot, std::move(logger));
    }
    // `previous` may close its file here, outside the lock.
}

void SetLibraryLevel(spdlog::level::level_enum level)
{
    // Flushing from the same level on means that a record let through is flushed at once.
    spdlog::flush_on(level);
    spdlog::set_level(level);
}

}  // namespace

Log& Log::Instance()
{
    static Log instance;
    return instance;
}

Log::Log()
{
    // Builds the state before this constructor ends, so it is destroyed after the Log object,
    // whose destructor still uses it.
    State();
    spdlog::set_formatter(LogFormat::MakeFormatter(LogFormat::kDefaultPattern));
    SetLibraryLevel(spdlog::level::info);
}

Log::~Log()
{
    try {
        // The slots are emptied before the library shuts down. Nothing may escape a destructor, as
        // that would end the program.
        WriteSlot(State().mainLogger, nullptr);
        threadLogger.reset();
        WriteSlot(State().userLogger, nullptr);
        FlushLogMessages();
        spdlog::shutdown();
    } catch (...) {
    }
}

Logger::Level Log::LevelOf(MessageType type)
{
    switch (type) {
    case debug:
        return Logger::debug;
    case info:
        return Logger::info;
    case warning:
        return Logger::warn;
    case error:
        return Logger::err;
    }
    return Logger::off;
}

std::shared_ptr<Logger> Log::GetLogger(bool userLog)
{
    Instance();
    if (userLog) {
        return ReadSlot(State().userLogger);
    }
    // A thread's own log hides the main log from that thread; the user log is shared by all
    // threads.
    if (threadLogger) {
        return threadLogger;
    }
    return ReadSlot(State().mainLogger);
}

void Log::SetThreadLogger(std::shared_ptr<Logger> logger)
{
    Instance();
    threadLogger = std::move(logger);
}

void Log::SetDebugLogLevel(bool on)
{
    Instance();
    SetLibraryLevel(on ? spdlog::level::debug : spdlog::level::info);
}

bool Log::DebugLevelSet() noexcept
{
    // The facade gives every logger the same level, the library's default
    // logger included (gone after shut-down).
    const spdlog::logger* levels = spdlog::default_logger_raw();
    return levels && levels->should_log(spdlog::level::debug);
}

void Log::SetOffLogLevel(bool off)
{
    Instance();
    // Sets the same level as SetDebugLogLevel, so the last call wins: turning logging back on
    // gives info even if debug was set before.
    SetLibraryLevel(off ? spdlog::level::off : spdlog::level::info);
}

void Log::SetLoggerPattern(const QString& pattern)
{
    Instance();
    try {
        spdlog::set_formatter(LogFormat::MakeFormatter(pattern));
    } catch (...) {
    }
}

void Log::FlushLogMessages()
{
    try {
        spdlog::apply_all([](const std::shared_ptr<spdlog::logger>& logger) { logger->flush(); });
    } catch (...) {
    }
}

void Log::DumpObjectToLog(const IObjectDumper& object)
{
    // DumpObject runs before Message looks at the level, so the text is built even when debug
    // lines are dropped.
    Instance().Message(debug, false, object.DumpObject());
}

void Log::LogUserInterfaceError(const QString& text)
{
    LogUserError(text);
    std::lock_guard guard(State().listLock);
    State().userInterfaceErrors.append(text);
}

void Log::ClearUserInterfaceErrors()
{
    Instance();
    std::lock_guard guard(State().listLock);
    State().userInterfaceErrors.clear();
}

QList<QString> Log::GetUserInterfaceErrors()
{
    Instance();
    std::lock_guard guard(State().listLock);
    return State().userInterfaceErrors;
}

void Log::LogUserCommonInfo(const QString& text)
{
    // Goes to the thread or main log now; the list keeps it because OpenUserLogFile replays it
    // into a user log opened later.
    Instance().Message(info, false, text);
    std::lock_guard guard(State().listLock);
    State().userCommonInfo.append(text);
}

QList<QString> Log::GetUserCommonInfo()
{
    Instance();
    std::lock_guard guard(State().listLock);
    return State().userCommonInfo;
}

void Log::ClearUserCommonInfo()
{
    Instance();
    std::lock_guard guard(State().listLock);
    State().userCommonInfo.clear();
}

// ---- opening, closing and moving ----

Log::LogFilePlace Log::PlaceForName(const QString& name, bool useExistingFile)
{
    std::lock_guard guard(State().namingPolicyLock);
    if (!State().namingPolicy) {
        State().namingPolicy = DefaultNamingPolicy();
    }
    // An existing file is taken at its literal name, past the policy.
    if (useExistingFile && QFileInfo::exists(name)) {
        return {name, Logger::Opening::AppendToExisting};
    }
    const ILogNamingPolicy& policy = *State().namingPolicy;
    // Only an invented name asks for a new file; a name the caller chose is appended to.
    return {policy.FileName(name),
            policy.InventsNames() ? Logger::Opening::CreateNew : Logger::Opening::AppendToExisting};
}

std::shared_ptr<Logger> Log::CreateLogger(const QString& name, const QString& path, Logger::Opening opening)
{
    Instance();
    try {
        return std::make_shared<Logger>(name, path, opening);
    } catch (const CoreException& e) {
        Instance().Message(error, false, QString("Log: Failed to create logger %1. %2").arg(path, e.GetReason()));
    } catch (...) {
    }
    return nullptr;
}

bool Log::OpenLogFile(const QString& name, bool forThread, bool useExistingFile)
{
    Instance();
    const LogFilePlace place = PlaceForName(name, useExistingFile);
    // The old log is closed before the new one is opened, so on failure this place is left without
    // a log.
    CloseLogFile(forThread);
    std::shared_ptr<Logger> logger = CreateLogger(name, place.path, place.opening);
    if (!logger) {
        return true;
    }
    if (forThread) {
        threadLogger = std::move(logger);
    } else {
        WriteSlot(State().mainLogger, std::move(logger));
    }
    qInstallMessageHandler(Utils::QtMessageHandler::LogQtMessage);
    return false;
}

void Log::CloseLogFile(bool forThread)
{
    Instance();
    if (forThread) {
        threadLogger.reset();
    } else {
        WriteSlot(State().mainLogger, nullptr);
    }
}

bool Log::OpenUserLogFile(const QString& name, bool useExistingFile)
{
    Instance();
    const LogFilePlace place = PlaceForName(name, useExistingFile);
    CloseUserLogFile();
    std::shared_ptr<Logger> logger = CreateLogger(name, place.path, place.opening);
    if (!logger) {
        return true;
    }
    WriteSlot(State().userLogger, std::move(logger));
    // GetUserCommonInfo returns a copy, so the list lock is free while the lines are written.
    for (const QString& line : GetUserCommonInfo()) {
        Instance().Message(info, true, line);
    }
    return false;
}

void Log::CloseUserLogFile()
{
    Instance();
    WriteSlot(State().userLogger, nullptr);
}

QString Log::GetLogFilePath(bool userLog)
{
    const std::shared_ptr<Logger> logger = GetLogger(userLog);
    return logger ? logger->GetLogFilePath() : QString();
}

bool Log::UpdateLocation(const ILogNamingPolicy& policy)
{
    Instance();
    // Held through the moves, so PlaceForName cannot hand out a path of the old policy meanwhile.
    std::lock_guard guard(State().namingPolicyLock);
    const auto opening = policy.InventsNames() ? Logger::Opening::CreateNew : Logger::Opening::AppendToExisting;
    if (const auto main = ReadSlot(State().mainLogger)) {
        // When the main log cannot move, the old policy stays and the user log is not touched.
        if (!main->MoveTo(policy.FileName(main->GetName()), true, opening)) {
            return false;
        }
    }
    if (const auto user = ReadSlot(State().userLogger)) {
        // The result is not looked at: a user log that cannot move does not stop the new policy.
        user->MoveTo(policy.FileName(user->GetName()), false, opening);
    }
    State().namingPolicy = policy.Clone();
    return true;
}

void Log::ResetNamingPolicy()
{
    const auto direct = DefaultNamingPolicy();
    if (!UpdateLocation(*direct)) {
        Instance().Message(warning, false, "Log: could not update log file location on log naming policy reset");
        // UpdateLocation has released this lock, which is not recursive, by the time it returns.
        // The direct policy is adopted even though the main log did not move.
        std::lock_guard guard(State().namingPolicyLock);
        State().namingPolicy = direct->Clone();
    }
}

std::unique_ptr<ILogNamingPolicy> Log::DefaultNamingPolicy()
{
    return std::make_unique<LogNamingPolicyDirect>();
}

}  // namespace ZolvaInstaller::Core
