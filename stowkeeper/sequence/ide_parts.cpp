/*
 * Runs the Xcode part and then the Eclipse part of an IDE step, and supplies the data both kinds
 * of step need. Each part goes through RunPart, which reads its variable, calls the tool and turns
 * failures into log lines, so the caller gets the values back but not the outcome.
 */
#include "stowkeeper/sequence/ide_parts_p.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "datamodel/package/unified_package_manifest.h"
#include "stowkeeper/data_manager.h"
#include "stowkeeper/sequence/string_variable_value.h"

namespace ZolvaInstaller::Stowkeeper::Sequence {

using Core::Log;

namespace {

QString RunPart(const QString& stepName, MetaVariables::MetaVariablesManager& variables, const QString& variable,
                const QString& ide, const IDETool& tool)
{
    // Declared outside the try so that the value is still returned and logged when the tool fails.
    // It stays empty if reading the variable throws.
    QString value;
    try {
        value = GetStringVariableValue(variable, variables);
        if (value.isEmpty()) {
            Log::LogInfo(QString("Step %1 is skipped for %2 IDE since %3 variable is not set").arg(stepName, ide, variable));
            return value;
        }
        if (tool.run(value) == 0) {
            return value;
        }
    } catch (const Core::CoreException& error) {
        Log::LogError(QString("Step %1: %2").arg(stepName, error.GetReason()));
    } catch (const std::exception& error) {
        Log::LogError(QString("Step %1: %2").arg(stepName, QString::fromLocal8Bit(error.what())));
    }
    // Reached by a non-zero result and by both handlers, so an exception logs its reason and then
    // this line.
    Log::LogError(tool.failure.arg(value));
    return value;
}

} // namespace

IDEParts RunIDEParts(const QString& stepName, MetaVariables::MetaVariablesManager& variables, const IDETool& xcode,
                     const IDETool& eclipse)
{
    IDEParts parts;
    parts.xcodeVersion = RunPart(stepName, variables, "XcodeVersion", "Xcode", xcode);
    parts.eclipsePath = RunPart(stepName, variables, "EclipsePath", "Eclipse", eclipse);
    return parts;
}

DataModel::Eclipse EclipseBlockOf(const DataManager& data)
{
    return data.unifiedPackageManifest ? data.unifiedPackageManifest->GetIDEIntegration().GetEclipseIDE()
                                       : DataModel::Eclipse();
}

QString XcodeRegistrantOf(const DataManager& data)
{
    if (!data.unifiedPackageManifest) {
        return QString();
    }
    // Id "pkg" in folder "/opt/x" gives "pkg in /opt/x". The install step registers this text and
    // the remove step passes it to withdraw the entry, so both must build it alike.
    return data.unifiedPackageManifest->GetObjectId() + " in " + data.GetInstallDir();
}

} // namespace ZolvaInstaller::Stowkeeper::Sequence
