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
// is not string" (the failure's member path names the member). An absent key
// adds nothing.
template <class Add> void ForEachMemberOf(const QString& key, const Core::Json::JsonObject& json, Add&& add)
{
    ManifestFieldBinding::ReadIfPresent(key, json, [&](const Core::Json::JsonValueBase& value) {
        const Core::Json::JsonObject members = value.GetJsonObject();
        for (auto member = members.Begin(); member != members.End(); ++member) {
            const Core::Json::JsonValueBase memberValue = (*member).Value();
            ManifestFieldBinding::Within((*member).Name(), memberValue.GetValuePointer(),
                                         [&] { add((*member).Name(), memberValue); });
        }
    });
}

// For the lists of whole documents (`packages`, `includes`, `files`): when
// `json` has the key, its value must be an array ("JSON value '<key>' is not
// array" otherwise) and `add` is called with each element in order. The
// elements carry no name, so reading one as an object that is none throws
// "JSON value '' is not object" (the failure's member path names the
// element).
template <class Add> void ForEachElementOfArray(const QString& key, const Core::Json::JsonObject& json, Add&& add)
{
    ManifestFieldBinding::ReadIfPresent(key, json, [&](const Core::Json::JsonValueBase& value) {
        qsizetype index = 0;
        for (const Core::Json::JsonValueBase& element : value.GetJsonArray()) {
            ManifestFieldBinding::WithinElement(index++, element.GetValuePointer(), [&] { add(element); });
        }
    });
}

} // namespace ZolvaInstaller
