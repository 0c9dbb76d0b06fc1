#pragma once

#include "core/version.h"

#include <QString>

#include <tuple>
#include <utility>

namespace ZolvaInstaller::InstallClient {

// The id, version and language of a product or component, as the facade
// keys its pools, selection requests and update maps. In messages it is
// written as an object id: "%1,v=%2", then ",l=" and the language unless
// that is empty.
using Index = std::tuple<QString, Core::Version, QString>;

// The object id of the index, as manifests write it.
QString ObjectIdOf(const Index& index);

// The key under which pools file their objects: id, version and language.
struct ObjectIndex {
    ObjectIndex() = default;
    ObjectIndex(QString id, Core::Version version, QString language)
        : id(std::move(id)), version(std::move(version)), language(std::move(language))
    {
    }
    // The same key in the facade's form, so objects that report an Index
    // can be pooled too.
    ObjectIndex(const Index& index) : id(std::get<0>(index)), version(std::get<1>(index)), language(std::get<2>(index))
    {
    }

    QString id;
    Core::Version version;
    QString language;

    friend bool operator==(const ObjectIndex& a, const ObjectIndex& b)
    {
        return a.id == b.id && a.version == b.version && a.language == b.language;
    }
};

} // namespace ZolvaInstaller::InstallClient
