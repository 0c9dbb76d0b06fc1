/*
 * Converts package dependencies, native Linux dependencies and operating-system definitions from
 * JSON to values. The first two are separate entry points with different rules: a package
 * dependency must have an id and a version, a native one may leave out any key. Native
 * dependencies use the definition converter for their `supportedOS` entries, as do the condition
 * converters that derive from this class. Within a definition, `type` has to be set before
 * `version`.
 */
#include "manifestloader/dependency_converters.h"

#include "core/core_exception.h"
#include "datamodel/dependencies/dependency.h"
#include "datamodel/platforms/operating_system_definition.h"
#include "datamodel/prerequisites/native_dependency.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;

DataModel::Dependency DependencyConverters::JsonObjectToDependency(const Core::Json::JsonObject& json)
{
    static const QList<QString> required{u"id"_s, u"version"_s};
    using DataModel::Dependency;
    Dependency dependency;
    SetValue(u"id"_s, &dependency, json, &Dependency::SetId, &JsonValueBase::GetString, required);
    // Only the version is wrapped, so the hint about ranges cannot end up on a failure of another
    // key.
    try {
        SetValue(u"version"_s, &dependency, json, &Dependency::SetVersion, &JsonValueBase::GetString, required);
    } catch (Core::CoreException& failure) {
        // A range written another way ("1.0+", ">=1.0") is told how it is
        // written here.
        if (!failure.GetFound().isEmpty() && failure.GetAllowed().isEmpty()) {
            // Added only when the failure quotes a found text and has no list of allowed values
            // yet; for "1.0+" the user then sees how to write "[1.0,)". Other failures pass
            // through as they are.
            failure.SetAllowed("a version range: [1.0,) for 1.0 or later, [1.0,2.0) for 1.0 up to but not 2.0, "
                               "1.0 for exactly 1.0");
        }
        // Rethrows the same object, with the hint set through the reference and its derived type
        // kept; `throw failure;` would copy it down to CoreException.
        throw;
    }
    SetValue(u"type"_s, &dependency, json, &Dependency::SetType, dependencyType, required);
    SetValue(u"expression"_s, &dependency, json, &Dependency::SetExpression, &JsonValueBase::GetString, required);
    SetValue(u"ignoreExpressionFailure"_s, &dependency, json, &Dependency::SetIgnoreExpressionFailure,
             &JsonValueBase::GetBool, required);
    SetValue(u"ignoreInstallConditionFailure"_s, &dependency, json, &Dependency::SetIgnoreInstallationConditionFailure,
             &JsonValueBase::GetBool, required);
    SetValue(u"ignoreInstallFailure"_s, &dependency, json, &Dependency::SetIgnoreInstallationFailure,
             &JsonValueBase::GetBool, required);
    SetValue(u"visible"_s, &dependency, json, &Dependency::SetVisible, &JsonValueBase::GetBool, required);
    // The tags sit one level deeper, as in {"when": {"productTags": ["a", "b"]}}, which adds two
    // tags. A `when` without `productTags` is accepted and adds none.
    ReadIfPresent(u"when"_s, json, [&](const JsonValueBase& when) {
        PushBackAllSimpleObj(u"productTags"_s, when.GetJsonObject(), &dependency, &Dependency::PushBackProductTag,
                             &JsonValueBase::GetString, {});
    });
    return dependency;
}

DataModel::NativeDependency DependencyConverters::JsonObjectToNativeDependency(const Core::Json::JsonObject& json)
{
    // Nothing is required, so a dependency may give only its Debian or only its RPM names.
    static const QList<QString> required;
    using DataModel::NativeDependency;
    NativeDependency dependency;
    SetValue(u"type"_s, &dependency, json, &NativeDependency::SetType, dependencyType, required);
    // The Debian and RPM setters belong to the two searcher classes, each filling its own part of
    // the same dependency.
    SetValue(u"debName"_s, &dependency, json, &DataModel::DebSearcher::SetDebName, &JsonValueBase::GetString, required);
    SetValue(u"debVersion"_s, &dependency, json, &DataModel::DebSearcher::SetDebVersion, &JsonValueBase::GetString,
             required);
    SetValue(u"rpmName"_s, &dependency, json, &DataModel::RpmSearcher::SetRpmName, &JsonValueBase::GetString, required);
    SetValue(u"rpmVersion"_s, &dependency, json, &DataModel::RpmSearcher::SetRpmVersion, &JsonValueBase::GetString,
             required);
    // An entry without `type` throws, although the list itself is optional.
    PushBackAllObj(u"supportedOS"_s, json, &dependency, &NativeDependency::PushBackSupportedOperatingSystem,
                   JsonObjectToOperatingSystemDefinition, required);
    return dependency;
}

DataModel::OperatingSystemDefinition
DependencyConverters::JsonObjectToOperatingSystemDefinition(const Core::Json::JsonObject& json)
{
    static const QList<QString> required{u"type"_s};
    using DataModel::OperatingSystemDefinition;
    OperatingSystemDefinition definition;
    SetValue(u"type"_s, &definition, json, &OperatingSystemDefinition::SetOperatingSystem, &JsonValueBase::GetString,
             required);
    // Keep this after `type`: how the version is understood depends on the operating system
    // already set. It is optional, so a definition may name a system alone.
    SetValue(u"version"_s, &definition, json, &OperatingSystemDefinition::SetVersion, &JsonValueBase::GetString,
             required);
    return definition;
}

} // namespace ZolvaInstaller
