#pragma once

#include "installclient/engine/object_index.h"
#include "installclient/package/component_base_info.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::InstallClient {

// A product as the console names it to the user: its display name and
// version when `known` (the products of the loaded packages and the
// installed ones) holds one of that id, version and language; otherwise the
// id and the version as they were asked for, with the language when one was
// given. Never the object id ("id,v=...").
QString ProductText(const QList<ComponentBaseInfo>& known, const QString& id, const QString& version,
                    const QString& language);

// Whether the product's index is the one asked for; an empty version or
// language asks for any.
bool IsAskedFor(const Index& index, const QString& id, const QString& version, const QString& language);

} // namespace ZolvaInstaller::InstallClient
