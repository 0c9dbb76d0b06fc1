#pragma once

#include <QString>

#include <fmt/core.h>

#include <memory>
#include <mutex>
#include <string_view>

namespace spdlog {
class logger;
}

namespace ZolvaInstaller::Core {

class DescriptorSink;

// One open log file: the logging facade's main, user and thread logs are
// each a Logger held by a shared pointer. Lines are appended; the file can
// be moved to another folder while the program runs.
class Logger {
public:
    // Levels of the logging library, in its numbering.
    enum Level { trace = 0, debug = 1, info = 2, warn = 3, err = 4, critical = 5, off = 6 };

    // How a file is opened: an existing file is appended to, or a new file
    // is created and a taken name gives way to the next free one (the
    // name with "-1", "-2", ... before ".log").
    enum class Opening { AppendToExisting, CreateNew };

    // Opens the file at `path`; throws CoreException when that fails.
    Logger(const QString& name, const QString& path, Opening opening = Opening::AppendToExisting);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    bool Open(const QString& path, QString& errorText, Opening opening = Opening::AppendToExisting);
    void Close();

    QString GetName() const { return name; }
    QString GetLogFilePath() const;

    // Moves the file; it never replaces another file. With CreateNew a taken
    // name gives way to the next free one, otherwise the move fails.
    bool MoveTo(const QString& newPath, bool verbose, Opening opening = Opening::AppendToExisting);

    // The name a new log takes when the ones before it are taken.
    static QString NumberedPath(const QString& path, int number);
    static bool ValidateLogDirectory(const QString& folder, QString& errorText);

    // A text of several lines is written as several lines of the file, each
    // with the whole prefix; the text of every line after the first begins
    // with this mark. A text whose first line begins with the mark shows
    // the mark's '|' as "\x7c", so that line never reads as a continuation.
    static constexpr std::string_view continuationMark = "| ";

    // Writes one record. Without values the text is written as it stands
    // (control characters other than line feeds and tabs shown as escapes);
    // with values it is a format string ("{}" takes the next value).
    template <class... Args>
    void Write(Level level, const QString& text, const Args&... values)
    {
        if constexpr (sizeof...(Args) == 0) {
            WriteRaw(level, text);
        } else {
            WriteFormatted(level, text, fmt::make_format_args(values...));
        }
    }

    void WriteRaw(Level level, const QString& text);
    void WriteFormatted(Level level, const QString& format, fmt::format_args values);

    // Flushes the file when it is open.
    void Flush();

private:
    std::shared_ptr<spdlog::logger> CurrentFileLogger() const;
    // Renames the open file of `sink` from `from` to `to` (never replacing
    // a file); errno is EEXIST when the name is taken.
    static bool MoveOpenFile(DescriptorSink& sink, const QString& from, const QString& to, QString& errorText);
    // The file of `current` goes on under `newPath`.
    void TakeName(const std::shared_ptr<spdlog::logger>& current, const QString& newPath);

    const QString name;
    mutable std::mutex memberLock;  // guards path, registeredName and fileLogger
    QString path;
    // The name the logging library knows the file's logger by.
    QString registeredName;
    std::shared_ptr<spdlog::logger> fileLogger;
};

}  // namespace ZolvaInstaller::Core
