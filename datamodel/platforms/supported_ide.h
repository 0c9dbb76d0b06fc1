#pragma once

#include "core/version_range.h"
#include "datamodel/datamodel_enums.h"
#include "datamodel/indexed_list.h"

#include <QString>

namespace ZolvaInstaller::DataModel {

// One IDE with the versions admitted (any version by default).
class SupportedIDE {
public:
    SupportedIDE();

    // Any text containing "eclipse" (any case) is Eclipse; otherwise the
    // whole text, in any case, must be "vs2010" ... "vs2022",
    // "visualstudio2010" ... "visualstudio2022" or "xcode". An unknown name
    // resets the IDE to unknown, then throws Core::LogicErrorException
    // "Incorrect IDE: " plus the text.
    void SetIDE(const QString& name);
    // Throws the range parser's Core::LogicErrorException; the old range stays.
    void SetVersion(const QString& range);

    IDE GetIDE() const { return ide; }
    Core::VersionRange GetVersion() const { return version; }

private:
    IDE ide = IDE::unknown;
    Core::VersionRange version;
};

// Lists of supported IDEs refuse a second entry for the same IDE with an
// equal range (ListMatch::SameVersion).
namespace ListKey {
struct Ide {
    qint32 operator()(const SupportedIDE& entry) const { return ValueOf(entry.GetIDE()); }
};
} // namespace ListKey

using SupportedIDEList = IndexedList<SupportedIDE, ListKey::WithVersion<ListKey::Ide>>;

} // namespace ZolvaInstaller::DataModel
