/*
 * Turns the system names and version ranges of a manifest into an enum value, a family and a
 * parsed range, and turns them back into display text. One table serves both directions:
 * SetOperatingSystem searches it by name, GetOperatingSystemString by enum value. The family found
 * by SetOperatingSystem steers SetVersion, which renumbers old macOS bounds only if the family is
 * already macOS.
 */
#include "datamodel/platforms/operating_system_definition.h"

#include "core/core_exception.h"
#include "datamodel/any_version_range.h"

#include <array>
#include <optional>

namespace ZolvaInstaller::DataModel {

namespace {

struct KnownSystem {
    const char16_t* name; // as manifests write it, lower case
    OperatingSystem system;
    OperatingSystemType family;
    const char* displayName;
};

// The count must match the rows: a row too many does not compile, and a count too high adds an
// empty row with a null name.
constexpr std::array<KnownSystem, 13> knownSystems = {{
    {u"macos", OperatingSystem::macos, OperatingSystemType::macOS, "macOS"},
    {u"windowsclient", OperatingSystem::windowsclient, OperatingSystemType::Windows, "Windows Client"},
    {u"windowsserver", OperatingSystem::windowsserver, OperatingSystemType::Windows, "Windows Server"},
    {u"centos", OperatingSystem::centos, OperatingSystemType::Linux, "CentOS"},
    {u"debian", OperatingSystem::debian, OperatingSystemType::Linux, "Debian"},
    {u"fedora", OperatingSystem::fedora, OperatingSystemType::Linux, "Fedora"},
    {u"redhat", OperatingSystem::redhat, OperatingSystemType::Linux, "Red Hat"},
    {u"ubuntu", OperatingSystem::ubuntu, OperatingSystemType::Linux, "Ubuntu"},
    {u"sles", OperatingSystem::sles, OperatingSystemType::Linux, "SUSE Linux Enterprise Server"},
    {u"vantalinux", OperatingSystem::vantalinux, OperatingSystemType::Linux, "Vanta Linux"},
    {u"amazonlinux", OperatingSystem::amazonlinux, OperatingSystemType::Linux, "Amazon Linux"},
    {u"kalilinux", OperatingSystem::kalilinux, OperatingSystemType::Linux, "Kali Linux"},
    {u"rockylinux", OperatingSystem::rockylinux, OperatingSystemType::Linux, "Rocky Linux"},
}};

// macOS 11 and later once counted as 10.16, 10.17, ...
std::optional<Core::Version> RenumberedMacVersion(const Core::Version& version)
{
    // Bounds such as 10.15 or 11.3 give no value, which tells SetVersion to keep them. For the
    // others only the minor number counts: 10.18 gives 18 - 5 = 13, so 13.0.
    if (version.GetMajor() != 10 || version.GetMinor() < 16) {
        return std::nullopt;
    }
    // 10 + minor - 15, without the sum that overflows for the largest minor.
    return Core::Version(version.GetMinor() - 5, 0, QString(), QString());
}

} // namespace

OperatingSystemDefinition::OperatingSystemDefinition() : version(AnyVersionRange()) {}

void OperatingSystemDefinition::SetOperatingSystem(const QString& name)
{
    const QString lower = name.toLower();
    for (const KnownSystem& known : knownSystems) {
        if (lower == QStringView(known.name)) {
            operatingSystem = known.system;
            family = known.family;
            return;
        }
    }
    // Reset before the throw, so a caller that catches it does not go on with the previous system;
    // the version range is not touched.
    operatingSystem = OperatingSystem::unknown;
    family = OperatingSystemType::Unknown;
    throw Core::LogicErrorException("Incorrect OS: " + name);
}

void OperatingSystemDefinition::SetVersion(const QString& range)
{
    // A throw by the parser leaves the old range, because the assignment has not happened yet;
    // from here on the new range is in place.
    version = Core::VersionRange(range);
    if (family != OperatingSystemType::macOS) {
        return;
    }
    const std::optional<Core::Version> minimal = RenumberedMacVersion(version.GetMinimalVersion());
    const std::optional<Core::Version> maximal = RenumberedMacVersion(version.GetMaximalVersion());
    if (!minimal && !maximal) {
        return;
    }
    // A bound without a new number is carried over, as are both inclusion flags: 10.15 to 10.17
    // becomes 10.15 to 12.0. Renumbering can also turn a range around: 10.18 to 12.0 gives 13.0 to
    // 12.0.
    version =
        Core::VersionRange(minimal.value_or(version.GetMinimalVersion()), maximal.value_or(version.GetMaximalVersion()),
                           version.IsMinimalVersionIncluded(), version.IsMaximalVersionIncluded());
}

QString OperatingSystemDefinition::GetOperatingSystemString() const
{
    for (const KnownSystem& known : knownSystems) {
        if (known.system == operatingSystem) {
            return QString::fromLatin1(known.displayName);
        }
    }
    return QStringLiteral("Unknown");
}

QString OperatingSystemDefinition::GetOperatingSystemTypeString() const
{
    switch (family) {
    case OperatingSystemType::Linux:
        return QStringLiteral("Linux");
    case OperatingSystemType::macOS:
        return QStringLiteral("macOS");
    case OperatingSystemType::Windows:
        return QStringLiteral("Windows");
    default:
        return QStringLiteral("Unknown");
    }
}

QString OperatingSystemDefinition::ToString() const
{
    // Uses the display name, not the manifest's name, so redhat starts with "Red Hat-".
    return GetOperatingSystemString() + u'-' + version.ToString();
}

} // namespace ZolvaInstaller::DataModel
