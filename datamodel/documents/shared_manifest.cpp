/*
 * Keeps the list of shared shortcuts, in which id and path together identify an entry. A shortcut
 * leaves the list only once its owners are gone, so ShortcutReference::RemovePackage has to come
 * before RemoveShortcut.
 */
#include "datamodel/documents/shared_manifest.h"

#include "core/log/log.h"

namespace ZolvaInstaller::DataModel {

void SharedManifest::PushBackShortcut(const ShortcutReference& shortcut)
{
    // The list is keyed by id, so this compares what the key leaves out: one id with two different
    // paths makes two entries.
    const auto samePath = [](const ShortcutReference& held, const ShortcutReference& added) {
        return held.GetPath() == added.GetPath();
    };
    if (!shortcuts.AppendUnique(shortcut, samePath)) {
        Core::Log::LogWarning(
            QStringLiteral("<SharedManifest::PushBackShortcut>. SharedManifest [%1] already has Shortcut [%2]")
                .arg(GetId(), shortcut.GetId()));
    }
}

void SharedManifest::RemoveShortcut(const QString& id, const QString& path)
{
    // The test for owners is part of the match, so a call made while a package still owns the
    // shortcut changes nothing and reports nothing.
    shortcuts.Edit().removeIf([&](const ShortcutReference& shortcut) {
        return shortcut.GetId() == id && shortcut.GetPath() == path && shortcut.GetPackages().isEmpty();
    });
}

} // namespace ZolvaInstaller::DataModel
