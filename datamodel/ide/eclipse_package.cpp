/*
 * Adds two Eclipse specifics to a plug-in: a second version format, and a list of target kinds
 * without repeats.
 */
#include "datamodel/ide/eclipse_package.h"

#include "core/core_enums.h"
#include "core/log/log.h"
#include "datamodel/enum_texts.h"
#include "datamodel/first_entry_p.h"

namespace ZolvaInstaller::DataModel {

void EclipsePackage::SetVersion(const QString& version)
{
    try {
        // The ordinary format goes first, so the Eclipse reading applies only to texts it refuses.
        // The base class keeps the version private, hence StoreVersion.
        StoreVersion(Core::Version(version));
    } catch (const Core::LogicErrorException&) {
        // If this conversion throws too, the exception leaves the handler and the old version
        // stays, since nothing has been stored yet.
        StoreVersion(Core::Version::ConvertFromEclipseVersion(version));
    }
}

void EclipsePackage::PushBackSupportedTarget(EclipsePluginTarget target)
{
    if (AppendIfAbsent(supportedTargets, target)) {
        return;
    }
    QString targetText;
    try {
        targetText = Core::EnumToString(target, eclipsePluginTargetMap);
    } catch (const Core::CoreException&) {
        // A value without a table entry is shown as its number, so that a failed conversion cannot
        // turn a harmless repeat into an exception.
        targetText = QString::number(ValueOf(target));
    }
    Core::Log::LogWarning(
        QStringLiteral("<Eclipse package %1 already has supported target %2").arg(GetId(), targetText));
}

} // namespace ZolvaInstaller::DataModel
