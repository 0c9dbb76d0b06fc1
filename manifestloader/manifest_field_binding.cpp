/*
 * Holds the part of the binders that needs no template: finding members, indexing large objects
 * and describing failures. An ObjectScope puts the index of a large object on a stack kept per
 * thread, Find consults that stack before it falls back to the wrapper's own search, and the
 * scope's destructor takes the index off again. On a failure, Locate records the offending value
 * while the templates in the header add the path.
 */
#include "manifestloader/manifest_field_binding.h"

#include "core/json/json_iterator.h"
#include "core/json/json_member_index.h"
#include "manifestloader/manifest_schema_exception.h"

#include <vector>

namespace ZolvaInstaller {

namespace {

// The indexes of the large objects being converted on this thread, the
// innermost last. Scopes nest with the converter calls, so the object being
// read is almost always the last one.
thread_local std::vector<const Core::Json::JsonMemberIndex*> openIndexes;

} // namespace

ManifestFieldBinding::ObjectScope::ObjectScope(const Core::Json::JsonObject& object)
{
    // An object of 33 members gets an index, one of 32 does not. A value that is no object is left
    // alone, and the look-up reports its type later.
    if (object.IsObject() && object.ObjectSize() > indexedObjectSize) {
        index = std::make_unique<Core::Json::JsonMemberIndex>(object);
        openIndexes.push_back(index.get());
    }
}

ManifestFieldBinding::ObjectScope::~ObjectScope()
{
    // Popping the last entry is correct only while scopes end in reverse order on the thread that
    // opened them, so keep them as local variables.
    if (index) {
        openIndexes.pop_back();
    }
}

Core::Json::JsonRapidValue* ManifestFieldBinding::Find(const Core::Json::JsonObject& json, const QString& key)
{
    const Core::Json::JsonRapidValue* object = json.GetValuePointer();
    for (auto index = openIndexes.rbegin(); index != openIndexes.rend(); ++index) {
        // Objects are matched by address, not by content. A miss in the matching index is final
        // and returns without a linear search.
        if ((*index)->Object() == object) {
            return (*index)->Find(key);
        }
    }
    return json.FindMemberValue(key);
}

void ManifestFieldBinding::ThrowMissing(const QString& key)
{
    ManifestSchemaException failure(QString("the required member '%1' is missing").arg(key));
    // No Within surrounds an absent member, so the key is added here. The path is then no longer
    // empty, which stops outer readers from recording their whole object as the value found.
    failure.PrependMember(key);
    throw failure;
}

void ManifestFieldBinding::ThrowNotAllowed(const QString& key, QStringList allowed)
{
    // The key is not added to the path here: the table form of SetValue calls this inside Within,
    // which adds it, and doing both would name it twice.
    allowed.sort();
    ManifestSchemaException failure(QString("the member '%1' holds no allowed value").arg(key));
    failure.SetAllowed(allowed.join(", "));
    throw failure;
}

void ManifestFieldBinding::RefuseUnknownMembers(const Core::Json::JsonObject& json, const QStringList& known)
{
    for (auto member = json.Begin(); member != json.End(); ++member) {
        const QString name = (*member).Name();
        if (known.contains(name)) {
            continue;
        }
        ManifestSchemaException failure(QString("the member '%1' is not known here").arg(name));
        // Value and path are set by hand because no binder is reading this member. Only the first
        // unknown member in document order is reported.
        failure.SetFound(Describe((*member).Value().GetValuePointer()));
        QStringList allowed = known;
        allowed.sort();
        failure.SetAllowed(allowed.join(", "));
        failure.PrependMember(name);
        throw failure;
    }
}

QString ManifestFieldBinding::Describe(const Core::Json::JsonRapidValue* value)
{
    if (!value) {
        return {};
    }
    const Core::Json::JsonValueBase view(const_cast<Core::Json::JsonRapidValue*>(value), nullptr);
    constexpr qsizetype shown = 60;
    QString text = view.Stringify(false);
    if (text.size() > shown) {
        text = text.left(shown) + QStringLiteral("...");
    }
    QString kind;
    switch (view.GetType()) {
    case Core::Json::JsonType::Null:
        // Returns early, as kind and text together would read "null null".
        return QStringLiteral("null");
    case Core::Json::JsonType::False:
    case Core::Json::JsonType::True:
        kind = QStringLiteral("a boolean");
        break;
    case Core::Json::JsonType::Object:
        kind = QStringLiteral("an object");
        break;
    case Core::Json::JsonType::Array:
        kind = QStringLiteral("an array");
        break;
    case Core::Json::JsonType::String:
        kind = QStringLiteral("a string");
        break;
    case Core::Json::JsonType::Number:
        kind = QStringLiteral("a number");
        break;
    }
    return kind + u' ' + text;
}

// Within and WithinElement must call this before they extend the path; afterwards it would never
// be empty and no value would be recorded.
void ManifestFieldBinding::Locate(Core::CoreException& failure, const Core::Json::JsonRapidValue* member)
{
    // A failure that has a path already was located by a reader further in
    // (a missing member has nothing to show).
    if (failure.GetMemberPath().isEmpty()) {
        failure.SetFound(Describe(member));
    }
}

} // namespace ZolvaInstaller
