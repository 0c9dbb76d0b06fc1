/*
 * Converts the data model's enumerations to text and back. The mapper classes share two templates:
 * Find looks a text up in a table, and TextOf searches the same table backwards, so one table
 * serves both directions. Both throw Core::CoreException on a miss. The Eclipse and Xcode source
 * functions at the end use no table and fall back to "none" instead of throwing.
 */
#include "datamodel/enum_texts.h"

#include "core/core_exception.h"

#include <QStringList>

namespace ZolvaInstaller::DataModel {

namespace {

// `unknownText` and `missingText` hold "%1" for the text as given or the value.
template <class Enum>
Enum Find(const QHash<QString, Enum>& table, const QString& key, const QString& given, const char* unknownText)
{
    // The key is what the table is searched for, while the given text appears in the message; they
    // differ when the caller has lowered the case.
    const auto found = table.constFind(key);
    if (found == table.cend()) {
        Core::CoreException failure(QString::fromLatin1(unknownText).arg(given));
        QStringList allowed = table.keys();
        // A QHash returns its keys in no fixed order, so they are sorted to keep the message
        // stable. An unknown dependency type, for example, lists "optional, recommended,
        // required".
        allowed.sort();
        failure.SetAllowed(allowed.join(", "));
        throw failure;
    }
    return found.value();
}

// Searches the table by value, which takes time linear in its size. Each value must stand under
// one key only, or the text returned for it would be arbitrary.
template <class Enum> QString TextOf(const QHash<QString, Enum>& table, Enum value, const char* missingText)
{
    const QString text = table.key(value);
    // QHash::key returns a default-constructed, thus null, string when no entry has the value.
    if (text.isNull()) {
        // An enumerator added without a table entry ends up here, with its value in the message in
        // place of a name.
        throw Core::CoreException(QString::fromLatin1(missingText).arg(ValueOf(value)));
    }
    return text;
}

} // namespace

// Filled in this order during the static initialisation of this file.
const QHash<QString, ManifestType> ManifestTypeMapper::strToManifestTypeMapping = {
    {"component", ManifestType::component},
    {"product", ManifestType::product},
    {"bootstrapper", ManifestType::bootstrapper},
    {"installer", ManifestType::installer},
    {"stowkeeper", ManifestType::stowkeeper},
    {"channelmanifest", ManifestType::channelmanifest},
    {"contentmanifest", ManifestType::contentmanifest},
    {"cupfilemanifest", ManifestType::cupfilemanifest},
    {"packagemanifest", ManifestType::packagemanifest},
    {"sessionmanifest", ManifestType::sessionmanifest},
    {"statemanifest", ManifestType::statemanifest},
    {"cup", ManifestType::cup},
    {"exe", ManifestType::exe},
    {"msi", ManifestType::msi},
    {"rpm", ManifestType::rpm},
    {"tgz", ManifestType::tgz},
    {"zip", ManifestType::zip},
    {"filelistmanifest", ManifestType::filelistmanifest},
    {"downloadconfig", ManifestType::downloadconfig},
    {"sharedmanifest", ManifestType::sharedmanifest},
};

// The texts carry a hyphen that the enumerators cannot, so "pre-install" is found and "preInstall"
// is refused.
const QHash<QString, ExecutionType> ExecutionTypeMapper::strToExecutionTypeMapping = {
    {"pre-install", ExecutionType::preInstall},
    {"post-install", ExecutionType::postInstall},
    {"pre-remove", ExecutionType::preRemove},
    {"post-remove", ExecutionType::postRemove},
};

// The extern declaration in the header gives this constant external linkage; without it, a const
// at namespace scope would be private to this file.
const QHash<QString, InstallationState> installationStateMap = {
    {"installed", InstallationState::installed},
    {"notinstalled", InstallationState::notinstalled},
};

// EclipsePackage also reads this table to name a repeated target in its warning.
const QHash<QString, EclipsePluginTarget> eclipsePluginTargetMap = {
    {"custom", EclipsePluginTarget::custom},
    {"embedded", EclipsePluginTarget::embedded},
};

// Keys must be lower case, because FromString lowers its text before the lookup; a key with a
// capital could never be found.
const QHash<QString, FileSystemType> FileSystemTypeMapper::strToFileSystemTypeMapping = {
    {"apfs", FileSystemType::apfs},   {"btrfs", FileSystemType::btrfs},     {"cifs", FileSystemType::cifs},
    {"exfat", FileSystemType::exfat}, {"ext", FileSystemType::ext},         {"fat", FileSystemType::fat},
    {"hfs", FileSystemType::hfs},     {"ntfs", FileSystemType::ntfs},       {"smbf", FileSystemType::smbf},
    {"xfs", FileSystemType::xfs},     {"overlay", FileSystemType::overlay},
};

// Lower-case keys are required here too, for the same reason.
const QHash<QString, DependencyType> DependencyTypeMapper::strToDependencyTypeMapping = {
    {"recommended", DependencyType::recommended},
    {"required", DependencyType::required},
    {"optional", DependencyType::optional},
};

ManifestType ManifestTypeMapper::FromString(const QString& text)
{
    // The text serves as key and as message text unchanged, so "Product" fails although "product"
    // is listed.
    return Find(strToManifestTypeMapping, text, text,
                "'%1' is unknown manifest type name. Conversion to manifest type is failed.");
}

QString ManifestTypeMapper::ToString(ManifestType value)
{
    return TextOf(strToManifestTypeMapping, value,
                  "'%1' is missing in manifest type mapping table. Conversion to string is failed.");
}

ExecutionType ExecutionTypeMapper::FromString(const QString& text)
{
    return Find(strToExecutionTypeMapping, text, text,
                "'%1' is unknown execution type name. Conversion to execution type is failed.");
}

QString ExecutionTypeMapper::ToString(ExecutionType value)
{
    return TextOf(strToExecutionTypeMapping, value,
                  "'%1' is missing in execution type mapping table. Conversion to string is failed.");
}

FileSystemType FileSystemTypeMapper::FromString(const QString& text)
{
    // Only the key is lowered: "NTFS" finds ntfs, while an unknown "MyFS" is reported as written.
    return Find(strToFileSystemTypeMapping, text.toLower(), text,
                "'%1' is unknown file system type. Conversion to file system type is failed.");
}

QString FileSystemTypeMapper::ToString(FileSystemType value)
{
    return TextOf(strToFileSystemTypeMapping, value,
                  "'%1' is missing in file system type mapping table. Conversion to string is failed.");
}

DependencyType DependencyTypeMapper::FromString(const QString& text)
{
    // "Required" finds required; a failure still quotes the original spelling.
    return Find(strToDependencyTypeMapping, text.toLower(), text,
                "'%1' is unknown dependency type. Conversion to dependency type is failed.");
}

QString DependencyTypeMapper::ToString(DependencyType value)
{
    return TextOf(strToDependencyTypeMapping, value,
                  "'%1' is missing in dependency type mapping table. Conversion to string is failed.");
}

QString EclipseSourceToString(const EclipseSource& source)
{
    switch (source) {
    case EclipseSource::custom:
        return QStringLiteral("custom");
    case EclipseSource::embedded:
        return QStringLiteral("embedded");
    // Covers none and also any value outside the enumeration, so the switch always returns a text.
    default:
        return QStringLiteral("none");
    }
}

QString XCodeSourceToString(const XCodeSource& source)
{
    // Xcode has no embedded choice here, so one comparison is enough.
    return source == XCodeSource::custom ? QStringLiteral("custom") : QStringLiteral("none");
}

EclipseSource StringToEclipseSource(const QString& text)
{
    // Lowered once for both comparisons. "Embedded" is read as embedded and written back as
    // "embedded", so a round trip normalises the case.
    const QString lower = text.toLower();
    if (lower == u"custom") {
        return EclipseSource::custom;
    }
    if (lower == u"embedded") {
        return EclipseSource::embedded;
    }
    // An empty text, "none" and a misspelling all end here and cannot be told apart afterwards.
    return EclipseSource::none;
}

XCodeSource StringToXCodeSource(const QString& text)
{
    // "embedded" means something for Eclipse only; here it gives none like any other unknown text.
    return text.toLower() == u"custom" ? XCodeSource::custom : XCodeSource::none;
}

} // namespace ZolvaInstaller::DataModel
