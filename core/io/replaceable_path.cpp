/*
 * Judges whether other users could swap a path from the owner and mode bits of each entry, from
 * the root down. The three public functions differ in where the walk ends and in whether the last
 * folder may rely on its sticky bit. They share ReasonAlongPathAndTarget, which walks the path as
 * given and then, if links lead elsewhere, the resolved one. The first problem met is returned as
 * text.
 */
#include "core/io/replaceable_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace ZolvaInstaller::Core::IO {

namespace {

// "/", "/a", "/a/b", ... up to the cleaned absolute path itself.
QStringList EntriesFromRoot(const QString& absolutePath)
{
    // Skipping empty parts drops the root, so it is put in by hand; for "/" it is the only entry.
    QStringList entries{"/"};
    QString prefix;
    for (const QString& part : absolutePath.split('/', Qt::SkipEmptyParts)) {
        prefix += "/" + part;
        entries.append(prefix);
    }
    return entries;
}

bool IsTrustedOwner(uid_t owner, uid_t trustedUser)
{
    return owner == trustedUser || owner == 0;
}

QString ReasonAlong(const QString& absolutePath, uid_t trustedUser, bool forNewEntries)
{
    const QStringList entries = EntriesFromRoot(absolutePath);
    // The states are gathered first because the sticky-bit check needs the owner of the entry
    // below, states[i + 1].
    QList<struct stat> states;
    for (const QString& entry : entries) {
        struct stat state {};
        if (lstat(QFile::encodeName(entry).constData(), &state) != 0) {
            return QString("'%1' cannot be examined: %2").arg(entry, QString::fromLocal8Bit(std::strerror(errno)));
        }
        states.append(state);
    }
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const struct stat& state = states[i];
        if (!IsTrustedOwner(state.st_uid, trustedUser)) {
            return QString("'%1' is owned by user %2").arg(entries[i]).arg(state.st_uid);
        }
        // A folder of mode 0755 passes here at once; 0775 or 1777 goes on to the sticky-bit check.
        if (S_ISLNK(state.st_mode) || (state.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
            continue;
        }
        // The last entry has no states[i + 1]; testing for it keeps the index in range.
        const bool last = i + 1 == entries.size();
        // The entry below is trusted, or is one still to be made, which will
        // be the trusted user's.
        const bool stickyOverTrustedEntry =
            S_ISDIR(state.st_mode) && (state.st_mode & S_ISVTX) != 0 &&
            (last ? forNewEntries : IsTrustedOwner(states[i + 1].st_uid, trustedUser));
        if (!stickyOverTrustedEntry) {
            return QString("'%1' is writable by group or others").arg(entries[i]);
        }
    }
    return QString();
}

// ReasonPathIsReplaceable, and with `forNewEntries` the variant for a folder
// that entries are to be made in.
QString ReasonAlongPathAndTarget(const QString& path, uid_t trustedUser, bool forNewEntries)
{
    if (path.isEmpty()) {
        return QStringLiteral("the path is empty");
    }
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString reason = ReasonAlong(absolute, trustedUser, forNewEntries);
    if (!reason.isEmpty()) {
        return reason;
    }
    // canonicalFilePath resolves the links and is empty when the target does not exist, as with a
    // dangling link.
    const QString target = QFileInfo(absolute).canonicalFilePath();
    if (target.isEmpty()) {
        return QString("'%1' leads nowhere").arg(absolute);
    }
    return target == absolute ? QString() : ReasonAlong(target, trustedUser, forNewEntries);
}

} // namespace

QString ReasonPathIsReplaceable(const QString& path, uid_t trustedUser)
{
    return ReasonAlongPathAndTarget(path, trustedUser, false);
}

QString ReasonFolderForNewEntriesIsReplaceable(const QString& folder, uid_t trustedUser)
{
    return ReasonAlongPathAndTarget(folder, trustedUser, true);
}

QString ReasonFolderToFillIsReplaceable(const QString& folder, uid_t trustedUser)
{
    if (folder.isEmpty()) {
        return QStringLiteral("the path is empty");
    }
    QString nearest = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    struct stat state {};
    // With only "/srv" present, "/srv/a/b" climbs to "/srv". An error other than ENOENT stops the
    // climb, and the walk that follows meets and reports it.
    while (nearest != QLatin1String("/") && lstat(QFile::encodeName(nearest).constData(), &state) != 0 &&
           errno == ENOENT) {
        nearest = QFileInfo(nearest).path();
    }
    return ReasonAlongPathAndTarget(nearest, trustedUser, true);
}

} // namespace ZolvaInstaller::Core::IO
