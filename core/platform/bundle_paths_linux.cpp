#include "core/platform/bundle_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <unistd.h>
#include <vector>

namespace ZolvaInstaller::Core::Platform {

QString RunningExecutablePath()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return QString();
        }
        if (size_t(length) < buffer.size()) {
            return QFile::decodeName(QByteArray(buffer.data(), length));
        }
        buffer.resize(buffer.size() * 2);
    }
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
