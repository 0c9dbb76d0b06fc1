#pragma once

#include "core/version_range.h"
#include "datamodel/datamodel_enums.h"
#include "datamodel/indexed_list.h"

#include <QString>

namespace ZolvaInstaller::DataModel {

// The family of an operating system.
enum class OperatingSystemType : qint32 { Unknown = 0, Linux = 1, macOS = 2, Windows = 3 };

// One operating system or Linux distribution with the versions admitted
// (any version by default). The prerequisite checks compare it with the
// running system and name their checks after ToString().
class OperatingSystemDefinition {
public:
    OperatingSystemDefinition();

    // Sets system and family from a name in any letter case ("macos",
    // "ubuntu", ...). An unknown name resets both to unknown, then throws
    // Core::LogicErrorException "Incorrect OS: " plus the text.
    void SetOperatingSystem(const QString& name);
    // Parses a version range. On macOS, bounds 10.16 and later are renumbered
    // the way the system itself counts them (10.16 is 11.0, 10.17 is 12.0),
    // so the operating system must be set first. Throws the range parser's or
    // constructor's Core::LogicErrorException; a range that is invalid after
    // renumbering stays as parsed.
    void SetVersion(const QString& range);

    OperatingSystem GetOperatingSystem() const { return operatingSystem; }
    // The display name, "Unknown" for an unknown system.
    QString GetOperatingSystemString() const;
    OperatingSystemType GetOperatingSystemType() const { return family; }
    // "Linux", "macOS", "Windows" or "Unknown".
    QString GetOperatingSystemTypeString() const;
    Core::VersionRange GetVersion() const { return version; }

    // Display name, "-", then the range in bracket notation.
    QString ToString() const;

private:
    OperatingSystem operatingSystem = OperatingSystem::unknown;
    OperatingSystemType family = OperatingSystemType::Unknown;
    Core::VersionRange version;
};

// Lists of definitions refuse a second one for the same system with an equal
// range (ListMatch::SameVersion).
namespace ListKey {
struct System {
    qint32 operator()(const OperatingSystemDefinition& definition) const
    {
        return ValueOf(definition.GetOperatingSystem());
    }
};
} // namespace ListKey

using OperatingSystemDefinitionList = IndexedList<OperatingSystemDefinition, ListKey::WithVersion<ListKey::System>>;

} // namespace ZolvaInstaller::DataModel
