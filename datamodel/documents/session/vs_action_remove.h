#pragma once

#include "datamodel/vs_version_list.h"

#include "core/version.h"
#include "datamodel/documents/session/action_remove.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// A Visual Studio extension to remove when the session completes, with the
// Visual Studio versions it targets.
class VSActionRemove : public ActionRemove {
public:
    ~VSActionRemove() override = default;

    // Parses a version and appends it unless an equal one is listed (logged
    // as a warning then); the parser's Core::LogicErrorException propagates.
    void PushBackVSVersion(const QString& version);
    QList<Core::Version> GetVSVersions() const { return vsVersions.Items(); }

private:
    VSVersionList vsVersions;
};

} // namespace ZolvaInstaller::DataModel
