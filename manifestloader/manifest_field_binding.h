#pragma once

#include "core/core_exception.h"
#include "core/json/json_array.h"
#include "core/json/json_object.h"
#include "core/json/json_value_base.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

namespace ZolvaInstaller {

namespace Core::Json {
class JsonMemberIndex;
}

// A function that turns one JSON object into a data-model value.
template <class F>
concept JsonObjectConverter =
    !std::is_member_pointer_v<std::decay_t<F>> && std::invocable<F&, const Core::Json::JsonObject&>;

// A function that turns one JSON string into a value (such as
// DataModel::ManifestTypeMapper::FromString).
template <class F>
concept JsonStringConverter = !std::is_member_pointer_v<std::decay_t<F>> && std::invocable<F&, const QString&> &&
                              !std::invocable<F&, const Core::Json::JsonObject&>;

// The generic binders through which every converter reads its keys: each
// looks one key up in one JSON object, reads the value with the JSON
// wrapper's typed access, turns it into the field's type and hands it to a
// setter or list adder of the data-model object being filled.
//
// Shared rules:
// - keys are matched exactly; of a repeated key the first member counts; a
//   member whose value is null is present;
// - an absent key is an error only when it stands in `required` (compared
//   exactly); otherwise the field keeps its default;
// - a value of the wrong JSON type throws the wrapper's LogicErrorException
//   naming the key ("JSON value 'size' is not int64"), or naming nothing for
//   an element of an array;
// - what the setter, the adder or a converter throws passes through;
// - the binders catch nothing and log nothing, and a value set before a
//   failure stays in the owner.
//
// Every failure that passes through a binder learns where it happened: the
// binder puts its key (and an array element's index) in front of the
// exception's member path, and the innermost binder records what the member
// held (Core::CoreException::GetMemberPath, GetFound), so that the file entry
// points can name the member in its document. The reasons themselves name
// the key, never a class.
//
// A setter or adder is a member function of the owner's class or of a base
// of it, taking one argument (by value or by constant reference); a virtual
// one dispatches on the owner's dynamic type. An overloaded one is passed
// with a static_cast to the wanted overload.
class ManifestFieldBinding {
public:
    // A single field read with a typed getter of the wrapper (GetString,
    // GetBool, GetInt, GetInt64). Missing and required: ManifestSchemaException
    // "the required member '%1' is missing".
    template <class Owner, class Declarer, class Result, class Parameter, class Value>
    requires std::derived_from<Owner, Declarer>
    static void SetValue(const QString& key, Owner* owner, const Core::Json::JsonObject& json,
                         Result (Declarer::*setter)(Parameter), Value (Core::Json::JsonValueBase::*getter)() const,
                         const QList<QString>& required)
    {
        if (Core::Json::JsonRapidValue* member = Find(json, key)) {
            Within(key, member, [&] { (owner->*setter)((Named(json, member, key).*getter)()); });
            return;
        }
        RequireAbsent(key, required);
    }

    // A field that is itself an object, converted by `converter`. Missing
    // and required: "the required member '%1' is missing".
    template <class Owner, class Declarer, class Result, class Parameter, JsonObjectConverter Converter>
    requires std::derived_from<Owner, Declarer>
    static void SetValue(const QString& key, Owner* owner, const Core::Json::JsonObject& json,
                         Result (Declarer::*setter)(Parameter), Converter&& converter, const QList<QString>& required)
    {
        if (Core::Json::JsonRapidValue* member = Find(json, key)) {
            Within(key, member,
                   [&] { (owner->*setter)(ConvertObject(converter, Named(json, member, key).GetJsonObject())); });
            return;
        }
        RequireAbsent(key, required);
    }

