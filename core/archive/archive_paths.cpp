#include "core/archive/archive_paths_p.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <filesystem>
#include <system_error>

namespace ZolvaInstaller::Core::Archive {

namespace {

namespace fs = std::filesystem;

fs::path NativePath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

QString FromNative(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

}  // namespace

std::optional<QString> RelativeInside(const QString& name)
{
    if (name.isEmpty() || name.startsWith('/')) {
        return std::nullopt;
    }
    QStringList kept;
    for (const QString& part : name.split('/', Qt::SkipEmptyParts)) {
        if (part == "..") {
            return std::nullopt;
        }
        if (part != ".") {
            kept.append(part);
        }
    }
    return kept.join('/');
}

QString Under(const QString& folder, const QString& relative)
{
    if (relative.isEmpty()) {
        return folder;
    }
    return folder.endsWith('/') ? folder + relative : folder + '/' + relative;
}

QString WithoutLinksAbove(const QString& path, QHash<QString, QString>* resolvedFolders)
{
    const fs::path absolute = NativePath(QFileInfo(path).absoluteFilePath()).lexically_normal();
    fs::path last = absolute.filename();
    fs::path folder = absolute.parent_path();
    if (last.empty()) {  // a trailing separator
        last = folder.filename();
        folder = folder.parent_path();
    }
    if (last.empty()) {
        return FromNative(absolute);  // the root
    }
    const QString folderText = FromNative(folder);
    if (resolvedFolders) {
        const auto known = resolvedFolders->constFind(folderText);
        if (known != resolvedFolders->cend()) {
            return known->isEmpty() ? path : FromNative(NativePath(*known) / last);
        }
    }
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(folder, error);
    if (resolvedFolders) {
        resolvedFolders->insert(folderText, error ? QString() : FromNative(resolved));
    }
    return error ? path : FromNative(resolved / last);
}

QString CanonicalFolder(const QString& folder)
{
    std::error_code error;
    const fs::path resolved = fs::canonical(NativePath(folder), error);
    return error ? folder : FromNative(resolved);
}

bool PathEntryExists(const QString& path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(NativePath(path), error);
    return !error && fs::exists(status);
}

}  // namespace ZolvaInstaller::Core::Archive
