#include "core/log/logger.h"

#include "core/core_exception.h"
#include "core/io/file_operations.h"
#include "core/io/file_queries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstring>

namespace ZolvaInstaller::Core {

namespace {

// The text as UTF-8, ending at its first NUL character.
std::string Utf8UpToNul(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), strnlen(utf8.constData(), size_t(utf8.size())));
}

}  // namespace

Logger::Logger(const QString& name, const QString& path) : name(name), path(path)
{
    QString errorText;
    if (!Open(path, errorText)) {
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

bool Logger::Open(const QString& requestedPath, QString& errorText)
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
    const QString filePath = QDir::toNativeSeparators(canonicalFolder + "/" + QFileInfo(requestedPath).fileName());
    std::shared_ptr<spdlog::logger> created;
    try {
        const std::string libraryName = filePath.toStdString();
        if (spdlog::get(libraryName)) {
            errorText = QString("Logger for file path %1 exists already.").arg(filePath);
            return false;
        }
        created = spdlog::basic_logger_mt(libraryName, libraryName, false);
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
    logger->log(static_cast<spdlog::level::level_enum>(level), Utf8UpToNul(text));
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
    logger->log(libraryLevel, line);
}

bool Logger::MoveTo(const QString& newPath, bool verbose)
{
    const QString currentPath = GetLogFilePath();
    const QString oldFile = QFileInfo(currentPath).absoluteFilePath();
    const QString newFile = QFileInfo(newPath).absoluteFilePath();
    QString errorText;
    if (verbose) {
        WriteRaw(info, QString("Logger: Moving log file from %1 to %2").arg(currentPath, newPath));
    }
    Close();
    const bool moved = MoveLogFile(oldFile, newFile, errorText);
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
        return false;
    }
    if (!ValidateLogDirectory(folder, errorText)) {
        return false;
    }
    if (QFileInfo::exists(to)) {
        errorText = QString("Can not replace existing file %1").arg(to);
        return false;
    }
    if (QFile::rename(from, to)) {
        return true;
    }
    errorText = QString("Failed to move file from %1 to %2").arg(from, to);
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
