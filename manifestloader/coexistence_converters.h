#pragma once

#include "manifestloader/manifest_converters.h"

namespace ZolvaInstaller {

namespace DataModel {
class Coexistence;
class Upgrade;
} // namespace DataModel

// How a unified package lives beside installed software: side by side or
// not, and the rules for what it upgrades.
class CoexistenceConverters : public virtual ManifestConverters {
public:
    // No key required: `sxsMode` (default false) and the `upgrades` rules,
    // kept in document order.
    static DataModel::Coexistence JsonObjectToCoexistence(const Core::Json::JsonObject& json);
    // `action` required ("optional-remove" or "remove", any letter case);
    // read after `id`, `language` and `version`. A rule that names neither a
    // version nor an id nor a language matches no version; one that names an
    // id or a language but no version matches any.
    static DataModel::Upgrade JsonObjectToUpgrade(const Core::Json::JsonObject& json);
};

} // namespace ZolvaInstaller
