#pragma once

#include "core/version.h"

#include <QString>

namespace ZolvaInstaller::InstallClient {

// The key under which pools file their objects: id, version and language.
struct ObjectIndex {
    QString id;
    Core::Version version;
    QString language;

    friend bool operator==(const ObjectIndex& a, const ObjectIndex& b)
    {
        return a.id == b.id && a.version == b.version && a.language == b.language;
    }
};

} // namespace ZolvaInstaller::InstallClient
