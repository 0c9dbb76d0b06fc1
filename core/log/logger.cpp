#include "core/log/logger.h"

#include "core/core_exception.h"
#include "core/io/file_operations.h"
#include "core/io/file_queries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Core {

namespace {

// Enough numbered names for any number of runs that start together.
constexpr int kMaxNumberedNames = 1000;

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// Creates the file only when no file (or link) has its name; errno tells
// why not.
bool CreateExclusively(const QString& path)
{
    const int descriptor = ::open(Native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return false;
    }
    ::close(descriptor);
    return true;
}

// Copies the file to a new file `to` (never replacing one: errno is EEXIST
// then) and removes `from`: a rename across file systems. A copy that fails
// is removed again, errno telling why.
bool CopyAcrossFileSystems(const QString& from, const QString& to)
{
    const int source = ::open(Native(from).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (source < 0) {
        return false;
    }
    struct stat status {};
    const int target = ::fstat(source, &status) == 0
                           ? ::open(Native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                    status.st_mode & 0777)
                           : -1;
    if (target < 0) {
        const int reason = errno;
        ::close(source);
        errno = reason;
        return false;
    }
    bool copied = true;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(source, buffer, sizeof buffer);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            copied = false;
            break;
        }
        for (ssize_t done = 0; copied && done < got;) {
            const ssize_t put = ::write(target, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            copied = put > 0;
            done += put > 0 ? put : 0;
        }
        if (!copied) {
            break;
        }
    }
    const int reason = copied ? 0 : (errno != 0 ? errno : EIO);
    copied = ::close(target) == 0 && copied;
    ::close(source);
    if (!copied) {
        ::unlink(Native(to).constData());
        errno = reason != 0 ? reason : EIO;
        return false;
    }
    ::unlink(Native(from).constData());
    return true;
}

// Renames without ever replacing a file that has the new name (errno is
// EEXIST then), also where the file system cannot rename that way and
// across file systems (by a copy).
bool RenameWithoutReplacing(const QString& from, const QString& to)
{
    if (::renameat2(AT_FDCWD, Native(from).constData(), AT_FDCWD, Native(to).constData(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EXDEV) {
        return CopyAcrossFileSystems(from, to);
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    if (::link(Native(from).constData(), Native(to).constData()) != 0) {
        return errno == EXDEV && CopyAcrossFileSystems(from, to);
    }
    ::unlink(Native(from).constData());
    return true;
}

// The text as UTF-8, ending at its first NUL character.
std::string Utf8UpToNul(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), strnlen(utf8.constData(), size_t(utf8.size())));
}

// The text of one record with the control characters other than line
// feeds and tabs shown as escapes (\r, \xNN): a carriage return or a
// terminal sequence cannot hide or rewrite what the file holds. Line feeds
// stay: the lines after the first carry no prefix, so no reader takes them
// for records of their own.
std::string VisibleRecord(const std::string& text)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (const char character : text) {
        const auto c = static_cast<unsigned char>(character);
        if (c == '\r') {
            shown += "\\r";
        } else if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
            shown += "\\x";
            shown += digits[c >> 4];
            shown += digits[c & 0xF];
        } else {
            shown += character;
        }
    }
    return shown;
}

}  // namespace

Logger::Logger(const QString& name, const QString& path, Opening opening) : name(name), path(path)
{
    QString errorText;
    if (!Open(path, errorText, opening)) {
        throw CoreException(QString("Failed to open log file %1. %2").arg(path, errorText));
    }
}

Logger::~Logger()
{
    try {
        Close();
    } catch (...) {
    }
}

QString Logger::GetLogFilePath() const
{
    std::lock_guard guard(memberLock);
    return path;
}

std::shared_ptr<spdlog::logger> Logger::CurrentFileLogger() const
{
    std::lock_guard guard(memberLock);
    return fileLogger;
}

QString Logger::NumberedPath(const QString& path, int number)
{
    if (number == 0) {
        return path;
    }
    const QString suffix = QStringLiteral(".log");
    const QString numbered = QString("-%1").arg(number);
    return path.endsWith(suffix) ? path.chopped(suffix.size()) + numbered + suffix : path + numbered;
}

bool Logger::Open(const QString& requestedPath, QString& errorText, Opening opening)
{
    const QString folder = QFileInfo(requestedPath).absolutePath();
    if (IO::IsPathMaliciousRecursive(folder) || !IO::CreateProtectedDirectory(folder, false)) {
        errorText = QString("Failed to create directory %1 for file %2.").arg(folder, requestedPath);
        return false;
    }
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty()) {
        errorText = QString("Failed to retrieve canonical path to %1").arg(folder);
        return false;
    }
    QString filePath = QDir::toNativeSeparators(canonicalFolder + "/" + QFileInfo(requestedPath).fileName());
    if (opening == Opening::CreateNew) {
        // Runs that start at the same moment invent the same name: each
        // takes a file of its own, never one another run writes.
        const QString wanted = filePath;
        int number = 0;
        while (!CreateExclusively(filePath = NumberedPath(wanted, number))) {
            if (errno != EEXIST || ++number == kMaxNumberedNames) {
                errorText = QString("Failed to create log file %1. %2")
                                .arg(filePath, QString::fromLocal8Bit(std::strerror(errno)));
                return false;
            }
        }
    }
    std::shared_ptr<spdlog::logger> created;
    try {
        const std::string libraryName = filePath.toStdString();
        if (spdlog::get(libraryName)) {
            errorText = QString("Logger for file path %1 exists already.").arg(filePath);
            return false;
        }
        // The library opens with fopen, which leaves the file open in every
        // program this process starts: closed there at once instead.
        spdlog::file_event_handlers handlers;
        handlers.after_open = [](const spdlog::filename_t&, std::FILE* file) {
            if (file) {
                ::fcntl(::fileno(file), F_SETFD, FD_CLOEXEC);
            }
        };
        created = spdlog::basic_logger_mt(libraryName, libraryName, false, handlers);
    } catch (const std::exception& e) {
        errorText = QString("Exception opening log file %1. %2").arg(filePath, QString::fromUtf8(e.what()));
        return false;
    } catch (...) {
        errorText = QString("Unknown exception opening log file %1").arg(filePath);
        return false;
    }
    std::lock_guard guard(memberLock);
    fileLogger = std::move(created);
    path = filePath;
    return true;
}

