/*
 * Keeps one log file open through a single descriptor and writes to it through a spdlog logger.
 * Open checks and creates the folder, opens the file, wraps the descriptor in a DescriptorSink and
 * registers the logger under the file's path. The write methods take a shared copy of the current
 * logger under memberLock and log without holding that lock. MoveTo renames the file while it
 * stays open, then TakeName swaps in a logger with the new name on the same sink. Close takes the
 * logger out, after which writing does nothing until Open succeeds again.
 */
#include "core/log/logger.h"

#include "core/core_exception.h"
#include "core/io/file_operations.h"
#include "core/io/file_queries.h"
#include "core/io/folder_handle.h"
#include "core/log/descriptor_sink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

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

// Opens an existing log for appending, or makes it: only a regular file of
// this user with one name, never through a link at the name (nor a pipe,
// which would block). -1 with `errorText` set otherwise.
int OpenForAppending(const QString& path, QString& errorText)
{
    const int descriptor =
        ::open(Native(path).constData(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (descriptor < 0) {
        errorText = QString("Failed to open log file %1. %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    struct stat status {};
    // The checks look at the opened descriptor, not at the name, so they hold for the very file
    // that will be written even if the name changes in between.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
        status.st_nlink != 1) {
        ::close(descriptor);
        errorText = QString("The log file %1 is not a regular file of this user with one name.").arg(path);
        return -1;
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

// Renames the open file `from` to `to` without ever replacing a file that
// has the new name (errno is EEXIST then), also where the file system
// cannot rename that way; across file systems the sink copies the file
// through its descriptor and removes the old name. Only the sink's own file
// is moved: a name that holds another file by now is left alone.
bool RenameOpenFile(DescriptorSink& sink, const QString& from, const QString& to)
{
    // Both encoded names are kept in variables because several system calls below use their
    // pointers.
    const QByteArray source = Native(from);
    const QByteArray target = Native(to);
    // ESTALE differs from EEXIST, so MoveTo stops here instead of trying further numbers.
    if (!sink.IsAt(source.constData())) {
        errno = ESTALE;
        return false;
    }
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // These two errors mean the flag or the call itself is not supported. link() fails with EEXIST
    // on a taken name, so this way replaces nothing either; removing the old name afterwards
    // completes the rename.
    if (errno == EINVAL || errno == ENOSYS) {
        if (::link(source.constData(), target.constData()) == 0) {
            ::unlink(source.constData());
            return true;
        }
    }
    // EXDEV may come from the rename or from link(). Any other error returns to the caller, which
    // reads errno.
    if (errno != EXDEV || !sink.CopyInto(target.constData())) {
        return false;
    }
    ::unlink(source.constData());
    return true;
}

// The text as UTF-8, ending at its first NUL character.
std::string Utf8UpToNul(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), strnlen(utf8.constData(), size_t(utf8.size())));
}

}  // namespace

Logger::Logger(const QString& name, const QString& path, Opening opening) : name(name), path(path)
{
    QString errorText;
    // Open overwrites the member `path` with the resolved one, so GetLogFilePath can differ from
    // the argument by a canonical folder or an added number.
    if (!Open(path, errorText, opening)) {
        throw CoreException(QString("Failed to open log file %1. %2").arg(path, errorText));
    }
}

Logger::~Logger()
{
    // An exception that left the destructor would end the program.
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

// The returned shared pointer keeps the logger alive for a caller in the middle of a write, even
// when Close or TakeName replaces the member meanwhile.
std::shared_ptr<spdlog::logger> Logger::CurrentFileLogger() const
{
    std::lock_guard guard(memberLock);
    return fileLogger;
}

// Number 0 is the path itself. With 2, "run.log" becomes "run-2.log", and a path without the
// ".log" ending, such as "run", becomes "run-2".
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
    // Only the folder is resolved, since the file may not exist yet. It has to come after the
    // folder is created: the canonical path of a missing folder is empty.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty()) {
        errorText = QString("Failed to retrieve canonical path to %1").arg(folder);
        return false;
    }
    QString filePath = QDir::toNativeSeparators(canonicalFolder + "/" + QFileInfo(requestedPath).fileName());
    int descriptor = -1;
    if (opening == Opening::CreateNew) {
        // Runs that start at the same moment invent the same name: each
        // takes a file of its own, never one another run writes.
        const QString wanted = filePath;
        // O_EXCL makes the test for a free name and the creation one step. Numbers run from 0 to
        // 999, so "run.log" is tried first and "run-999.log" last; an error other than EEXIST ends
        // the search at once.
        for (int number = 0;; ++number) {
            filePath = NumberedPath(wanted, number);
            descriptor = ::open(Native(filePath).constData(),
                                O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (descriptor >= 0) {
                break;
            }
            if (errno != EEXIST || number + 1 == kMaxNumberedNames) {
                errorText = QString("Failed to create log file %1. %2")
                                .arg(filePath, QString::fromLocal8Bit(std::strerror(errno)));
                return false;
            }
        }
    } else {
        // A registered name means a logger in this process already uses this path, so the file is
        // not opened a second time.
        if (spdlog::get(filePath.toStdString())) {
            errorText = QString("Logger for file path %1 exists already.").arg(filePath);
            return false;
        }
        descriptor = OpenForAppending(filePath, errorText);
        if (descriptor < 0) {
            return false;
        }
    }
    // The file is written through this one descriptor for as long as it is
    // open, wherever its name goes.
    std::shared_ptr<spdlog::logger> created;
    try {
        const std::string libraryName = filePath.toStdString();
        auto sink = std::make_shared<DescriptorSink>(descriptor);
        // From here the sink has the descriptor. The handler below closes it only when making the
        // sink itself threw, which avoids closing it twice.
        descriptor = -1;
        created = std::make_shared<spdlog::logger>(libraryName, std::move(sink));
        // Applies the library's global settings to the logger and registers it; a name that is
        // already registered throws.
        spdlog::initialize_logger(created);
    } catch (const std::exception& e) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        errorText = QString("Exception opening log file %1. %2").arg(filePath, QString::fromUtf8(e.what()));
        return false;
    }
    QString replacedName;
    {
        std::lock_guard guard(memberLock);
        fileLogger = std::move(created);
        path = filePath;
        replacedName = std::exchange(registeredName, filePath);
    }
    // An unchanged name now belongs to the new logger and must stay registered.
    if (!replacedName.isEmpty() && replacedName != filePath) {
        spdlog::drop(replacedName.toStdString());
    }
    return true;
}

// Both members are taken out under the lock, so a second call finds nothing to do. `path` stays,
// and GetLogFilePath still answers after closing.
void Logger::Close()
{
    std::shared_ptr<spdlog::logger> closing;
    QString closingName;
    {
        std::lock_guard guard(memberLock);
        closing.swap(fileLogger);
        closingName = std::exchange(registeredName, QString());
    }
    if (closing) {
        closing->flush();
    }
    // With this reference and the registry's gone, the logger lives only as long as a writer still
    // holds a copy.
    closing.reset();
    if (!closingName.isEmpty()) {
        spdlog::drop(closingName.toStdString());
    }
}

void Logger::Flush()
{
    if (const auto logger = CurrentFileLogger()) {
        logger->flush();
    }
}

// The text goes to the library as a finished message, so braces in it are not read as
// placeholders. The cast relies on Level having the library's numbers.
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
    // Checked before formatting, so a record below the logger's level costs no formatting.
    if (!logger || !logger->should_log(libraryLevel)) {
        return;
    }
    std::string line;
    // A format string that does not fit its values, such as "{} {}" with one value, throws here.
    // The record is then reported on standard error and the caller goes on.
    try {
        line = fmt::vformat(Utf8UpToNul(format), values);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[*** LOG ERROR ***] %s: \"%s\"\n", e.what(), format.toUtf8().constData());
        return;
    }
    logger->log(libraryLevel, line);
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
    // The open file itself is renamed, and written on through the same
    // descriptor: it is never opened again by its new name.
    const std::shared_ptr<spdlog::logger> current = CurrentFileLogger();
    // The sink is null when the log is closed or its first sink is of another type; there is no
    // descriptor to follow then.
    const std::shared_ptr<DescriptorSink> sink =
        current && !current->sinks().empty() ? std::dynamic_pointer_cast<DescriptorSink>(current->sinks().front())
                                             : nullptr;
    bool moved = false;
    if (!sink) {
        errorText = QString("The log file %1 is not open").arg(currentPath);
        errno = 0;
    } else {
        moved = MoveOpenFile(*sink, oldFile, newFile, errorText);
        // Goes on only while errno says the name is taken, so MoveOpenFile must leave errno exact
        // on every failure.
        for (int number = 1; !moved && opening == Opening::CreateNew && errno == EEXIST && number < kMaxNumberedNames;
             ++number) {
            // Numbers are added to the wanted name, not the last one tried: "run-2.log" follows
            // "run-1.log", not "run-1-2.log".
            newFile = NumberedPath(wanted, number);
            moved = MoveOpenFile(*sink, oldFile, newFile, errorText);
        }
    }
    if (!moved) {
        if (verbose) {
            WriteRaw(err, QString("Logger: Failed to move log file. %1").arg(errorText));
        }
        return false;
    }
    const QString canonicalFolder = QFileInfo(QFileInfo(newFile).absolutePath()).canonicalFilePath();
    // The name is built as Open builds it, from the canonical folder, so that Open's search for an
    // existing logger finds it.
    TakeName(current, canonicalFolder.isEmpty() ? newFile : canonicalFolder + "/" + QFileInfo(newFile).fileName());
    if (verbose) {
        WriteRaw(info, QString("Logger: Log file moved to %1").arg(GetLogFilePath()));
    }
    return true;
}

