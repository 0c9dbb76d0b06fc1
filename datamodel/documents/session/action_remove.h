#pragma once

#include "core/version_range.h"

#include <QString>

namespace ZolvaInstaller::DataModel {

// An IDE plug-in to remove when the session completes, with the versions to
// remove (any by default).
class ActionRemove {
public:
    ActionRemove();
    virtual ~ActionRemove() = default;

    // The id is stored as given.
    void SetId(const QString& id) { this->id = id; }
    // Throws the range parser's Core::LogicErrorException; the old range stays.
    void SetVersionRange(const QString& range);

    QString GetId() const { return id; }
    Core::VersionRange GetVersion() const { return versionRange; }

private:
    QString id;
    Core::VersionRange versionRange;
};

} // namespace ZolvaInstaller::DataModel
