#include "core/archive/creation_record_p.h"

#include "core/archive/archive_paths_p.h"

#include <QFileInfo>

namespace ZolvaInstaller::Core::Archive {

void CreationRecord::Expect(const QString& path)
{
    pending.clear();
    QString current = path;
    while (!current.isEmpty() && !PathEntryExists(current)) {
        pending.append(current);
        const QString parent = QFileInfo(current).path();
        if (parent == current) {
            break;
        }
        current = parent;
    }
}

void CreationRecord::Settle(bool written)
{
    // The farthest missing folder was created first.
    for (auto it = pending.crbegin(); it != pending.crend(); ++it) {
        if (written || PathEntryExists(*it)) {
            created.append(*it);
        }
    }
    pending.clear();
}

}  // namespace ZolvaInstaller::Core::Archive
