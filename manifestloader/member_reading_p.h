#pragma once

#include "core/json/json_object.h"
#include "manifestloader/manifest_field_binding.h"

#include <QString>

namespace ZolvaInstaller {

// For an object-valued key whose members are entries of a map (a property
// name and its value, a folder and its size): when `json` has the key, its
// value is read as an object ("JSON value '<key>' is not object" otherwise)
// and `add` is called with each member's name and value in document order.
// The member values carry no name, so their type errors read "JSON value ''
// is not string". An absent key adds nothing.
template <class Add> void ForEachMemberOf(const QString& key, const Core::Json::JsonObject& json, Add&& add)
{
    ManifestFieldBinding::ReadIfPresent(key, json, [&](const Core::Json::JsonValueBase& value) {
        const Core::Json::JsonObject members = value.GetJsonObject();
        for (auto member = members.Begin(); member != members.End(); ++member) {
            add((*member).Name(), (*member).Value());
        }
    });
}

// For the lists of whole documents that are read only when they are arrays
// (`packages`, `includes`, `files`): when `json` has the key and its value
// is an array, `add` is called with each element in order; a value of any
// other JSON type is ignored without a message. The elements carry no name,
// so reading one as an object that is none throws "JSON value '' is not
// object".
template <class Add> void ForEachElementOfArray(const QString& key, const Core::Json::JsonObject& json, Add&& add)
{
    ManifestFieldBinding::ReadIfPresent(key, json, [&](const Core::Json::JsonValueBase& value) {
        if (!value.IsArray()) {
            return;
        }
        for (const Core::Json::JsonValueBase& element : value.GetJsonArray()) {
            add(element);
        }
    });
}

} // namespace ZolvaInstaller
