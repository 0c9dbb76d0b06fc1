#include "core/platform/bundle_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <unistd.h>
#include <vector>

namespace ZolvaInstaller::Core::Platform {

namespace {

QString LinkTarget(const char* link)
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = readlink(link, buffer.data(), buffer.size());
        if (length < 0) {
            return QString();
        }
        if (size_t(length) < buffer.size()) {
            return QFile::decodeName(QByteArray(buffer.data(), length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

// A file without a name in any folder: a private copy made with O_TMPFILE
// ("<folder>/#<inode> (deleted)") or a memory file ("/memfd:<name> (deleted)").
bool IsUnnamedFile(const QString& target)
{
    return target.endsWith(QLatin1String(" (deleted)")) &&
           (target.startsWith(QLatin1String("/memfd:")) || QFileInfo(target).fileName().startsWith(u'#'));
}

// The first argument the program was started with.
QString StartedAs()
{
    QFile commandLine(QStringLiteral("/proc/self/cmdline"));
    if (!commandLine.open(QIODevice::ReadOnly)) {
        return QString();
    }
    const QByteArray text = commandLine.read(PATH_MAX + 1);
    const qsizetype end = text.indexOf('\0');
    return end > 0 ? QFile::decodeName(text.first(end)) : QString();
}

} // namespace

QString RunningExecutablePath()
{
    const QString target = LinkTarget("/proc/self/exe");
    if (!IsUnnamedFile(target)) {
        return target;
    }
    // A checked copy of a program runs from a file without a name, and the
    // starter gives it the checked program's path as its first argument:
    // that program's bundle is the copy's. Whoever starts a program chooses
    // what runs anyway, so the argument gives nobody more than that.
    const QString startedAs = StartedAs();
    return QDir::isAbsolutePath(startedAs) ? QDir::cleanPath(startedAs) : target;
}

QString BundlePathOfExecutable(const QString& executablePath)
{
    if (executablePath.isEmpty()) {
        return QString();
    }
    const QString folder = QFileInfo(executablePath).absolutePath();
    const QDir macOs(folder);
    if (macOs.dirName() == "MacOS") {
        const QString contents = QFileInfo(folder).absolutePath();
        if (QDir(contents).dirName() == "Contents") {
            const QString bundle = QFileInfo(contents).absolutePath();
            if (bundle.endsWith(".app")) {
                return bundle;
            }
        }
    }
    return folder;
}

QString MainBundlePath()
{
    return BundlePathOfExecutable(RunningExecutablePath());
}

}  // namespace ZolvaInstaller::Core::Platform