    // An enumeration field spelled as a string: the text is lower-cased and
    // looked up in the table. An absent key or a text that the table does not
    // hold is an error only for a required key (ManifestSchemaException "the
    // required member '%1' is missing", or "the member '%1' holds no allowed
    // value" with the table's texts as what is allowed); under an optional
    // key the field keeps its default, silently.
    template <class Owner, class Declarer, class Result, class Parameter, class Enum>
    requires std::derived_from<Owner, Declarer>
    static void SetValue(const QString& key, Owner* owner, const Core::Json::JsonObject& json,
                         Result (Declarer::*setter)(Parameter), const QHash<QString, Enum>& table,
                         const QList<QString>& required)
    {
        if (Core::Json::JsonRapidValue* member = Find(json, key)) {
            bool set = false;
            Within(key, member, [&] {
                const auto found = table.constFind(Named(json, member, key).GetString().toLower());
                if (found != table.cend()) {
                    (owner->*setter)(found.value());
                    set = true;
                } else if (required.contains(key)) {
                    ThrowNotAllowed(key, table.keys());
                }
            });
            if (set || !required.contains(key)) {
                return;
            }
        }
        RequireAbsent(key, required);
    }

    // A field whose string is converted, unchanged, by `converter`; what the
    // converter throws passes through. Missing and required: "the required
    // member '%1' is missing".
    template <class Owner, class Declarer, class Result, class Parameter, JsonStringConverter Converter>
    requires std::derived_from<Owner, Declarer>
    static void SetValue(const QString& key, Owner* owner, const Core::Json::JsonObject& json,
                         Result (Declarer::*setter)(Parameter), Converter&& converter, const QList<QString>& required)
    {
        if (Core::Json::JsonRapidValue* member = Find(json, key)) {
            Within(key, member, [&] { (owner->*setter)(converter(Named(json, member, key).GetString())); });
            return;
        }
        RequireAbsent(key, required);
    }

    // A list of objects: every element of an array, or the value itself when
    // it is not an array, is converted and handed to the adder in order. An
    // empty array adds nothing, even under a required key. Missing and
    // required: "the required member '%1' is missing".
    template <class Owner, class Declarer, class Result, class Parameter, JsonObjectConverter Converter>
    requires std::derived_from<Owner, Declarer>
    static void PushBackAllObj(const QString& key, const Core::Json::JsonObject& json, Owner* owner,
                               Result (Declarer::*adder)(Parameter), Converter&& converter,
                               const QList<QString>& required)
    {
        ForEachElement(key, json, required, [&](const Core::Json::JsonValueBase& value) {
            (owner->*adder)(ConvertObject(converter, value.GetJsonObject()));
        });
    }

    // A list of simple values read with a typed getter: every element of an
    // array, or the value itself when it is not an array (one string stands
    // for a list of one). Missing and required: "the required member '%1' is
    // missing".
    template <class Owner, class Declarer, class Result, class Parameter, class Value>
    requires std::derived_from<Owner, Declarer>
    static void PushBackAllSimpleObj(const QString& key, const Core::Json::JsonObject& json, Owner* owner,
                                     Result (Declarer::*adder)(Parameter),
                                     Value (Core::Json::JsonValueBase::*getter)() const, const QList<QString>& required)
    {
        ForEachElement(key, json, required,
                       [&](const Core::Json::JsonValueBase& value) { (owner->*adder)((value.*getter)()); });
    }

    // Reads `element` as an object (LogicErrorException "JSON value '%1' is
    // not object" otherwise) and converts it as the binders convert nested
    // objects; for converters that walk an array themselves.
    template <JsonObjectConverter Converter>
    static auto ConvertElement(const Core::Json::JsonValueBase& element, Converter&& converter)
    {
        return ConvertObject(converter, element.GetJsonObject());
    }

    // Calls `read` with the member named `key` when the object has one, as a
    // view named after the key (so that the wrapper's type errors name it),
    // and returns whether it had one; for the few keys that no binder form
    // fits, such as a checksum spelled as the key of its algorithm.
    template <class Read> static bool ReadIfPresent(const QString& key, const Core::Json::JsonObject& json, Read&& read)
    {
        Core::Json::JsonRapidValue* member = Find(json, key);
        if (member) {
            Within(key, member, [&] { read(Named(json, member, key)); });
        }
        return member != nullptr;
    }

