#pragma once

#include "datamodel/display/localized_resource.h"
#include "datamodel/language_map.h"

#include <QString>

namespace ZolvaInstaller::DataModel {

// The texts a prerequisite check shows, per language, under the message id
// the check looks them up by.
class PreRequisiteMessage {
public:
    void SetId(const QString& id) { this->id = id; }
    // Files the resource under its language unless that language is present;
    // the first resource of a language stays, silently.
    void PushBackLocalizedResource(const LocalizedResource& resource) { localizedResources.Insert(resource); }

    QString GetId() const { return id; }
    // The resource of the current language, else of the neutral language,
    // else a default resource.
    LocalizedResource GetCurrentLocalizedResource() const { return localizedResources.Current(); }
    // The resource filed under exactly `language`, else a default resource.
    LocalizedResource GetLocalizedResource(const QString& language) const { return localizedResources.Exact(language); }

private:
    QString id;
    LanguageMap<LocalizedResource> localizedResources;
};

} // namespace ZolvaInstaller::DataModel
