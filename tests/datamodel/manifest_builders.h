/*
 * Builds manifest headers and payloads in one call, so that a test spells out just the values it
 * is about. Shared puts what Header builds into a shared pointer, and the values go through the
 * ordinary setters, so a text that a setter refuses is refused here too.
 */
#pragma once

#include "datamodel/manifest.h"
#include "datamodel/manifest_reference.h"
#include "datamodel/payload/payload.h"

#include <memory>

namespace ZolvaInstaller::Testing {

// A header with the given parts (an empty language stays unset).
template <class T = DataModel::Manifest>
T Header(const QString& id, const QString& version, const QString& language = QString(),
         DataModel::ManifestType type = DataModel::ManifestType::component)
{
    T header;
    header.SetId(id);
    header.SetVersion(version);
    // Setting an empty language on a manifest stores the neutral "en-us", which would add
    // ",l=en-us" to its object id, so the setter must not be called at all.
    if (!language.isEmpty()) {
        header.SetLanguage(language);
    }
    header.SetType(type);
    return header;
}

template <class T = DataModel::ManifestReference>
std::shared_ptr<T> Shared(const QString& id, const QString& version, const QString& language = QString(),
                          DataModel::ManifestType type = DataModel::ManifestType::component)
{
    // T is passed on explicitly because Header on its own would build a Manifest.
    return std::make_shared<T>(Header<T>(id, version, language, type));
}

inline DataModel::Payload PayloadNamed(const QString& fileName, qint64 size = 0)
{
    DataModel::Payload payload;
    payload.SetFileName(fileName);
    payload.SetSize(size);
    return payload;
}

} // namespace ZolvaInstaller::Testing
