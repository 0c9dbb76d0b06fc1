/*
 * Words the reason why a program cannot run from a file system mounted noexec.
 * WhyNoProgramRunsThere reads the mount flags first, then tells a named file from a nameless copy,
 * and tries a runnable memory file before it brings up the temporary folder. WhyNoRunnableCopy
 * gets those findings from its caller and only puts them into text.
 */
#include "core/utils/noexec_hint.h"

#include "core/platform/runnable_memory_file.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <array>
#include <cerrno>
#include <cstring>

#include <sys/statvfs.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Utils {

namespace {

bool RunsNoPrograms(const QString& path)
{
    struct statvfs status {};
    // A failed statvfs counts as a file system that runs programs, so a path that cannot be
    // examined gets no hint.
    return ::statvfs(QFile::encodeName(path).constData(), &status) == 0 && (status.f_flag & ST_NOEXEC) != 0;
}

// Whether the open file `path` names is a file without a name (a private
// copy in a folder, or in memory).
bool IsNamelessCopy(const QString& path)
{
    std::array<char, 4096> target{};
    // readlink adds no closing null, so the returned length bounds the text. An ordinary file is
    // no link: the call gives -1 and the file is taken as named.
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target.data(), target.size() - 1);
    if (length <= 0) {
        return false;
    }
    const QString named = QFile::decodeName(QByteArray(target.data(), qsizetype(length)));
    // Under /proc the link of an open file reads "/tmp/x (deleted)" once its name is gone, and
    // starts with "/memfd:" for a memory file.
    return named.endsWith(QStringLiteral(" (deleted)")) || named.startsWith(QStringLiteral("/memfd:"));
}

const QString advice = QStringLiteral("Set TMPDIR to a folder whose file system runs programs (one not mounted "
                                      "\"noexec\") and run the installer again");

} // namespace

QString WhyNoProgramRunsThere(const QString& path)
{
    if (!RunsNoPrograms(path)) {
        return QString();
    }
    const QString where = QStringLiteral("it lies on a file system mounted \"noexec\", where no program may run");
    if (!IsNamelessCopy(path)) {
        return where;
    }
    // Created only to learn whether the system allows it. When it does, the missing memory file is
    // not the cause, and the advice about TMPDIR is left out.
    const int probe = Platform::CreateRunnableMemoryFile("zolva-probe");
    if (probe >= 0) {
        ::close(probe);
        return where;
    }
    return QString("its checked copy had to be made where no program may run: no folder at hand runs programs (the "
                   "temporary folder is '%1'), and this system refuses runnable memory files (%2). %3")
        .arg(QDir::toNativeSeparators(QDir::tempPath()), QString::fromLocal8Bit(std::strerror(errno)), advice);
}

QString WhyNoRunnableCopy(const QStringList& tried, int memoryError)
{
    QStringList folders;
    for (const QString& folder : tried) {
        folders.append(QString("'%1'").arg(QDir::toNativeSeparators(folder)));
    }
    return QString("No copy of the program that may run can be made: the folders %1 run no programs or refused the "
                   "copy, and this system refuses runnable memory files (%2); the copy is made where it can be "
                   "read but not started. %3.")
        .arg(folders.join(QStringLiteral(", ")), QString::fromLocal8Bit(std::strerror(memoryError)), advice);
}

} // namespace ZolvaInstaller::Core::Utils
