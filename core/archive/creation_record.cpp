#include "core/archive/creation_record_p.h"

#include "core/archive/archive_paths_p.h"

namespace ZolvaInstaller::Core::Archive {

namespace {

QString ParentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0) {
        return QString();  // the root or a bare name: nothing above to create
    }
    return path.left(slash);
}

}  // namespace

void CreationRecord::Expect(const QString& path)
{
    pending.clear();
    QString parent = ParentOf(path);
    if (createdSet.contains(parent)) {
        if (!createdSet.contains(path)) {
            pending.append(path);
        }
        return;
    }
    if (PathEntryExists(path)) {
        return;
    }
    pending.append(path);
    while (!parent.isEmpty() && !createdSet.contains(parent) && !foldersThatExisted.contains(parent)) {
        if (PathEntryExists(parent)) {
            foldersThatExisted.insert(parent);
            break;
        }
        pending.append(parent);
        parent = ParentOf(parent);
    }
}

void CreationRecord::Settle(bool written)
{
    // The farthest missing folder was created first.
    for (auto it = pending.crbegin(); it != pending.crend(); ++it) {
        const bool exists = written || (PathEntryExists(*it) && CanonicalFolder(ParentOf(*it)) == ParentOf(*it));
        if (exists && !createdSet.contains(*it)) {
            created.append(*it);
            createdSet.insert(*it);
        }
    }
    pending.clear();
}

}  // namespace ZolvaInstaller::Core::Archive
