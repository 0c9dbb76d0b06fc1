#pragma once

#include "datamodel/display/localized_resource.h"
#include "datamodel/display/media_resource.h"
#include "datamodel/language_map.h"

#include <QList>
#include <QMap>
#include <QMetaType>

namespace ZolvaInstaller::DataModel {

// What a manifest shows the user: one localized resource per language and a
// list of icons.
class Display {
public:
    // Files a copy under the resource's language unless that language is
    // present; the first resource of a language stays, silently.
    void PushBackLocalizedResource(const LocalizedResource& resource) { localizedResources.Insert(resource); }
    // Appends; duplicates are kept in order.
    void PushBackIcon(const MediaResource& icon) { icons.append(icon); }

    // The first icon, or a default media resource.
    MediaResource GetIcon() const { return icons.isEmpty() ? MediaResource() : icons.first(); }
    QList<MediaResource> GetIcons() const { return icons; }
    // The resource of the current language, else of the neutral language,
    // else a default (neutral, empty) resource.
    LocalizedResource GetCurrentLocalizedResource() const { return localizedResources.Current(); }
    // The resource filed under exactly `language`, else a default resource.
    LocalizedResource GetLocalizedResource(const QString& language) const { return localizedResources.Exact(language); }
    const QMap<QString, LocalizedResource>& GetAllLocalizedResources() const { return localizedResources.All(); }

private:
    LanguageMap<LocalizedResource> localizedResources;
    QList<MediaResource> icons;
};

} // namespace ZolvaInstaller::DataModel

Q_DECLARE_METATYPE(ZolvaInstaller::DataModel::Display)
