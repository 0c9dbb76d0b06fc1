#pragma once

#include "manifestloader/manifest_converters.h"

namespace ZolvaInstaller {

namespace DataModel {
class LocalizedConfig;
} // namespace DataModel

// The texts of a shortcut in one language.
class LocalizedConfigConverters : public virtual ManifestConverters {
public:
    // "language", "directory", "title" (required, in this order) and
    // "description", all strings. The language is stored as the data model
    // normalises it ("en_US" becomes "en-us").
    static DataModel::LocalizedConfig JsonObjectToLocalizedConfig(const Core::Json::JsonObject& json);
};

} // namespace ZolvaInstaller
