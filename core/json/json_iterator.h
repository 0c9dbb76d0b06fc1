#pragma once

#include "core/json/json_types.h"

#include <QString>

#include <cstddef>
#include <iterator>

namespace ZolvaInstaller::Core::Json {

class JsonValueBase;

// Walks the elements of an array or the members of an object, one at a time.
// `Wrapper` turns the position into what the iterator yields.
template <class Wrapper, class Position> class JsonIterator {
public:
    using value_type = typename Wrapper::Result;
    using reference = value_type;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;

    JsonIterator() = default;
    JsonIterator(Position position, JsonPool* pool) : position(position), pool(pool) {}

    value_type operator*() const;
    JsonIterator& operator++();
    JsonIterator operator++(int)
    {
        JsonIterator before = *this;
        ++*this;
        return before;
    }
    friend bool operator==(const JsonIterator& a, const JsonIterator& b) { return a.position == b.position; }

    Position GetPosition() const { return position; }
    JsonPool* GetPool() const { return pool; }

private:
    Position position = nullptr;
    JsonPool* pool = nullptr;
};

// An element of an array, as a view without a name.
struct JsonValueWrapper {
    using Result = JsonValueBase;
    Result operator()(JsonRapidValue* value, JsonPool* pool) const;
};

// A member of an object: its name and a view of its value (without a name).
class MemberProxy {
public:
    MemberProxy(JsonRapidMember* member, JsonPool* pool) : member(member), pool(pool) {}
    QString Name() const;
    JsonValueBase Value() const;

private:
    JsonRapidMember* member;
    JsonPool* pool;
};

struct JsonMemberWrapper {
    using Result = MemberProxy;
    Result operator()(JsonRapidMember* member, JsonPool* pool) const { return MemberProxy(member, pool); }
};

using JsonValueIterator = JsonIterator<JsonValueWrapper, JsonRapidValue*>;
using JsonMemberIterator = JsonIterator<JsonMemberWrapper, JsonRapidMember*>;

extern template class JsonIterator<JsonValueWrapper, JsonRapidValue*>;
extern template class JsonIterator<JsonMemberWrapper, JsonRapidMember*>;

} // namespace ZolvaInstaller::Core::Json
