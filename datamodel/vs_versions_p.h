#pragma once

#include "core/version.h"
#include "datamodel/vs_version_list.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// Parses `text` and appends it to `versions` unless an equal version is
// there; a repeat is logged with `warning` ("%1" the action's id, "%2" the
// text as given).
void PushBackVSVersion(VSVersionList& versions, const QString& text, const QString& actionId,
                       const QString& warning);

} // namespace ZolvaInstaller::DataModel
