#pragma once

#include "core/json/json_iterator.h"
#include "core/json/json_types.h"

#include <QString>

#include <cstddef>
#include <type_traits>

namespace ZolvaInstaller::Core::Json {

class JsonObject;
class JsonArray;

// A view of one value of a JSON tree; it owns nothing. The tree belongs to a
// JsonDocument or an owning JsonObject/JsonArray, and a view is valid only
// while that owner lives and its tree is not parsed anew.
//
// Reads are strict: a value of the wrong kind, a missing member or an index
// out of range throws (LogicErrorException, IndexOutOfRangeException) with a
// text that names the member key or the view's own name. Insertions into a
// value of the wrong kind do nothing. Values added through a view are
// allocated in the view's pool; the pool frees nothing before its owner goes.
class JsonValueBase {
public:
    JsonValueBase(JsonRapidValue* value, JsonPool* pool, const QString& name = QString());
    // A copy views the same value; it does not take the name.
    JsonValueBase(const JsonValueBase& other);
    // Takes the pointers over, leaving the source without any.
    JsonValueBase(JsonValueBase&& other) noexcept;
    // Takes the pointers over; the target keeps its own name.
    JsonValueBase& operator=(JsonValueBase&& other) noexcept;
    ~JsonValueBase() = default;

    JsonType GetType() const;
    bool IsNull() const;
    bool IsFalse() const;
    bool IsTrue() const;
    bool IsBool() const;
    bool IsObject() const;
    bool IsArray() const;
    bool IsString() const;
    bool IsNumber() const;
    // Only a number held as a double (written with a fraction or exponent, or
    // too large for 64 bits).
    bool IsDouble() const;
    bool IsInt() const;
    bool IsUint() const;
    bool IsInt64() const;
    bool IsUint64() const;

    JsonRapidValue* GetValuePointer() const { return value; }
    void SetValuePointer(JsonRapidValue* pointer) { value = pointer; }
    JsonPool* GetAllocatorPointer() const { return pool; }
    void SetAllocatorPointer(JsonPool* pointer) { pool = pointer; }
    QString GetName() const { return name; }

    void SetNull() const;
    void SetBool(bool flag);
    void SetObject();
    void SetArray();
    void SetString(const QString& text);
    void SetDouble(double number);
    void SetInt(int number);
    void SetUint(unsigned number);
    void SetInt64(long long number);
    void SetUint64(unsigned long long number);

    bool GetBool() const;
    // Decoded from UTF-8, ending at the first NUL character.
    QString GetString() const;
    // Refuses an integer number such as 5.
    double GetDouble() const;
    int GetInt() const;
    unsigned GetUint() const;
    long long GetInt64() const;
    unsigned long long GetUint64() const;
    // Views of an array or object value; they own nothing and have no name.
    JsonArray GetJsonArray() const;
    JsonObject GetJsonObject() const;

    // The first member with the key, as a view named after the key.
    JsonValueBase At(const QString& key) const;
    JsonValueBase operator[](const QString& key) const { return At(key); }
    // The element at the index, as a view without a name.
    JsonValueBase At(unsigned long index) const;
    JsonValueBase operator[](unsigned long index) const { return At(index); }
    bool HasMember(const QString& key) const;
    // The first member with the key, or MemberEnd().
    JsonMemberIterator FindMember(const QString& key) const;
    // The value of the first member with the key, or null.
    JsonRapidValue* FindMemberValue(const QString& key) const;
    JsonMemberIterator MemberBegin() const;
    JsonMemberIterator MemberEnd() const;
    JsonValueIterator ValueBegin() const;
    JsonValueIterator ValueEnd() const;
    bool ObjectIsEmpty() const;
    unsigned ObjectSize() const;
    bool ArrayIsEmpty() const;
    unsigned ArraySize() const;

    // Removals keep the order of what remains.
    bool EraseMember(const QString& key);
    // Returns the position of the member that followed.
    JsonMemberIterator EraseMember(JsonMemberIterator member);
    JsonMemberIterator EraseMember(JsonMemberIterator first, JsonMemberIterator last);
    JsonValueIterator EraseElement(JsonValueIterator element);
    JsonValueIterator EraseElement(JsonValueIterator first, JsonValueIterator last);
    // Removes the last element; nothing on an empty array.
    void PopBack();
    void ClearObject();
    void ClearArray();

    // Members are appended; a key already present is not replaced, so the
    // object then has two members of that name and lookups find the first.
    void InsertMember(const QString& key, const QString& text);
    // A string literal is stored by reference, not copied.
    template <std::size_t N> void InsertMember(const QString& key, const char (&literal)[N])
    {
        InsertLiteralMember(key, literal, N - 1);
    }
    void InsertMember(const QString& key, long long number);
    template <class Bool>
    requires std::is_same_v<Bool, bool>
    void InsertMember(const QString& key, Bool flag) { InsertBoolMember(key, flag); }
    // A deep copy of the handle's tree; the handle's value becomes null, so a
    // handle is built completely, inserted and not used again.
    void InsertMember(const QString& key, const JsonObject& object);
    void InsertMember(const QString& key, const JsonArray& array);
    void PushBack(const QString& text);
    void PushBack(const JsonObject& object);

    // The JSON text of the value: with `pretty`, indented by four spaces per
    // level, else without any white space; no final newline. Empty when the
    // tree holds a number that is not finite, which JSON cannot express.
    QString Stringify(bool pretty) const;

private:
    void InsertLiteralMember(const QString& key, const char* literal, std::size_t length);
    void InsertBoolMember(const QString& key, bool flag);
    void InsertCopy(const QString& key, const JsonValueBase& source);
    // A deep copy of the source's tree in this view's pool; the source's
    // value becomes null.
    JsonRapidValue TakeCopy(const JsonValueBase& source) const;
    void RequireObject(const QString& shownName) const;
    void RequireArray() const;

    JsonRapidValue* value = nullptr;
    JsonPool* pool = nullptr;
    QString name;
};

} // namespace ZolvaInstaller::Core::Json
