/*
 * Does the folder work of a run through handles that are opened once and kept, so a folder renamed
 * or swapped meanwhile does not redirect the work. The constructor stores the installation folder
 * in `held`; HolderOf turns a path into a relative key, and Held opens the levels below on demand,
 * each from its parent's handle. Moves, links and removals then act on a single name inside such a
 * handle. FirstChange compares the handles with what the paths lead to now, and RemoveCopies and
 * RemoveMadeFolders clean up with the folders already held.
 */
#include "stowkeeper/installunits/copy_folders_p.h"

#include "core/core_exception.h"
#include "core/io/io_exception.h"
#include "core/log/log.h"
#include "stowkeeper/installunits/unit_paths_p.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::InstallUnits {

namespace {

using Core::Log;

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What stands at the path now, as a change is told.
QString WhatIsThere(const QString& path)
{
    struct stat status;
    // lstat does not follow a link in the last segment, so a link put in a folder's place is told
    // as a link, not as what it points to.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return QStringLiteral("it is gone");
    }
    if (S_ISLNK(status.st_mode)) {
        return QStringLiteral("a link is there now");
    }
    return S_ISDIR(status.st_mode) ? QStringLiteral("another folder is there now")
                                   : QStringLiteral("something else than a folder is there now");
}

// Compares the folders themselves, not their paths. When either cannot be read the answer is
// false, so FirstChange takes an unreadable folder for a changed one.
bool IsSameFolder(const Core::IO::FolderHandle& one, const Core::IO::FolderHandle& other)
{
    const std::optional<Core::IO::FolderEntry> first = one.Self();
    const std::optional<Core::IO::FolderEntry> second = other.Self();
    return first && second && first->IsSameAs(*second);
}

// Decides by kind and owner: a regular file or link that belongs to the effective user counts,
// while a folder or a missing entry does not.
bool IsOwnCopy(const std::optional<Core::IO::FolderEntry>& entry)
{
    return entry && (entry->IsRegular() || entry->IsLink()) && entry->owner == ::geteuid();
}

// Removes the folder `name` in `folder` with all it holds; links are
// removed, never followed. False (errno set) when anything stays.
bool RemoveTree(const Core::IO::FolderHandle& folder, const Core::IO::FolderEntry& entry)
{
    const Core::IO::FolderHandle inside = folder.Child(entry);
    const std::optional<QList<Core::IO::FolderEntry>> entries = inside.List();
    if (!entries) {
        return false;
    }
    // A folder must be empty before it can be removed, so the children go first. The first one
    // that stays ends the work; those already deleted are not put back.
    for (const Core::IO::FolderEntry& child : *entries) {
        if (!(child.IsFolder() ? RemoveTree(inside, child) : inside.Remove(child.name))) {
            return false;
        }
    }
    return folder.RemoveFolder(entry.name);
}

} // namespace

CopyFolders::CopyFolders(const QString& installationFolder, const QString& operation)
    : installationPath(CleanAbsolutePath(installationFolder)), operation(operation)
{
    // A repair makes the folder again when it is gone.
    Core::IO::FolderHandle opened = Core::IO::FolderHandle::OpenAsNamedOrCreate(installationPath, 0777);
    if (!opened.IsOpen()) {
        throw Core::IO::IOException(
            QString("Cannot open the installation folder '%1': %2").arg(installationPath, SystemError(errno)));
    }
    // The empty key stands for the installation folder itself. Held's recursion ends at it, and
    // the at(QString()) lookups rely on it being there.
    held.emplace(QString(), std::move(opened));
}

// Gives the key in `held` of the folder that contains `path`. With /opt/app as installation
// folder, /opt/app/bin/x gives "bin", /opt/app/x gives an empty string and /usr/x gives "..".
QString CopyFolders::RelativeFolderOf(const QString& path) const
{
    const QString parent = ParentOf(path);
    if (parent == installationPath) {
        return QString();
    }
    // Asked for each entry of an extraction: the clean path's own text.
    const qsizetype prefix = installationPath == "/" ? 1 : installationPath.size() + 1;
    // The slash test keeps a mere common beginning out: /opt/application starts with /opt/app, but
    // has an 'l' where the slash must be.
    if (parent.size() > prefix && parent.startsWith(installationPath) &&
        (installationPath == "/" || parent.at(prefix - 1) == '/')) {
        return parent.mid(prefix);
    }
    return IsBelow(installationPath, parent) ? QDir(installationPath).relativeFilePath(parent) : QString("..");
}

