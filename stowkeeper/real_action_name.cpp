/*
 * Turns a real action into the text used for it in log lines. The switch has no default, so a
 * compiler can warn when a new enumerator lacks a case; a value outside the enumeration leaves the
 * switch and gets the unknown text.
 */
#include "stowkeeper/real_action_name.h"

namespace ZolvaInstaller::Stowkeeper {

QString GetRealActionName(RealAction realAction)
{
    switch (realAction) {
    case RealAction::None:
        return QStringLiteral("RealAction::None");
    case RealAction::Install:
        return QStringLiteral("RealAction::Install");
    case RealAction::Repair:
        return QStringLiteral("RealAction::Repair");
    case RealAction::Remove:
        return QStringLiteral("RealAction::Remove");
    case RealAction::RegisterOnly:
        return QStringLiteral("RealAction::RegisterOnly");
    case RealAction::UnRegisterOnly:
        return QStringLiteral("RealAction::UnRegisterOnly");
    case RealAction::CompleteSession:
        return QStringLiteral("RealAction::CompleteSession");
    }
    return QStringLiteral("RealAction::Unknown");
}

} // namespace ZolvaInstaller::Stowkeeper
