#pragma once

#include "datamodel/indexed_list.h"
#include "datamodel/manifest.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// A shortcut that several packages share, and the packages that own it.
class ShortcutReference {
public:
    // Id and path are stored as given.
    void SetId(const QString& id) { this->id = id; }
    void SetPath(const QString& path) { this->path = path; }
    // Refuses a second owner with the same id and an equal version (logged as
    // a warning).
    void PushBackPackage(const Manifest& package);
    // Removes every owner with this id whose version equals the given one.
    // Versions compare by value, as PushBackPackage does ("1.0" removes an
    // owner of version 1.0.0); a text that is no version is compared as text
    // with each owner's version text.
    void RemovePackage(const QString& id, const QString& version);

    QString GetId() const { return id; }
    QString GetPath() const { return path; }
    QList<Manifest> GetPackages() const { return packages.Items(); }

private:
    QString id;
    QString path;
    IndexedList<Manifest, ListKey::WithVersion<ListKey::Id>> packages;
};

} // namespace ZolvaInstaller::DataModel
