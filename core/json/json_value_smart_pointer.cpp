/*
 * Owns a value and its pool as a pair: moves hand both over and null the source, so each is
 * deleted once. Free may run on null pointers.
 */
#include "core/json/json_value_smart_pointer.h"

#include <rapidjson/document.h>

namespace ZolvaInstaller::Core::Json {

namespace {

constexpr size_t chunkCapacity = 64 * 1024;

} // namespace

JsonValueSmartPointer::JsonValueSmartPointer(JsonValueSmartPointer&& other) noexcept
    : ownedValue(other.ownedValue), ownedPool(other.ownedPool)
{
    other.ownedValue = nullptr;
    other.ownedPool = nullptr;
}

JsonValueSmartPointer& JsonValueSmartPointer::operator=(JsonValueSmartPointer&& other) noexcept
{
    if (this != &other) {
        // The old tree must go before its pointers are overwritten, or it would leak.
        Free();
        ownedValue = other.ownedValue;
        ownedPool = other.ownedPool;
        other.ownedValue = nullptr;
        other.ownedPool = nullptr;
    }
    return *this;
}

JsonValueSmartPointer::~JsonValueSmartPointer()
{
    Free();
}

void JsonValueSmartPointer::Free()
{
    // The pool holds the whole tree, so it goes first.
    delete ownedPool;
    delete ownedValue;
    ownedPool = nullptr;
    ownedValue = nullptr;
}

JsonRapidValue* JsonValueSmartPointer::SetValueSmartPointer()
{
    delete ownedValue;
    ownedValue = new JsonRapidValue();
    return ownedValue;
}

// A tree in the old pool dies here, so the value is renewed first, as JsonValueTemplate::MakeFresh
// does.
JsonPool* JsonValueSmartPointer::SetAllocatorSmartPointer()
{
    delete ownedPool;
    ownedPool = new JsonPool(chunkCapacity);
    return ownedPool;
}

} // namespace ZolvaInstaller::Core::Json
