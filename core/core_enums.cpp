/*
 * Holds the text form of each install mode, which StringToEnum looks up and EnumToString searches
 * in reverse.
 */
#include "core/core_enums.h"

namespace ZolvaInstaller::Core {

// Values must stay unique: EnumToString returns the first match, and QHash has no fixed order.
const QHash<QString, InstallMode> installModeMap = {
    {"none", InstallMode::None},         {"install", InstallMode::Install},
    {"modify", InstallMode::Modify},     {"repair", InstallMode::Repair},
    {"remove", InstallMode::Remove},     {"download", InstallMode::Download},
    {"consoleWriter", InstallMode::ConsoleWriter}, {"update", InstallMode::Update},
};

}  // namespace ZolvaInstaller::Core