// Returns the handle for a relative folder and opens the way to it first: "lib/qt" asks for "lib",
// which asks for the empty key. The result may be a handle that is not open, with errno set.
const Core::IO::FolderHandle& CopyFolders::Held(const QString& relative)
{
    const auto known = held.find(relative);
    if (known != held.end()) {
        return known->second;
    }
    const qsizetype slash = relative.lastIndexOf('/');
    const Core::IO::FolderHandle& parent = Held(slash < 0 ? QString() : relative.left(slash));
    Core::IO::FolderHandle child = parent.MakeChild(QFile::encodeName(relative.mid(slash + 1)), 0777);
    if (!child.IsOpen()) {
        // Asked for again later: a repair may put the folder in place first.
        const int error = errno;
        // The failed handle stays out of `held`, so the next request tries again. There is one
        // slot for failed handles, and a later failure overwrites what an earlier returned
        // reference shows. errno is put back because the steps between may change it.
        barred.insert(relative);
        barredHandle = std::move(child);
        errno = error;
        return barredHandle;
    }
    barred.remove(relative);
    return held.emplace(relative, std::move(child)).first->second;
}

const Core::IO::FolderHandle& CopyFolders::HolderOf(const QString& path)
{
    const QString relative = RelativeFolderOf(path);
    if (relative == "..") {
        // Never reached: every copy lies in the installation folder.
        static const Core::IO::FolderHandle outside;
        errno = EXDEV;
        return outside;
    }
    return Held(relative);
}

// Returns the first difference found, or an empty Change when there is none. The top folder is
// opened anew by its name; all others are looked up below the held top.
CopyFolders::Change CopyFolders::FirstChange() const
{
    // A folder sorts before the folders below it.
    const Core::IO::FolderHandle& top = held.at(QString());
    const Core::IO::FolderHandle named = Core::IO::FolderHandle::OpenAsNamed(installationPath);
    if (!IsSameFolder(top, named)) {
        return {installationPath, named.IsOpen() ? QStringLiteral("it leads to another folder now")
                                                 : WhatIsThere(installationPath)};
    }
    for (const auto& [relative, folder] : held) {
        if (relative.isEmpty()) {
            continue;
        }
        const QString path = QDir(installationPath).filePath(relative);
        // Because of the sort order the outermost changed folder is told: when "lib" was swapped,
        // the answer names "lib", not "lib/qt".
        if (!IsSameFolder(folder, top.Below(relative))) {
            return {path, WhatIsThere(path)};
        }
    }
    // A way that was barred when it was needed and still is.
    QList<QString> stillBarred;
    for (const QString& relative : barred) {
        if (!top.Below(relative).IsOpen()) {
            stillBarred.append(relative);
        }
    }
    if (!stillBarred.isEmpty()) {
        std::sort(stillBarred.begin(), stillBarred.end());
        // The outermost folder on the way that is not a folder.
        QString path = installationPath;
        // For a barred "lib/qt" with a file at "lib", the walk stops at "lib" and names that.
        for (const QString& segment : stillBarred.first().split('/')) {
            path += '/' + segment;
            if (!IsFolder(path)) {
                break;
            }
        }
        return {path, WhatIsThere(path)};
    }
    return {};
}

// Logs at once but only returns the exception; throwing it is left to the caller.
Core::IO::IOException CopyFolders::ChangedError(const Change& change) const
{
    const QString reason = QString("The folder '%1' was changed while %2 ran: %3; nothing more is done.")
                               .arg(change.folder, operation, change.now);
    Log::LogError(reason);
    return Core::IO::IOException(reason);
}

Core::IO::IOException CopyFolders::ReplacedCopyError(const QString& path) const
{
    const QString reason =
        QString("'%1' was changed while %2 ran: it is not the copy the run wrote; nothing more is done.")
            .arg(path, operation);
    Log::LogError(reason);
    return Core::IO::IOException(reason);
}

bool CopyFolders::HoldsOwnCopy(const QString& path)
{
    return IsOwnCopy(HolderOf(path).Entry(Core::IO::LastSegmentOf(path)));
}

// Cleans up after a failure, so a copy that cannot be removed is logged and the next path is
// tried.
void CopyFolders::RemoveCopies(const QList<QString>& paths)
{
    const Core::IO::FolderHandle& top = held.at(QString());
    for (const QString& path : paths) {
        const QString relative = RelativeFolderOf(path);
        if (relative == "..") {
            continue;
        }
        const QByteArray name = Core::IO::LastSegmentOf(path);
        // Looked up without HolderOf, which would open folders that the run never used.
        const auto known = held.find(relative);
        const Core::IO::FolderHandle now = top.Below(relative);
        const Core::IO::FolderHandle* const heldFolder = known != held.end() ? &known->second : nullptr;
        // If the folder was moved and another took its place, a copy can lie in either one, so
        // both are searched. When both are the same folder, the second look no longer finds the
        // removed entry.
        for (const Core::IO::FolderHandle* folder : {heldFolder, &now}) {
            if (folder != nullptr && IsOwnCopy(folder->Entry(name))) {
                if (folder->Remove(name)) {
                    Log::LogInfo(QString("'%1', a copy this run made, is removed.").arg(folder->PathOf(name)));
                } else {
                    Log::LogWarning(
                        QString("Cannot remove '%1': %2").arg(folder->PathOf(name), SystemError(errno)));
                }
            }
        }
    }
}

