#pragma once

#include "core/json/json_types.h"

namespace ZolvaInstaller::Core::Json {

// The owner part of a JSON handle: exclusive owner of one value and of the
// pool its tree lives in. Either may be null. Movable, not copyable.
class JsonValueSmartPointer {
public:
    JsonValueSmartPointer() = default;
    // Takes ownership of both.
    JsonValueSmartPointer(JsonRapidValue* value, JsonPool* pool) : ownedValue(value), ownedPool(pool) {}
    JsonValueSmartPointer(JsonValueSmartPointer&& other) noexcept;
    JsonValueSmartPointer& operator=(JsonValueSmartPointer&& other) noexcept;
    JsonValueSmartPointer(const JsonValueSmartPointer&) = delete;
    JsonValueSmartPointer& operator=(const JsonValueSmartPointer&) = delete;
    ~JsonValueSmartPointer();

    // Replaces the owned value by a new null value and returns it.
    JsonRapidValue* SetValueSmartPointer();
    // Replaces the owned pool, with everything allocated in it, by a new one.
    JsonPool* SetAllocatorSmartPointer();

    bool OwnsValue() const { return ownedValue != nullptr; }

private:
    void Free();

    JsonRapidValue* ownedValue = nullptr;
    JsonPool* ownedPool = nullptr;
};

} // namespace ZolvaInstaller::Core::Json
