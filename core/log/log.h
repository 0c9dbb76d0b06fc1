#pragma once

#include "core/log/logger.h"
#include "core/utils/name_checks.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>

namespace ZolvaInstaller::Core {

class ILogNamingPolicy;

// An object that can describe itself for the log.
class IObjectDumper {
public:
    virtual ~IObjectDumper() = default;
    virtual QString DumpObject() const = 0;
};

namespace LogDetail {
// Values that fmt cannot print directly are turned into ones it can.
template <class T>
auto Printable(const T& value)
{
    // A text value stays on its line: control characters in it (a line
    // feed that would start a forged record) are shown as escapes.
    if constexpr (std::is_same_v<T, QString>) {
        return Utils::ShownName(value).toStdString();
    } else if constexpr (std::is_same_v<T, std::string>) {
        return Utils::ShownName(QByteArray::fromStdString(value)).toStdString();
    } else if constexpr (requires { value.load(); }) {
        return value.load();
    } else {
        return value;
    }
}
}  // namespace LogDetail

// The process-wide logging facade. Messages go to the main log, the calling
// thread's own log or the user log; a message for a log that is not open is
// dropped, and logging never throws.
class Log {
public:
    enum MessageType { debug = 0, info = 1, warning = 2, error = 3 };

    static Log& Instance();

    // Writes one line. Without values the text is written as it is; with
    // values it is a format string in which "{}" takes the next value.
    template <class... Args>
    void Message(MessageType type, bool toUserLog, const QString& text, const Args&... values) noexcept
    {
        try {
            if (type == debug && !DebugLevelSet()) {
                return; // dropped by every log: not worth a look-up
            }
            const std::shared_ptr<Logger> logger = GetLogger(toUserLog);
            if (!logger || type < debug || type > error) {
                return;
            }
            if constexpr (sizeof...(Args) == 0) {
                logger->WriteRaw(LevelOf(type), text);
            } else {
                const auto printable = std::make_tuple(LogDetail::Printable(values)...);
                std::apply(
                    [&](const auto&... v) { logger->WriteFormatted(LevelOf(type), text, fmt::make_format_args(v...)); },
                    printable);
            }
        } catch (...) {
        }
    }

    template <class... Args>
    static void LogError(const QString& text, const Args&... values) noexcept
    {
        Instance().Message(error, false, text, values...);
    }

    // Shorthands for the other types, to the thread or main log.
    template <class... Args>
    static void LogWarning(const QString& text, const Args&... values) noexcept
    {
        Instance().Message(warning, false, text, values...);
    }
    template <class... Args>
    static void LogInfo(const QString& text, const Args&... values) noexcept
    {
        Instance().Message(info, false, text, values...);
    }
    template <class... Args>
    static void LogDebug(const QString& text, const Args&... values) noexcept
    {
        Instance().Message(debug, false, text, values...);
    }

    template <class... Args>
    static void LogUserError(const QString& text, const Args&... values) noexcept
    {
        Instance().Message(error, true, text, values...);
        Instance().Message(error, false, text, values...);
    }
    // One info line for the user log, then the same for the main log.
    static void LogUserInfo(const QString& text) noexcept
    {
        Instance().Message(info, true, text);
        Instance().Message(info, false, text);
    }

    static void LogUserInterfaceError(const QString& text);
    static void ClearUserInterfaceErrors();
    static QList<QString> GetUserInterfaceErrors();
    static void LogUserCommonInfo(const QString& text);
    static QList<QString> GetUserCommonInfo();
    static void ClearUserCommonInfo();

    static std::shared_ptr<Logger> GetLogger(bool userLog);
    static void SetThreadLogger(std::shared_ptr<Logger> logger);

    static void SetDebugLogLevel(bool on);
    // Whether the level lets debug lines through.
    static bool DebugLevelSet() noexcept;
    static void SetOffLogLevel(bool off);
    static void SetLoggerPattern(const QString& pattern);
    static void FlushLogMessages();
    static void DumpObjectToLog(const IObjectDumper& object);

    // Opening, closing and moving the logs. The two open operations return
    // true when the log could NOT be opened.
    static bool OpenLogFile(const QString& name, bool forThread, bool useExistingFile);
    static void CloseLogFile(bool forThread);
    static bool OpenUserLogFile(const QString& name, bool useExistingFile);
    static void CloseUserLogFile();
    static std::shared_ptr<Logger> CreateLogger(const QString& name, const QString& path,
                                                Logger::Opening opening = Logger::Opening::AppendToExisting);
    static QString GetLogFilePath(bool userLog);
    static bool UpdateLocation(const ILogNamingPolicy& policy);
    static void ResetNamingPolicy();
    static std::unique_ptr<ILogNamingPolicy> DefaultNamingPolicy();

    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

private:
    Log();
    ~Log();

    static Logger::Level LevelOf(MessageType type);
    struct LogFilePlace {
        QString path;
        Logger::Opening opening;
    };
    static LogFilePlace PlaceForName(const QString& name, bool useExistingFile);
};

}  // namespace ZolvaInstaller::Core
