#pragma once

#include "core/json/json_types.h"

#include <QString>

#include <memory>

namespace ZolvaInstaller::Core::Json {

class JsonValueBase;

// The members of one object found by name in constant time, for a reader
// that looks up many keys of one large object (a walk over the members per
// key would make reading it quadratic). It finds exactly what
// JsonValueBase::At finds: the first member whose name is the key's UTF-8
// form up to its first NUL character. Valid while the object lives and is
// not changed.
class JsonMemberIndex {
public:
    // Throws LogicErrorException "JSON value '%1' is not object" (the view's
    // name) for a value that is not an object.
    explicit JsonMemberIndex(const JsonValueBase& object);
    ~JsonMemberIndex();
    JsonMemberIndex(const JsonMemberIndex&) = delete;
    JsonMemberIndex& operator=(const JsonMemberIndex&) = delete;

    // The indexed object.
    const JsonRapidValue* Object() const { return object; }
    // The value of the first member named `key`; null when there is none.
    JsonRapidValue* Find(const QString& key) const;

private:
    struct Table;
    const JsonRapidValue* object;
    std::unique_ptr<Table> table;
};

} // namespace ZolvaInstaller::Core::Json
