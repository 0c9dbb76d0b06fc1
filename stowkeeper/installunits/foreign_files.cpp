#include "stowkeeper/installunits/foreign_files_p.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "stowkeeper/user_visible_strings.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include <cerrno>

#include <sys/stat.h>

namespace ZolvaInstaller::InstallUnits {

namespace {

// How many of the files are named in the message.
constexpr qsizetype namedFiles = 3;

// Something that is not a folder is at the path; a link is never followed.
bool NonFolderAt(const QString& path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISDIR(status.st_mode);
}

} // namespace

void RefuseForeignFiles(const QString& folder, const QList<QString>& targets, const QSet<QString>& owned)
{
    QStringList foreign;
    QSet<QString> seen;
    // Nothing is in a folder that is not there: each folder is looked at
    // once, and only the files of the folders there are.
    QHash<QString, bool> folderMissing;
    const auto inMissingFolder = [&folderMissing](const QString& target) {
        const qsizetype slash = target.lastIndexOf('/');
        if (slash <= 0) {
            return false;
        }
        const QString parent = target.left(slash);
        auto known = folderMissing.constFind(parent);
        if (known == folderMissing.cend()) {
            struct stat status;
            const bool missing = ::lstat(QFile::encodeName(parent).constData(), &status) != 0 && errno == ENOENT;
            known = folderMissing.insert(parent, missing);
        }
        return known.value();
    };
    for (const QString& target : targets) {
        if (!seen.contains(target) && !owned.contains(target) && !inMissingFolder(target) && NonFolderAt(target)) {
            foreign.append(target);
        }
        seen.insert(target);
    }
    if (foreign.isEmpty()) {
        return;
    }
    for (const QString& path : std::as_const(foreign)) {
        Core::Log::LogError(QString("'%1' is in the way: no registered package lists it.").arg(path));
    }
    QStringList named;
    for (const QString& path : foreign.mid(0, namedFiles)) {
        named.append(QString("'%1'").arg(path));
    }
    using Strings = Stowkeeper::UserVisibleStrings;
    throw Core::CoreException(Strings::Translate(Strings::StepErrorForeignFiles)
                                  .arg(folder, QString::number(foreign.size()), named.join(QStringLiteral(", "))));
}

} // namespace ZolvaInstaller::InstallUnits
