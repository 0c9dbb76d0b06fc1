#pragma once

#include "core/json/json_value_template.h"

namespace ZolvaInstaller::Core::Json {

// A handle of a JSON array (see JsonValueTemplate for ownership). A range
// loop over it yields views of the elements.
class JsonArray : public JsonValueTemplate<JsonArrayType> {
public:
    using JsonValueTemplate::JsonValueTemplate;

    JsonValueIterator Begin() const { return ValueBegin(); }
    JsonValueIterator End() const { return ValueEnd(); }
    JsonValueIterator begin() const { return ValueBegin(); }
    JsonValueIterator end() const { return ValueEnd(); }
};

} // namespace ZolvaInstaller::Core::Json
