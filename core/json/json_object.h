#pragma once

#include "core/json/json_value_template.h"

namespace ZolvaInstaller::Core::Json {

// A handle of a JSON object (see JsonValueTemplate for ownership).
class JsonObject : public JsonValueTemplate<JsonObjectType> {
public:
    using JsonValueTemplate::JsonValueTemplate;

    JsonMemberIterator Begin() const { return MemberBegin(); }
    JsonMemberIterator End() const { return MemberEnd(); }
};

} // namespace ZolvaInstaller::Core::Json
