/*
 * Reads, edits and writes a RapidJSON tree through light views, each a value pointer, a pool
 * pointer and a name for error texts. Look-ups by key share one linear search, and iterators hold
 * plain member or element pointers. Reads test the kind first and throw, because the library's own
 * checks are assertions, while insertions test it and return quietly. Inserting or erasing can
 * move a container's contents, so pointers, iterators and views taken from it earlier must be
 * fetched again.
 */
#include "core/json/json_value_base.h"

#include "core/core_exception.h"
#include "core/json/json_array.h"
#include "core/json/json_key_bytes_p.h"
#include "core/json/json_object.h"
#include "core/json/json_write_p.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>

#include <cstring>

namespace ZolvaInstaller::Core::Json {

// GetType casts the library's number straight to JsonType, so a mismatch must stop the build.
static_assert(int(JsonType::Null) == rapidjson::kNullType && int(JsonType::False) == rapidjson::kFalseType &&
              int(JsonType::True) == rapidjson::kTrueType && int(JsonType::Object) == rapidjson::kObjectType &&
              int(JsonType::Array) == rapidjson::kArrayType && int(JsonType::String) == rapidjson::kStringType &&
              int(JsonType::Number) == rapidjson::kNumberType);

namespace {

[[noreturn]] void ThrowNot(const char* kind, const QString& name)
{
    throw LogicErrorException(QString("JSON value '%1' is not %2").arg(name, QLatin1String(kind)));
}

// A string value holding a copy of the text's UTF-8 form.
JsonRapidValue StringValue(const QString& text, JsonPool& pool)
{
    const QByteArray utf8 = text.toUtf8();
    return JsonRapidValue(utf8.constData(), rapidjson::SizeType(utf8.size()), pool);
}

// For an object without members this equals EndMember, so a loop between the two does not run and
// the pointer must not be read.
JsonRapidMember* FirstMember(JsonRapidValue& object)
{
    return object.MemberBegin().operator->();
}

JsonRapidMember* EndMember(JsonRapidValue& object)
{
    return FirstMember(object) + object.MemberCount();
}

// Turns a pointer back into the library iterator that erasing takes, by its distance from the
// first member: the third member gives MemberBegin() + 2. The pointer must belong to this object.
JsonRapidValue::MemberIterator MemberAt(JsonRapidValue& object, JsonRapidMember* member)
{
    return object.MemberBegin() + (member - FirstMember(object));
}

// The first member named `key` (its UTF-8 form up to the first NUL byte).
JsonRapidMember* FindFirst(JsonRapidValue& object, const QString& key)
{
    const KeyBytes bytes(key);
    const std::string_view name = bytes.Text();
    for (JsonRapidMember *member = FirstMember(object), *end = EndMember(object); member != end; ++member) {
        // The length is compared first, so key "ab" does not match a member "abc". A key "a\0b"
        // was cut to "a" and finds a member "a"; a stored name that holds a NUL matches no key.
        if (member->name.GetStringLength() == name.size() &&
            std::memcmp(member->name.GetString(), name.data(), name.size()) == 0) {
            return member;
        }
    }
    return nullptr;
}

} // namespace

template <class Wrapper, class Position>
typename JsonIterator<Wrapper, Position>::value_type JsonIterator<Wrapper, Position>::operator*() const
{
    return Wrapper()(position, pool);
}

template <class Wrapper, class Position> JsonIterator<Wrapper, Position>& JsonIterator<Wrapper, Position>::operator++()
{
    ++position;
    return *this;
}

// The header declares these instantiations extern and only declares operator* and the prefix ++,
// so other sources link to the ones made here. A further kind of iterator needs its own line.
template class JsonIterator<JsonValueWrapper, JsonRapidValue*>;
template class JsonIterator<JsonMemberWrapper, JsonRapidMember*>;

JsonValueBase JsonValueWrapper::operator()(JsonRapidValue* value, JsonPool* pool) const
{
    return JsonValueBase(value, pool);
}

QString MemberProxy::Name() const
{
    // With its length: a name may hold "\u0000".
    return QString::fromUtf8(member->name.GetString(), qsizetype(member->name.GetStringLength()));
}

JsonValueBase MemberProxy::Value() const
{
    return JsonValueBase(&member->value, pool);
}

JsonValueBase::JsonValueBase(JsonRapidValue* value, JsonPool* pool, const QString& name)
    : value(value), pool(pool), name(name)
{
}

// The name stays empty, so an error that shows the view's name has '' for a copy.
JsonValueBase::JsonValueBase(const JsonValueBase& other) : value(other.value), pool(other.pool) {}

// Reads and edits dereference the pointers unchecked, so the moved-from view needs new ones before
// it is used again.
JsonValueBase::JsonValueBase(JsonValueBase&& other) noexcept : value(other.value), pool(other.pool)
{
    other.value = nullptr;
    other.pool = nullptr;
}

JsonValueBase& JsonValueBase::operator=(JsonValueBase&& other) noexcept
{
    if (this != &other) {
        value = other.value;
        pool = other.pool;
        other.value = nullptr;
        other.pool = nullptr;
    }
    return *this;
}

JsonType JsonValueBase::GetType() const
{
    return JsonType(value->GetType());
}

bool JsonValueBase::IsNull() const
{
    return value->IsNull();
}
bool JsonValueBase::IsFalse() const
{
    return value->IsFalse();
}
bool JsonValueBase::IsTrue() const
{
    return value->IsTrue();
}
bool JsonValueBase::IsBool() const
{
    return value->IsBool();
}
bool JsonValueBase::IsObject() const
{
    return value->IsObject();
}
bool JsonValueBase::IsArray() const
{
    return value->IsArray();
}
bool JsonValueBase::IsString() const
{
    return value->IsString();
}
bool JsonValueBase::IsNumber() const
{
    return value->IsNumber();
}
bool JsonValueBase::IsDouble() const
{
    return value->IsDouble();
}
bool JsonValueBase::IsInt() const
{
    return value->IsInt();
}
bool JsonValueBase::IsUint() const
{
    return value->IsUint();
}
bool JsonValueBase::IsInt64() const
{
    return value->IsInt64();
}
bool JsonValueBase::IsUint64() const
{
    return value->IsUint64();
}

// Const because the tree changes and not the view; TakeCopy relies on this to empty a const
// source.
void JsonValueBase::SetNull() const
{
    value->SetNull();
}
void JsonValueBase::SetBool(bool flag)
{
    value->SetBool(flag);
}
void JsonValueBase::SetObject()
{
    value->SetObject();
}
void JsonValueBase::SetArray()
{
    value->SetArray();
}
void JsonValueBase::SetString(const QString& text)
{
    *value = StringValue(text, *pool);
}
void JsonValueBase::SetDouble(double number)
{
    value->SetDouble(number);
}
void JsonValueBase::SetInt(int number)
{
    value->SetInt(number);
}
void JsonValueBase::SetUint(unsigned number)
{
    value->SetUint(number);
}
void JsonValueBase::SetInt64(long long number)
{
    value->SetInt64(number);
}
void JsonValueBase::SetUint64(unsigned long long number)
{
    value->SetUint64(number);
}

bool JsonValueBase::GetBool() const
{
    if (!value->IsBool()) {
        ThrowNot("bool", name);
    }
    return value->GetBool();
}

QString JsonValueBase::GetString() const
{
    if (!value->IsString()) {
        ThrowNot("string", name);
    }
    // With its length: a string may hold "\u0000", which must not cut it.
    return QString::fromUtf8(value->GetString(), qsizetype(value->GetStringLength()));
}

double JsonValueBase::GetDouble() const
{
    if (!value->IsDouble()) {
        ThrowNot("double", name);
    }
    return value->GetDouble();
}

// A number counts as every integer kind it fits: 5 passes all four integer getters, -1 fails the
// unsigned ones, and 3000000000 fails GetInt but passes GetUint. A number held as a double fails
// all four.
int JsonValueBase::GetInt() const
{
    if (!value->IsInt()) {
        ThrowNot("int", name);
    }
    return value->GetInt();
}

unsigned JsonValueBase::GetUint() const
{
    if (!value->IsUint()) {
        ThrowNot("unsigned int", name);
    }
    return value->GetUint();
}

long long JsonValueBase::GetInt64() const
{
    if (!value->IsInt64()) {
        ThrowNot("int64", name);
    }
    return value->GetInt64();
}

unsigned long long JsonValueBase::GetUint64() const
{
    if (!value->IsUint64()) {
        ThrowNot("unsigned int64", name);
    }
    return value->GetUint64();
}

JsonArray JsonValueBase::GetJsonArray() const
{
    RequireArray();
    return JsonArray(JsonValueBase(value, pool));
}

JsonObject JsonValueBase::GetJsonObject() const
{
    RequireObject(name);
    // The handle made from this temporary owns nothing and shares the value and pool, so edits
    // through it change this tree.
    return JsonObject(JsonValueBase(value, pool));
}

// Look-ups by key pass the key as the shown name, so At("size") on a number reports that 'size' is
// not object.
void JsonValueBase::RequireObject(const QString& shownName) const
{
    if (!value->IsObject()) {
        ThrowNot("object", shownName);
    }
}

void JsonValueBase::RequireArray() const
{
    if (!value->IsArray()) {
        ThrowNot("array", name);
    }
}

JsonValueBase JsonValueBase::At(const QString& key) const
{
    RequireObject(key);
    JsonRapidMember* member = FindFirst(*value, key);
    if (!member) {
        throw IndexOutOfRangeException(QString("'%1':Out of range look up").arg(key));
    }
    // The key becomes the view's name, so At("size").GetInt() on a string reports that 'size' is
    // not int.
    return JsonValueBase(&member->value, pool, key);
}

JsonValueBase JsonValueBase::At(unsigned long index) const
{
    RequireArray();
    // Compared before the cast to SizeType: where unsigned long has 64 bits, index 4294967296
    // would otherwise narrow to 0 and yield the first element.
    if (index >= value->Size()) {
        throw IndexOutOfRangeException(QString("'%1':out of range look up").arg(name));
    }
    return JsonValueBase(&(*value)[rapidjson::SizeType(index)], pool);
}

bool JsonValueBase::HasMember(const QString& key) const
{
    RequireObject(key);
    return FindFirst(*value, key) != nullptr;
}

// Takes one walk over the members, where HasMember followed by At takes two.
JsonMemberIterator JsonValueBase::FindMember(const QString& key) const
{
    RequireObject(key);
    JsonRapidMember* member = FindFirst(*value, key);
    return member ? JsonMemberIterator(member, pool) : MemberEnd();
}

JsonRapidValue* JsonValueBase::FindMemberValue(const QString& key) const
{
    RequireObject(key);
    JsonRapidMember* member = FindFirst(*value, key);
    return member ? &member->value : nullptr;
}

JsonMemberIterator JsonValueBase::MemberBegin() const
{
    RequireObject(name);
    return JsonMemberIterator(FirstMember(*value), pool);
}

JsonMemberIterator JsonValueBase::MemberEnd() const
{
    RequireObject(name);
    return JsonMemberIterator(EndMember(*value), pool);
}

JsonValueIterator JsonValueBase::ValueBegin() const
{
    RequireArray();
    return JsonValueIterator(value->Begin(), pool);
}

JsonValueIterator JsonValueBase::ValueEnd() const
{
    RequireArray();
    return JsonValueIterator(value->End(), pool);
}

bool JsonValueBase::ObjectIsEmpty() const
{
    RequireObject(name);
    return value->ObjectEmpty();
}

unsigned JsonValueBase::ObjectSize() const
{
    RequireObject(name);
    return value->MemberCount();
}

bool JsonValueBase::ArrayIsEmpty() const
{
    RequireArray();
    return value->Empty();
}

unsigned JsonValueBase::ArraySize() const
{
    RequireArray();
    return value->Size();
}

bool JsonValueBase::EraseMember(const QString& key)
{
    RequireObject(key);
    JsonRapidMember* member = FindFirst(*value, key);
    if (!member) {
        return false;
    }
    // EraseMember shifts the later members down, while the library's RemoveMember would put the
    // last one in the gap. If the name was repeated, the key is still found afterwards.
    value->EraseMember(MemberAt(*value, member));
    return true;
}

// The returned position is the slot just erased, which now holds the next member: erasing b from
// a, b, c returns the slot of c. A loop must go on from there without a further ++. After the last
// member it equals MemberEnd().
JsonMemberIterator JsonValueBase::EraseMember(JsonMemberIterator member)
{
    RequireObject(name);
    return JsonMemberIterator(value->EraseMember(MemberAt(*value, member.GetPosition())).operator->(), pool);
}

// The member at last stays: positions 0 and 2 of a, b, c leave only c.
JsonMemberIterator JsonValueBase::EraseMember(JsonMemberIterator first, JsonMemberIterator last)
{
    RequireObject(name);
    const auto next = value->EraseMember(MemberAt(*value, first.GetPosition()), MemberAt(*value, last.GetPosition()));
    return JsonMemberIterator(next.operator->(), pool);
}

// Needs no conversion, since the library's array iterators are plain element pointers.
JsonValueIterator JsonValueBase::EraseElement(JsonValueIterator element)
{
    RequireArray();
    return JsonValueIterator(value->Erase(element.GetPosition()), pool);
}

JsonValueIterator JsonValueBase::EraseElement(JsonValueIterator first, JsonValueIterator last)
{
    RequireArray();
    return JsonValueIterator(value->Erase(first.GetPosition(), last.GetPosition()), pool);
}

void JsonValueBase::PopBack()
{
    RequireArray();
    if (!value->Empty()) {
        value->PopBack();
    }
}

void JsonValueBase::ClearObject()
{
    RequireObject(name);
    value->RemoveAllMembers();
}

void JsonValueBase::ClearArray()
{
    RequireArray();
    value->Clear();
}

void JsonValueBase::InsertMember(const QString& key, const QString& text)
{
    if (value->IsObject()) {
        value->AddMember(StringValue(key, *pool), StringValue(text, *pool), *pool);
    }
}

// Only the key is copied, so the literal must live as long as the tree. The length leaves out the
// closing NUL: "abc" is an array of 4 and arrives with 3.
void JsonValueBase::InsertLiteralMember(const QString& key, const char* literal, std::size_t length)
{
    if (value->IsObject()) {
        value->AddMember(StringValue(key, *pool),
                         JsonRapidValue(rapidjson::StringRef(literal, rapidjson::SizeType(length))), *pool);
    }
}

void JsonValueBase::InsertMember(const QString& key, long long number)
{
    if (value->IsObject()) {
        // The cast picks one library constructor, as long long and int64_t are distinct types on
        // some platforms. A stored 5 can still be read with GetInt.
        value->AddMember(StringValue(key, *pool), JsonRapidValue(int64_t(number)), *pool);
    }
}

void JsonValueBase::InsertBoolMember(const QString& key, bool flag)
{
    if (value->IsObject()) {
        value->AddMember(StringValue(key, *pool), JsonRapidValue(flag), *pool);
    }
}

void JsonValueBase::InsertMember(const QString& key, const JsonObject& object)
{
    InsertCopy(key, object);
}

void JsonValueBase::InsertMember(const QString& key, const JsonArray& array)
{
    InsertCopy(key, array);
}

void JsonValueBase::InsertCopy(const QString& key, const JsonValueBase& source)
{
    // Tested before TakeCopy runs, so a refused insertion leaves the source as it was.
    if (value->IsObject()) {
        value->AddMember(StringValue(key, *pool), TakeCopy(source), *pool);
    }
}

JsonRapidValue JsonValueBase::TakeCopy(const JsonValueBase& source) const
{
    // The source may live in another pool that goes with its owner, so its nodes cannot simply be
    // linked in. The copy must be complete before SetNull drops the source's tree. Strings stored
    // by reference stay references in the copy.
    JsonRapidValue copy(*source.value, *pool);
    source.SetNull();
    return copy;
}

void JsonValueBase::PushBack(const QString& text)
{
    if (value->IsArray()) {
        value->PushBack(StringValue(text, *pool), *pool);
    }
}

void JsonValueBase::PushBack(const JsonObject& object)
{
    if (value->IsArray()) {
        value->PushBack(TakeCopy(object), *pool);
    }
}

QString JsonValueBase::Stringify(bool pretty) const
{
    rapidjson::StringBuffer buffer;
    // Even the shortest JSON text has one character, so an empty result can only mean failure.
    if (!WriteJson(*value, buffer, pretty)) {
        return QString();
    }
    return QString::fromUtf8(buffer.GetString(), qsizetype(buffer.GetSize()));
}

} // namespace ZolvaInstaller::Core::Json
