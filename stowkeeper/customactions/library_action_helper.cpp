/*
 * Runs a library function in a child process and brings its return value back through files in a
 * private folder. Call, on the parent's side, writes "input", starts the program in helper mode
 * and reads "result" once the child has ended; IsRequested and Run are the child's side. The exit
 * code matters only when no usable result was left. Since "input", "result" and "work" must all be
 * new, each call needs a fresh folder.
 */
#include "stowkeeper/customactions/library_action_helper.h"

#include "core/utils/process_launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Utils {

namespace {

// The words shared by Run, which writes them, and Call, which parses them; both sides must change
// together. The first two end in a blank because a number or an error text follows.
const char returnedMark[] = "returned ";
const char notLoadedMark[] = "not loaded ";
const char noFunctionMark[] = "no function";

// A local static is built on first use, so the override works whatever the order in which other
// statics are set up.
QString& ProgramOverride()
{
    static QString program;
    return program;
}

// Written whole or not at all as far as the reader is concerned: it is read
// only once the helper has ended.
void WriteResult(const QString& folder, const QByteArray& result)
{
    const QByteArray path = QFile::encodeName(QDir(folder).filePath("result"));
    // O_EXCL and O_NOFOLLOW make the open fail when anything, even a link, already has this name.
    // The parent then finds no result of this call.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return;
    }
    qsizetype written = 0;
    // write() may take fewer bytes than offered, so the loop goes on from where the last step
    // stopped.
    while (written < result.size()) {
        const ssize_t step = ::write(fd, result.constData() + written, size_t(result.size() - written));
        if (step <= 0) {
            break;
        }
        written += step;
    }
    ::close(fd);
}

// Reads at most 1024 * 1024 = 1,048,576 bytes. A file that cannot be opened gives an empty array,
// which Call treats as no result.
QByteArray ReadSmallFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(1024 * 1024) : QByteArray();
}

}  // namespace

// Five arguments are the program's name, Mode, the library, the function and the folder. The count
// is tested first, so argv[1] exists when it is compared.
bool LibraryActionHelper::IsRequested(int argc, char* argv[])
{
    return argc == 5 && std::strcmp(argv[1], Mode) == 0;
}

int LibraryActionHelper::Run(int, char* argv[])
{
    const QString library = QFile::decodeName(argv[2]);
    const QByteArray function = argv[3];
    const QString folder = QFile::decodeName(argv[4]);
    QLibrary loaded(library);
    if (!loaded.load()) {
        WriteResult(folder, notLoadedMark + loaded.errorString().toUtf8());
        return 2;
    }
    using Entry = int(const char*);
    // The cast only asserts the signature; nothing can check it, so the library must really export
    // `int function(const char*)` under this plain name.
    const auto entry = reinterpret_cast<Entry*>(loaded.resolve(function.constData()));
    if (entry == nullptr) {
        WriteResult(folder, noFunctionMark);
        return 2;
    }
    const QByteArray text = ReadSmallFile(QDir(folder).filePath("input"));
    const int returned = entry(text.constData());
    // _exit does not flush C streams, so text the function printed but left in a buffer would be
    // lost without this.
    std::fflush(nullptr);
    // Written only after the function has returned, so a function that calls exit(0) leaves no
    // result and does not pass for a success.
    WriteResult(folder, returnedMark + QByteArray::number(returned));
    // Nothing of the library runs after its function: no destructor, no
    // handler it registered.
    ::_exit(0);
}

LibraryActionHelper::Outcome LibraryActionHelper::Call(const QString& library, const QString& function,
                                                       const QByteArray& text, const QString& folder,
                                                       int waitLimitMs)
{
    Outcome outcome;
    QFile input(QDir(folder).filePath("input"));
    // NewOnly refuses an existing "input". The flush brings out a write error, such as a full
    // disk, before the child is started.
    if (!input.open(QIODevice::WriteOnly | QIODevice::NewOnly) || input.write(text) != text.size() ||
        !input.flush()) {
        outcome.reason = QString("the function's text could not be written: %1").arg(input.errorString());
        return outcome;
    }
    input.close();
    // The function works in an empty folder beside its input and result, not
    // in the back end's working folder (the one the user started the run
    // from): a file it writes by a relative name stays in the private folder
    // and goes with it.
    const QString work = QDir(folder).filePath("work");
    // mkdir also fails when the folder exists, so "work" is new and empty for the function.
    if (!QDir().mkdir(work)) {
        outcome.reason = QString("no working folder could be made for the function in '%1'").arg(folder);
        return outcome;
    }
    int exitCode = 0;
    // The order of the arguments must match what Run takes from argv[1] to argv[4].
    const bool failed =
        LaunchProcess(Program(), {Mode, library, function, folder}, work, outcome.output, exitCode, waitLimitMs);
    const QByteArray result = ReadSmallFile(QDir(folder).filePath("result"));
    if (result.startsWith(returnedMark)) {
        bool number = false;
        // "returned 42" gives 42. Text that is no number falls through to the reasons below and
        // keeps the kind EndedWithoutResult.
        outcome.value = result.mid(qsizetype(std::strlen(returnedMark))).toInt(&number);
        if (number) {
            outcome.kind = Outcome::Kind::Returned;
            return outcome;
        }
    } else if (result.startsWith(notLoadedMark)) {
        outcome.kind = Outcome::Kind::NotLoaded;
        outcome.reason = QString::fromUtf8(result.mid(qsizetype(std::strlen(notLoadedMark))));
        return outcome;
    } else if (result == noFunctionMark) {
        outcome.kind = Outcome::Kind::NoFunction;
        return outcome;
    }
    // The last non-empty output line serves as the reason: "start\n\nbad input\n" gives "bad
    // input".
    if (failed) {
        const QList<QString> lines = outcome.output.split('\n', Qt::SkipEmptyParts);
        outcome.reason = lines.isEmpty() ? QString("it did not end normally") : lines.last();
    } else {
        outcome.reason = QString("it ended with code %1").arg(exitCode);
    }
    return outcome;
}

// An empty override means the running program, so SetProgram with an empty text restores the
// default. applicationFilePath needs an existing QCoreApplication.
QString LibraryActionHelper::Program()
{
    return ProgramOverride().isEmpty() ? QCoreApplication::applicationFilePath() : ProgramOverride();
}

void LibraryActionHelper::SetProgram(const QString& program)
{
    ProgramOverride() = program;
}

} // namespace ZolvaInstaller::Core::Utils
