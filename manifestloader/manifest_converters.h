#pragma once

#include "manifestloader/manifest_enumeration_tables.h"
#include "manifestloader/manifest_field_binding.h"
#include "manifestloader/manifest_header_reading.h"
#include "manifestloader/manifest_schema_exception.h"

namespace ZolvaInstaller {

// The base of every family of converters: it gives a family's converters
// the binders, the enumeration tables and the header reading without
// qualification. A family is a class of static converters declared in its
// own small header and derived virtually from this class; ManifestLoader
// derives from every family, so each converter is also reachable as
// ManifestLoader::<name>. For example:
//
//     // condition_converters.h
//     class ConditionConverters : public virtual ManifestConverters {
//     public:
//         static DataModel::ExecutionCondition JsonObjectToExecutionCondition(const Core::Json::JsonObject& json);
//     };
//
//     // condition_converters.cpp
//     using namespace Qt::StringLiterals;
//     DataModel::ExecutionCondition
//     ConditionConverters::JsonObjectToExecutionCondition(const Core::Json::JsonObject& json)
//     {
//         static const QList<QString> required{u"expression"_s};
//         DataModel::ExecutionCondition condition;
//         SetValue(u"expression"_s, &condition, json, &DataModel::Condition::SetExpression,
//                  &Core::Json::JsonValueBase::GetString, required);
//         return condition;
//     }
//
// Nested objects are returned by value; a document kind's converter returns
// a std::unique_ptr and its header specialises ManifestDocumentConverter
// (manifest_file_loading.h) so that the file entry points find it.
class ManifestConverters : public virtual ManifestFieldBinding,
                           public virtual ManifestEnumerationTables,
                           public virtual ManifestHeaderReading {};

} // namespace ZolvaInstaller
