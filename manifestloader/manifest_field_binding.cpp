#include "manifestloader/manifest_field_binding.h"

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
    if (object.IsObject() && object.ObjectSize() > indexedObjectSize) {
        index = std::make_unique<Core::Json::JsonMemberIndex>(object);
        openIndexes.push_back(index.get());
    }
}

ManifestFieldBinding::ObjectScope::~ObjectScope()
{
    if (index) {
        openIndexes.pop_back();
    }
}

Core::Json::JsonRapidValue* ManifestFieldBinding::Find(const Core::Json::JsonObject& json, const QString& key)
{
    const Core::Json::JsonRapidValue* object = json.GetValuePointer();
    for (auto index = openIndexes.rbegin(); index != openIndexes.rend(); ++index) {
        if ((*index)->Object() == object) {
            return (*index)->Find(key);
        }
    }
    return json.FindMemberValue(key);
}

void ManifestFieldBinding::ThrowMissing(const std::type_info& type, const QString& key)
{
    throw ManifestSchemaException(QString("'%1' field '%2' not found").arg(QLatin1String(type.name()), key));
}

void ManifestFieldBinding::ThrowNotFound(const std::type_info& type, const QString& key)
{
    throw ManifestSchemaException(QString("%1 field '%2' is not found.").arg(QLatin1String(type.name()), key));
}

} // namespace ZolvaInstaller