    // Calls `read`; a failure it throws learns the member's key (and, from
    // the innermost reader, what the member held) on its way out.
    template <class Read> static void Within(const QString& key, Core::Json::JsonRapidValue* member, Read&& read)
    {
        try {
            read();
        } catch (Core::CoreException& failure) {
            Locate(failure, member);
            failure.PrependMember(key);
            throw;
        }
    }

    // The same for the element `index` of an array.
    template <class Read> static void WithinElement(qsizetype index, Core::Json::JsonRapidValue* element, Read&& read)
    {
        try {
            read();
        } catch (Core::CoreException& failure) {
            Locate(failure, element);
            failure.PrependIndex(index);
            throw;
        }
    }

    // Refuses an object with a member that `known` does not hold, for the
    // objects whose shape is easily got wrong (a display, a licence text):
    // ManifestSchemaException "the member '%1' is not known here", with the
    // known members as what is allowed.
    static void RefuseUnknownMembers(const Core::Json::JsonObject& json, const QStringList& known);

    // A short account of a JSON value for a message: its kind and, cut
    // short, its text ("a string \"1.0\"", "an object {\"title\": ...}").
    static QString Describe(const Core::Json::JsonRapidValue* value);

    // Holds an object's keys ready for the binders while it is converted: the
    // members of a large object are indexed once, so that reading its keys
    // stays linear in the size of the object. The binders and the file entry
    // points hold one around every converter call; a converter called
    // directly reads correctly, only without the index.
    class ObjectScope {
    public:
        explicit ObjectScope(const Core::Json::JsonObject& object);
        ~ObjectScope();
        ObjectScope(const ObjectScope&) = delete;
        ObjectScope& operator=(const ObjectScope&) = delete;

    private:
        std::unique_ptr<Core::Json::JsonMemberIndex> index;
    };

    // Objects with more members than this are indexed while converted.
    static constexpr unsigned indexedObjectSize = 32;

    // The schema texts, filled with a key: "the required member '%1' is
    // missing" (its path is the key), and "the member '%1' holds no allowed
    // value" with `allowed` (sorted) as what is allowed.
    [[noreturn]] static void ThrowMissing(const QString& key);
    [[noreturn]] static void ThrowNotAllowed(const QString& key, QStringList allowed);

private:
    // The value of the first member named `key` (the wrapper's look-up,
    // through the index of an open scope when the object has one); null when
    // there is none. Throws LogicErrorException "JSON value '%1' is not
    // object" (the key) when `json` is not an object.
    static Core::Json::JsonRapidValue* Find(const Core::Json::JsonObject& json, const QString& key);

    template <class Converter> static auto ConvertObject(Converter& converter, const Core::Json::JsonObject& object)
    {
        const ObjectScope scope(object);
        return converter(object);
    }

    // A view of a member's value, named by its key.
    static Core::Json::JsonValueBase Named(const Core::Json::JsonObject& json, Core::Json::JsonRapidValue* member,
                                           const QString& key)
    {
        return Core::Json::JsonValueBase(member, json.GetAllocatorPointer(), key);
    }

    // Records what the member held, for the innermost reader only (the one
    // before any key is in the failure's path).
    static void Locate(Core::CoreException& failure, const Core::Json::JsonRapidValue* member);

    // Calls `add` with every element of the member's array, or with the
    // member itself when it is not an array.
    template <class Add>
    static void ForEachElement(const QString& key, const Core::Json::JsonObject& json, const QList<QString>& required,
                               Add add)
    {
        Core::Json::JsonRapidValue* member = Find(json, key);
        if (!member) {
            RequireAbsent(key, required);
            return;
        }
        Within(key, member, [&] {
            const Core::Json::JsonValueBase value = Named(json, member, key);
            if (!value.IsArray()) {
                add(value);
                return;
            }
            qsizetype index = 0;
            for (const Core::Json::JsonValueBase& element : value.GetJsonArray()) {
                WithinElement(index++, element.GetValuePointer(), [&] { add(element); });
            }
        });
    }

    static void RequireAbsent(const QString& key, const QList<QString>& required)
    {
        if (required.contains(key)) {
            ThrowMissing(key);
        }
    }
};

} // namespace ZolvaInstaller
