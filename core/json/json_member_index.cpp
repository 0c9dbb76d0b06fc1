/*
 * Builds a hash table from member names to their values in one pass over an object, then answers
 * look-ups from it. The table's keys point into the tree's own name bytes, so the object must
 * neither change nor go while the index is used.
 */
#include "core/json/json_member_index.h"

#include "core/core_exception.h"
#include "core/json/json_key_bytes_p.h"
#include "core/json/json_value_base.h"

#include <rapidjson/document.h>

#include <string_view>
#include <unordered_map>

namespace ZolvaInstaller::Core::Json {

struct JsonMemberIndex::Table {
    std::unordered_map<std::string_view, JsonRapidValue*> first;
};

JsonMemberIndex::JsonMemberIndex(const JsonValueBase& view)
    : object(view.GetValuePointer()), table(std::make_unique<Table>())
{
    if (!view.IsObject()) {
        throw LogicErrorException(QString("JSON value '%1' is not object").arg(view.GetName()));
    }
    JsonRapidValue& members = *view.GetValuePointer();
    table->first.reserve(members.MemberCount());
    // Keeping the first of two equal names gives the same answer as the linear search in
    // JsonValueBase.
    for (auto member = members.MemberBegin(); member != members.MemberEnd(); ++member) {
        // Later members of a name repeated in the object are never found.
        table->first.try_emplace(std::string_view(member->name.GetString(), member->name.GetStringLength()),
                                 &member->value);
    }
}

JsonMemberIndex::~JsonMemberIndex() = default;

JsonRapidValue* JsonMemberIndex::Find(const QString& key) const
{
    // Text() points into this object, so it must stay alive during the look-up.
    const KeyBytes bytes(key);
    const auto found = table->first.find(bytes.Text());
    return found == table->first.end() ? nullptr : found->second;
}

} // namespace ZolvaInstaller::Core::Json