void CopyFolders::RemoveMadeFolders(const QList<QString>& paths)
{
    QList<QString> made;
    for (const QString& path : paths) {
        if (IsBelow(installationPath, path)) {
            const QString relative = path.mid(installationPath == "/" ? 1 : installationPath.size() + 1);
            if (held.count(relative) != 0) {
                made.append(relative);
            }
        }
    }
    // A folder's path is longer than its parent's, so "lib/qt" goes before "lib", which can then
    // be empty in its turn.
    std::sort(made.begin(), made.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& relative : std::as_const(made)) {
        const Core::IO::FolderHandle& folder = held.at(relative);
        const std::optional<QList<Core::IO::FolderEntry>> inside = folder.List();
        const std::optional<Core::IO::FolderEntry> self = folder.Self();
        // A folder that still holds something, or cannot be read, stays.
        if (!inside || !inside->isEmpty() || !self) {
            continue;
        }
        const qsizetype slash = relative.lastIndexOf('/');
        // The parent is in `held` whenever the child is, since Held opens a child through it.
        const Core::IO::FolderHandle& parent = held.at(slash < 0 ? QString() : relative.left(slash));
        const std::optional<QList<Core::IO::FolderEntry>> siblings = parent.List();
        std::optional<Core::IO::FolderEntry> now;
        for (const Core::IO::FolderEntry& entry : siblings.value_or(QList<Core::IO::FolderEntry>())) {
            // Matched by identity, so a folder renamed from "lib" to "lib2" within the same parent
            // is still found, and is removed under its present name.
            if (entry.IsFolder() && entry.IsSameAs(*self)) {
                now = entry;
                break;
            }
        }
        if (!now) {
            Log::LogWarning(QString("The folder this run made at '%1' was moved out of its folder; it stays.")
                                .arg(QDir(installationPath).filePath(relative)));
        } else if (parent.RemoveFolder(now->name)) {
            Log::LogInfo(QString("'%1', a folder this run made, is removed.").arg(parent.PathOf(now->name)));
        }
    }
}

void CopyFolders::RemoveNonFolder(const QString& path)
{
    const Core::IO::FolderHandle& folder = HolderOf(path);
    const QByteArray name = Core::IO::LastSegmentOf(path);
    const std::optional<Core::IO::FolderEntry> entry = folder.Entry(name);
    // Unlike in RemoveCopies the owner does not matter here.
    if (entry && !entry->IsFolder()) {
        folder.Remove(name);
    }
}

void CopyFolders::MakeFolder(const QString& path)
{
    const Core::IO::FolderHandle& folder = HolderOf(path);
    // The new handle is dropped at once; the folder enters `held` when something inside it is
    // first asked for.
    if (!folder.MakeChild(Core::IO::LastSegmentOf(path), 0777).IsOpen()) {
        throw Core::IO::IOException(QString("Cannot create the folder '%1': %2").arg(path, SystemError(errno)));
    }
}

// A rename cannot put a file over a folder, so the folder has to go before MoveIntoPlace. Does
// nothing when the path is free or holds something else.
void CopyFolders::RemoveFolderInTheWay(const QString& path)
{
    const Core::IO::FolderHandle& folder = HolderOf(path);
    const QByteArray name = Core::IO::LastSegmentOf(path);
    const std::optional<Core::IO::FolderEntry> entry = folder.Entry(name);
    if (!entry || !entry->IsFolder()) {
        return;
    }
    Log::LogInfo(QString("The folder '%1' stands where a file belongs; it is removed.").arg(path));
    if (!RemoveTree(folder, *entry)) {
        throw Core::IO::IOException(QString("Cannot remove the folder '%1': %2").arg(path, SystemError(errno)));
    }
}

// Only the last segment of `target` is used, so both paths must lie in the same folder, as
// bin/x.tmp and bin/x do.
void CopyFolders::MoveIntoPlace(const QString& temporary, const QString& target)
{
    const Core::IO::FolderHandle& folder = HolderOf(temporary);
    const QByteArray name = Core::IO::LastSegmentOf(temporary);
    if (!folder.Rename(name, folder, Core::IO::LastSegmentOf(target))) {
        // Saved first, because RemoveCopies makes system calls that may overwrite errno before the
        // message is built.
        const int error = errno;
        RemoveCopies({temporary});
        throw Core::IO::IOException(QString("Cannot put '%1' in place: %2").arg(target, SystemError(error)));
    }
}

// The name `link` must be free, since linkat does not replace an existing entry. With flags 0 a
// source that is a symbolic link is itself linked, not its target.
void CopyFolders::HardLink(const QString& source, const QString& link)
{
    const Core::IO::FolderHandle& from = HolderOf(source);
    const Core::IO::FolderHandle& to = HolderOf(link);
    if (!from.IsOpen() || !to.IsOpen() ||
        ::linkat(from.Descriptor(), Core::IO::LastSegmentOf(source).constData(), to.Descriptor(),
                 Core::IO::LastSegmentOf(link).constData(), 0) != 0) {
        throw Core::IO::IOException(QString("Cannot link '%1' to '%2': %3").arg(link, source, SystemError(errno)));
    }
}

} // namespace ZolvaInstaller::InstallUnits
