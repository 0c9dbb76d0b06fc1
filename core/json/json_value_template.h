#pragma once

#include "core/json/json_value_base.h"
#include "core/json/json_value_smart_pointer.h"

namespace ZolvaInstaller::Core::Json {

// A JSON handle: an owner part and a view part. A handle made by its default
// constructor owns a new empty value (object or array, after the tag) and its
// own pool; a handle made from a view or by copying shares the viewed value
// and owns nothing, so it is valid only while the value's owner lives.
// Moving hands the owned tree over and leaves the source an empty, owning
// handle. There is no copy assignment.
template <class Tag> class JsonValueTemplate : private JsonValueSmartPointer, public JsonValueBase {
public:
    JsonValueTemplate() : JsonValueBase(nullptr, nullptr) { MakeFresh(); }
    explicit JsonValueTemplate(const JsonValueBase& view) : JsonValueBase(view) {}
    JsonValueTemplate(const JsonValueTemplate& other)
        : JsonValueSmartPointer(), JsonValueBase(static_cast<const JsonValueBase&>(other))
    {
    }
    JsonValueTemplate(JsonValueTemplate&& other) noexcept
        : JsonValueSmartPointer(static_cast<JsonValueSmartPointer&&>(other)),
          JsonValueBase(static_cast<JsonValueBase&&>(other))
    {
        other.MakeFresh();
    }
    JsonValueTemplate& operator=(JsonValueTemplate&& other) noexcept
    {
        if (this != &other) {
            JsonValueSmartPointer::operator=(static_cast<JsonValueSmartPointer&&>(other));
            JsonValueBase::operator=(static_cast<JsonValueBase&&>(other));
            other.MakeFresh();
        }
        return *this;
    }
    JsonValueTemplate& operator=(const JsonValueTemplate&) = delete;
    ~JsonValueTemplate() = default;

    // Whether this handle owns its tree (rather than viewing another's).
    using JsonValueSmartPointer::OwnsValue;

private:
    // A new owned value and pool, viewed and set to an empty value.
    void MakeFresh()
    {
        SetValuePointer(SetValueSmartPointer());
        SetAllocatorPointer(SetAllocatorSmartPointer());
        if constexpr (std::is_same_v<Tag, JsonArrayType>) {
            SetArray();
        } else {
            SetObject();
        }
    }
};

} // namespace ZolvaInstaller::Core::Json
