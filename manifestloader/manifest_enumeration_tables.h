#pragma once

#include "core/checksum_algorithm.h"
#include "core/core_enums.h"
#include "datamodel/datamodel_enums.h"

#include <QHash>
#include <QString>

namespace ZolvaInstaller {

namespace Core::Json {
class JsonValueBase;
}

// The texts with which manifests spell enumeration values. Every table
// holds lower-case texts only and is filled before main, then only read, so
// any thread may use it.
//
// Two ways to read them:
// - the table form of ManifestFieldBinding::SetValue, for a value bound by
//   key: lower-cases the text first and drops an unknown text under an
//   optional key;
// - the ConvertToEnum family below, for one JSON value (typically an element
//   of an array): takes the text exactly as written and throws
//   ManifestSchemaException "Unknown X!" for any text the table lacks. A
//   value that is not a string throws LogicErrorException "JSON value '%1'
//   is not string" (%1 the key, or empty for an array element).
class ManifestEnumerationTables {
public:
    static const QHash<QString, DataModel::OperatingSystem> operatingSystem;
    // Xcode (8) has no text here; the data model spells supported IDEs itself.
    static const QHash<QString, DataModel::IDE> ide;
    // The IDE values keyed by the bare Visual Studio year ("2019").
    static const QHash<QString, DataModel::IDE> visualStudio;
    // In strength order: checksum verification checks the strongest listed.
    static const QHash<QString, Core::ChecksumAlgorithm> checksumAlgorithm;
    static const QHash<QString, DataModel::CoexistenceAction> coexistenceAction;
    // install, modify, repair, remove; the other modes have no text.
    static const QHash<QString, Core::InstallMode> installMode;
    static const QHash<QString, DataModel::PreRequisiteType> preRequisiteType;
    static const QHash<QString, DataModel::PreRequisiteSequence> preRequisiteSequence;
    static const QHash<QString, DataModel::ReleaseType> releaseType;
    static const QHash<QString, DataModel::HostArchitecture> hostArchitecture;
    // The data model's own tables, which spell the same texts.
    static const QHash<QString, DataModel::DependencyType>& dependencyType;
    static const QHash<QString, DataModel::ExecutionType>& executionType;

    static DataModel::OperatingSystem ConvertToEnumOS(const Core::Json::JsonValueBase& value);
    static DataModel::IDE ConvertToEnumIDE(const Core::Json::JsonValueBase& value);
    static DataModel::IDE ConvertToEnumIDEVisualStudio(const Core::Json::JsonValueBase& value);
    static Core::ChecksumAlgorithm ConvertToEnumChecksumAlgorithm(const Core::Json::JsonValueBase& value);
    static DataModel::CoexistenceAction ConvertToEnumCoexistenceAction(const Core::Json::JsonValueBase& value);
    static Core::InstallMode ConvertToEnumInstallMode(const Core::Json::JsonValueBase& value);
    static DataModel::PreRequisiteType ConvertToEnumPreRequestType(const Core::Json::JsonValueBase& value);
    static DataModel::PreRequisiteSequence ConvertToEnumPreRequisiteSequence(const Core::Json::JsonValueBase& value);
    static DataModel::HostArchitecture ConvertToEnumArchitecture(const Core::Json::JsonValueBase& value);
    static DataModel::DependencyType ConvertToEnumDependencyType(const Core::Json::JsonValueBase& value);
    static DataModel::ExecutionType ConvertToEnumExecutionType(const Core::Json::JsonValueBase& value);
    static DataModel::ReleaseType ConvertToEnumReleaseType(const Core::Json::JsonValueBase& value);
    // Through the data model's tables and Core::StringToEnum: an unknown text
    // throws Core::CoreException "'%1' is unknown enum type name. Conversion
    // to string is failed.".
    static DataModel::InstallationState ConvertToEnumInstallationState(const Core::Json::JsonValueBase& value);
    static DataModel::EclipsePluginTarget ConvertToEnumEclipsePluginTarget(const Core::Json::JsonValueBase& value);
};

} // namespace ZolvaInstaller