void Logger::TakeName(const std::shared_ptr<spdlog::logger>& current, const QString& newPath)
{
    // The library knows loggers by the path of their file: the renamed file
    // goes on under its new name, through the same sink.
    std::shared_ptr<spdlog::logger> renamed;
    try {
        // The clone shares the sinks of `current`, and with them the open descriptor. Registering
        // throws when the name is taken; the old logger then stays in use while `path` still
        // follows the file.
        renamed = current->clone(newPath.toStdString());
        spdlog::register_logger(renamed);
    } catch (const std::exception&) {
        renamed.reset();
    }
    QString oldName;
    {
        std::lock_guard guard(memberLock);
        path = newPath;
        // Close or Open on another thread may have changed the logger since `current` was read.
        if (renamed && fileLogger == current) {
            fileLogger = renamed;
            oldName = std::exchange(registeredName, newPath);
        }
    }
    if (!oldName.isEmpty()) {
        spdlog::drop(oldName.toStdString());
    }
}

// Reports through errno as well as errorText: EEXIST tells MoveTo that another number may help,
// while 0 marks a folder problem that no number solves.
bool Logger::MoveOpenFile(DescriptorSink& sink, const QString& from, const QString& to, QString& errorText)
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
    if (RenameOpenFile(sink, from, to)) {
        IO::FolderHandle::NotifyListed(folder);
        return true;
    }
    // Saved first because building the message may change errno, and put back for MoveTo's loop.
    const int reason = errno;
    errorText = reason == EEXIST ? QString("Can not replace existing file %1").arg(to)
                                 : QString("Failed to move file from %1 to %2: %3")
                                       .arg(from, to, QString::fromLocal8Bit(std::strerror(reason)));
    errno = reason;
    return false;
}

// The first check that fails gives the message. A readable and writable path that is no folder
// gets as far as the last check.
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
    // Clears a message left by an earlier attempt, so success leaves the text empty.
    if (!errorText.isEmpty()) {
        errorText = QString();
    }
    return true;
}

}  // namespace ZolvaInstaller::Core
