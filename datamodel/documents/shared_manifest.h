#pragma once

#include "datamodel/documents/shortcut_reference.h"
#include "datamodel/indexed_list.h"
#include "datamodel/manifest.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// The shortcuts that several packages share. Its type is sharedmanifest
// from the start, through this class and through Manifest alike.
class SharedManifest : public Manifest {
public:
    SharedManifest() { SetType(ManifestType::sharedmanifest); }

    // Refuses a second shortcut with the same id and path (logged as a
    // warning).
    void PushBackShortcut(const ShortcutReference& shortcut);
    // Erases the shortcuts with this id and path that no package owns any
    // more; owned ones stay.
    void RemoveShortcut(const QString& id, const QString& path);

    QList<ShortcutReference> GetShortcuts() const { return shortcuts.Items(); }
    // The list itself, for changes in place at any time; the duplicate check
    // of PushBackShortcut always sees the list as it is.
    QList<ShortcutReference>& GetShortcutsByReference() { return shortcuts.Lend(); }

private:
    IndexedList<ShortcutReference, ListKey::Id> shortcuts;
};

} // namespace ZolvaInstaller::DataModel
