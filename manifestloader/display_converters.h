#pragma once

#include "manifestloader/manifest_converters.h"

namespace ZolvaInstaller {

namespace DataModel {
class Display;
class LinkResource;
class LocalizedResource;
class MediaResource;
} // namespace DataModel

// What manifests show the user: icons, and per language the titles,
// descriptions, licence, splash screen and links.
class DisplayConverters : public virtual ManifestConverters {
public:
    // `icon` then `icons` (all kept, in that order) and `localized`, of which
    // the first resource of each language stays.
    static DataModel::Display JsonObjectToDisplay(const Core::Json::JsonObject& json);
    // `language` and `title` required; the language is normalised.
    static DataModel::LocalizedResource JsonObjectToLocalizedResource(const Core::Json::JsonObject& json);
    // No key required; a MIME type must be known to the system's MIME
    // database and is stored in lower case.
    static DataModel::MediaResource JsonObjectToMediaResource(const Core::Json::JsonObject& json);
    // `title` and `url` required.
    static DataModel::LinkResource JsonObjectToLinkResource(const Core::Json::JsonObject& json);
};

} // namespace ZolvaInstaller
