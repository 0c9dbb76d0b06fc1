#pragma once

// The JSON library types that the wrapper's headers name, declared without
// the library's headers: those stay inside core/json's sources.
namespace rapidjson {
class CrtAllocator;
template <typename BaseAllocator> class MemoryPoolAllocator;
template <typename CharType> struct UTF8;
template <typename Encoding, typename Allocator> class GenericValue;
template <typename Encoding, typename Allocator> struct GenericMember;
} // namespace rapidjson

namespace ZolvaInstaller::Core::Json {

// The memory pool a tree lives in; it releases everything at once.
using JsonPool = rapidjson::MemoryPoolAllocator<rapidjson::CrtAllocator>;
// One value of a tree (UTF-8, pool-allocated).
using JsonRapidValue = rapidjson::GenericValue<rapidjson::UTF8<char>, JsonPool>;
// One member (name and value) of an object.
using JsonRapidMember = rapidjson::GenericMember<rapidjson::UTF8<char>, JsonPool>;

// The kind of a value, numbered as the library numbers it.
enum class JsonType { Null = 0, False = 1, True = 2, Object = 3, Array = 4, String = 5, Number = 6 };

// Tags of the owning handles.
struct JsonObjectType {};
struct JsonArrayType {};
struct JsonNullType {};

} // namespace ZolvaInstaller::Core::Json
