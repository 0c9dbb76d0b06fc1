/*
 * Defines the tables from manifest texts to enumeration values and the functions that read a
 * single JSON value through them. Most of these functions go through Strict, which looks the text
 * up as written and turns a miss into an exception listing the allowed texts. The last two use
 * Core::StringToEnum with maps of the data model and fail differently. A table also serves the
 * binder that lower-cases its input first, so a key with a capital letter would be found by Strict
 * but never by that binder.
 */
#include "manifestloader/manifest_enumeration_tables.h"

#include "core/json/json_value_base.h"
#include "datamodel/enum_texts.h"
#include "manifestloader/manifest_schema_exception.h"

#include <QStringList>

namespace ZolvaInstaller {

namespace {

using DataModel::CoexistenceAction;
using DataModel::HostArchitecture;
using DataModel::IDE;
using DataModel::OperatingSystem;
using DataModel::PreRequisiteSequence;
using DataModel::PreRequisiteType;
using DataModel::ReleaseType;

// The exact text of `value` in `table`, or ManifestSchemaException `unknown`
// with the table's texts as what is allowed.
template <class Enum>
Enum Strict(const QHash<QString, Enum>& table, const Core::Json::JsonValueBase& value, const char* unknown)
{
    // A value that is not a string already throws in GetString. The text is not lower-cased:
    // "SHA256" fails here, although the table form of SetValue would accept it.
    const auto found = table.constFind(value.GetString());
    if (found == table.cend()) {
        ManifestSchemaException failure(QString::fromLatin1(unknown));
        QStringList allowed = table.keys();
        // QHash returns its keys in no defined order; sorting keeps the message the same from run
        // to run, such as "sha256, sha384, sha512".
        allowed.sort();
        failure.SetAllowed(allowed.join(", "));
        // The exception has no member path yet. A Within or WithinElement around the call adds the
        // key or the index as it passes.
        throw failure;
    }
    return found.value();
}

} // namespace

// "unknown" is itself an accepted text and yields OperatingSystem::unknown without a failure. A
// text outside the table, such as "linux", throws in ConvertToEnumOS.
const QHash<QString, OperatingSystem> ManifestEnumerationTables::operatingSystem = {
    {"unknown", OperatingSystem::unknown},
    {"macos", OperatingSystem::macos},
    {"windowsclient", OperatingSystem::windowsclient},
    {"windowsserver", OperatingSystem::windowsserver},
    {"centos", OperatingSystem::centos},
    {"debian", OperatingSystem::debian},
    {"fedora", OperatingSystem::fedora},
    {"redhat", OperatingSystem::redhat},
    {"ubuntu", OperatingSystem::ubuntu},
    {"sles", OperatingSystem::sles},
    {"vantalinux", OperatingSystem::vantalinux},
    {"amazonlinux", OperatingSystem::amazonlinux},
    {"kalilinux", OperatingSystem::kalilinux},
    {"rockylinux", OperatingSystem::rockylinux},
};

const QHash<QString, IDE> ManifestEnumerationTables::ide = {
    {"unknown", IDE::unknown}, {"eclipse", IDE::eclipse}, {"vs2010", IDE::vs2010}, {"vs2013", IDE::vs2013},
    {"vs2015", IDE::vs2015},   {"vs2017", IDE::vs2017},   {"vs2019", IDE::vs2019}, {"vs2022", IDE::vs2022},
};

// Overlaps with `ide` in its values but not in its texts: "2019" here and "vs2019" there both give
// IDE::vs2019, and neither table accepts the other's spelling. A new Visual Studio release needs
// an entry in both to be readable both ways.
const QHash<QString, IDE> ManifestEnumerationTables::visualStudio = {
    {"2010", IDE::vs2010}, {"2013", IDE::vs2013}, {"2015", IDE::vs2015},
    {"2017", IDE::vs2017}, {"2019", IDE::vs2019}, {"2022", IDE::vs2022},
};

const QHash<QString, Core::ChecksumAlgorithm> ManifestEnumerationTables::checksumAlgorithm = {
    {"sha256", Core::ChecksumAlgorithm::Sha256},
    {"sha384", Core::ChecksumAlgorithm::Sha384},
    {"sha512", Core::ChecksumAlgorithm::Sha512},
};

const QHash<QString, CoexistenceAction> ManifestEnumerationTables::coexistenceAction = {
    {"optional-remove", CoexistenceAction::optionalRemove},
    {"remove", CoexistenceAction::remove},
};

const QHash<QString, Core::InstallMode> ManifestEnumerationTables::installMode = {
    {"install", Core::InstallMode::Install},
    {"modify", Core::InstallMode::Modify},
    {"repair", Core::InstallMode::Repair},
    {"remove", Core::InstallMode::Remove},
};

// The texts are hyphenated while the enumerators are in camel case, so one cannot be derived from
// the other: "critical-retry" is accepted, "criticalRetry" is not, and lower-casing it to
// "criticalretry" does not help either.
const QHash<QString, PreRequisiteType> ManifestEnumerationTables::preRequisiteType = {
    {"critical", PreRequisiteType::critical},
    {"critical-retry", PreRequisiteType::criticalRetry},
    {"warning", PreRequisiteType::warning},
    {"warning-retry", PreRequisiteType::warningRetry},
};

const QHash<QString, PreRequisiteSequence> ManifestEnumerationTables::preRequisiteSequence = {
    {"after-loading", PreRequisiteSequence::afterLoading},
    {"after-component-selection", PreRequisiteSequence::afterComponentSelection},
    {"before-install", PreRequisiteSequence::beforeInstall},
};

const QHash<QString, ReleaseType> ManifestEnumerationTables::releaseType = {
    {"alpha", ReleaseType::alpha},           {"beta", ReleaseType::beta}, {"gold", ReleaseType::gold},
    {"prerelease", ReleaseType::prerelease}, {"nda", ReleaseType::nda},
};

// There are no aliases: "amd64" and "x86_64" count as unknown texts.
const QHash<QString, HostArchitecture> ManifestEnumerationTables::hostArchitecture = {
    {"x86", HostArchitecture::x86},
    {"x64", HostArchitecture::x64},
};

// These two are references to the data model's tables, not copies. Binding a reference does not
// read the table, so it does not matter which source file's static objects are initialised first;
// a copy made here could be taken from a table that is still empty.
const QHash<QString, DataModel::DependencyType>& ManifestEnumerationTables::dependencyType =
    DataModel::DependencyTypeMapper::strToDependencyTypeMapping;
const QHash<QString, DataModel::ExecutionType>& ManifestEnumerationTables::executionType =
    DataModel::ExecutionTypeMapper::strToExecutionTypeMapping;

OperatingSystem ManifestEnumerationTables::ConvertToEnumOS(const Core::Json::JsonValueBase& value)
{
    return Strict(operatingSystem, value, "Unknown OS!");
}

IDE ManifestEnumerationTables::ConvertToEnumIDE(const Core::Json::JsonValueBase& value)
{
    return Strict(ide, value, "Unknown IDE!");
}

// For places that give the year alone; "vs2019" throws here, and so do "eclipse" and "unknown",
// which this table lacks.
IDE ManifestEnumerationTables::ConvertToEnumIDEVisualStudio(const Core::Json::JsonValueBase& value)
{
    return Strict(visualStudio, value, "Unknown VisualStudio!");
}

Core::ChecksumAlgorithm
ManifestEnumerationTables::ConvertToEnumChecksumAlgorithm(const Core::Json::JsonValueBase& value)
{
    // An algorithm without an entry, such as "sha1" or "md5", is an error here and is not skipped.
    return Strict(checksumAlgorithm, value, "Unknown Checksum Algorithm!");
}

CoexistenceAction ManifestEnumerationTables::ConvertToEnumCoexistenceAction(const Core::Json::JsonValueBase& value)
{
    return Strict(coexistenceAction, value, "Unknown Coexistence Action!");
}

Core::InstallMode ManifestEnumerationTables::ConvertToEnumInstallMode(const Core::Json::JsonValueBase& value)
{
    return Strict(installMode, value, "Unknown Install Mode!");
}

PreRequisiteType ManifestEnumerationTables::ConvertToEnumPreRequestType(const Core::Json::JsonValueBase& value)
{
    return Strict(preRequisiteType, value, "Unknown PreRequisite Type!");
}

PreRequisiteSequence
ManifestEnumerationTables::ConvertToEnumPreRequisiteSequence(const Core::Json::JsonValueBase& value)
{
    return Strict(preRequisiteSequence, value, "Unknown PreRequisite Sequence!");
}

HostArchitecture ManifestEnumerationTables::ConvertToEnumArchitecture(const Core::Json::JsonValueBase& value)
{
    return Strict(hostArchitecture, value, "Unknown Host Architecture!");
}

// The table belongs to the data model, so a dependency type added there is accepted here, and
// listed among the allowed texts, without a change to this function.
DataModel::DependencyType ManifestEnumerationTables::ConvertToEnumDependencyType(const Core::Json::JsonValueBase& value)
{
    return Strict(dependencyType, value, "Unknown Dependency Type!");
}

DataModel::ExecutionType ManifestEnumerationTables::ConvertToEnumExecutionType(const Core::Json::JsonValueBase& value)
{
    return Strict(executionType, value, "Unknown Execution Type!");
}

ReleaseType ManifestEnumerationTables::ConvertToEnumReleaseType(const Core::Json::JsonValueBase& value)
{
    return Strict(releaseType, value, "Unknown Release Type!");
}

// Does not go through Strict: an unknown text raises Core::CoreException, so a handler that
// catches only ManifestSchemaException would miss it, and no list of allowed texts is attached
// here.
DataModel::InstallationState
ManifestEnumerationTables::ConvertToEnumInstallationState(const Core::Json::JsonValueBase& value)
{
    return Core::StringToEnum(value.GetString(), DataModel::installationStateMap);
}

// Fails in the same way as the installation state above; the comparison of texts is that of
// Core::StringToEnum.
DataModel::EclipsePluginTarget
ManifestEnumerationTables::ConvertToEnumEclipsePluginTarget(const Core::Json::JsonValueBase& value)
{
    return Core::StringToEnum(value.GetString(), DataModel::eclipsePluginTargetMap);
}

} // namespace ZolvaInstaller