void Logger::Close()
{
    std::shared_ptr<spdlog::logger> closing;
    QString closingPath;
    {
        std::lock_guard guard(memberLock);
        closing.swap(fileLogger);
        closingPath = path;
    }
    if (closing) {
        closing->flush();
    }
    closing.reset();
    spdlog::drop(closingPath.toStdString());
}

void Logger::Flush()
{
    if (const auto logger = CurrentFileLogger()) {
        logger->flush();
    }
}

void Logger::WriteRaw(Level level, const QString& text)
{
    const auto logger = CurrentFileLogger();
    if (!logger) {
        return;
    }
    logger->log(static_cast<spdlog::level::level_enum>(level), VisibleRecord(Utf8UpToNul(text)));
}

void Logger::WriteFormatted(Level level, const QString& format, fmt::format_args values)
{
    const auto logger = CurrentFileLogger();
    const auto libraryLevel = static_cast<spdlog::level::level_enum>(level);
    if (!logger || !logger->should_log(libraryLevel)) {
        return;
    }
    std::string line;
    try {
        line = fmt::vformat(Utf8UpToNul(format), values);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[*** LOG ERROR ***] %s: \"%s\"\n", e.what(), format.toUtf8().constData());
        return;
    }
    logger->log(libraryLevel, VisibleRecord(line));
}

bool Logger::MoveTo(const QString& newPath, bool verbose, Opening opening)
{
    const QString currentPath = GetLogFilePath();
    const QString oldFile = QFileInfo(currentPath).absoluteFilePath();
    const QString wanted = QFileInfo(newPath).absoluteFilePath();
    QString newFile = wanted;
    QString errorText;
    if (verbose) {
        WriteRaw(info, QString("Logger: Moving log file from %1 to %2").arg(currentPath, newPath));
    }
    Close();
    bool moved = MoveLogFile(oldFile, newFile, errorText);
    for (int number = 1; !moved && opening == Opening::CreateNew && errno == EEXIST && number < kMaxNumberedNames;
         ++number) {
        newFile = NumberedPath(wanted, number);
        moved = MoveLogFile(oldFile, newFile, errorText);
    }
    if (moved && Open(newFile, errorText)) {
        if (verbose) {
            WriteRaw(info, QString("Logger: Log file moved to %1").arg(GetLogFilePath()));
        }
        return true;
    }
    const QString failure = QString("Logger: Failed to move log file. %1").arg(errorText);
    if (moved) {
        QFile::rename(newFile, oldFile);
    }
    QString reopenError;
    if (Open(oldFile, reopenError) && verbose) {
        WriteRaw(err, failure);
    }
    return false;
}

bool Logger::MoveLogFile(const QString& from, const QString& to, QString& errorText)
{
    const QString folder = QFileInfo(to).absolutePath();
    if (IO::IsPathMaliciousRecursive(folder) || !IO::CreateProtectedDirectory(folder, false)) {
        errorText = QString("Failed to create directory %1").arg(folder);
        errno = 0; // not a name that is taken
        return false;
    }
    if (!ValidateLogDirectory(folder, errorText)) {
        errno = 0;
        return false;
    }
    if (RenameWithoutReplacing(from, to)) {
        return true;
    }
    const int reason = errno;
    errorText = reason == EEXIST ? QString("Can not replace existing file %1").arg(to)
                                 : QString("Failed to move file from %1 to %2: %3")
                                       .arg(from, to, QString::fromLocal8Bit(std::strerror(reason)));
    errno = reason;
    return false;
}

bool Logger::ValidateLogDirectory(const QString& folder, QString& errorText)
{
    [[maybe_unused]] const IO::NtfsPermissionsLookup permissionsLookup;
    const QFileInfo info(folder);
    if (!info.exists()) {
        errorText = QString("Log directory passed \"%1\" does not exist").arg(folder);
        return false;
    }
    if (!info.isReadable()) {
        errorText = QString("Log directory passed \"%1\" has no read permissions").arg(folder);
        return false;
    }
    if (!info.isWritable()) {
        errorText = QString("Log directory passed \"%1\" has no write permissions").arg(folder);
        return false;
    }
    if (!info.isDir()) {
        errorText = QString("Path \"%1\" passed as log directory is not a directory").arg(folder);
        return false;
    }
    if (!errorText.isEmpty()) {
        errorText = QString();
    }
    return true;
}

}  // namespace ZolvaInstaller::Core
