/*
 * Tells which IDE integrations a package offers: Eclipse from its integration data, Visual Studio
 * and its Build Tools from the package's variables. The two Visual Studio queries share one helper
 * and differ in the list of supported versions and in the suffix put into the variable's name.
 */
#include "installclient/installerstate/i_ide_package.h"

#include "core/core_constants.h"
#include "installclient/engine/ide_integration_data.h"
#include "metavariables/meta_variables_manager.h"

namespace ZolvaInstaller::InstallClient::InstallerState {

namespace {

// The supported versions whose need-integration flag has a value.
QList<Core::Version> FlaggedVersions(MetaVariables::MetaVariablesManager* variables, const QStringList& supported,
                                     const QString& kindSuffix)
{
    QList<Core::Version> versions;
    // Without variables the list is empty, as if no version were flagged.
    if (!variables) {
        return versions;
    }
    for (const QString& entry : supported) {
        const QVariant value = variables->GetValue(Core::visualStudioNeedIntegrationPrefix + entry + kindSuffix +
                                                       Core::visualStudioNeedIntegrationSuffix,
                                                   false);
        // Only the presence of a value counts, so a flag that holds false still lists its version.
        if (value.isValid() && !value.isNull()) {
            // Cuts the prefix's length off the entry: the prefix followed by "17" gives version
            // 17.
            versions.append(Core::Version(entry.mid(Core::visualStudioPrefix.size())));
        }
    }
    return versions;
}

} // namespace

bool IIDEPackage::IsEmbeddedEclipseAvailable() const
{
    return GetIDEIntegrationData().IsEmbeddedEclipseAvailable();
}

QList<Core::Version> IIDEPackage::GetAvailableVisualStudioVersions() const
{
    return FlaggedVersions(GetPackageVariables(), Core::visualStudioVersionsSupported, QString());
}

QList<Core::Version> IIDEPackage::GetAvailableVisualStudioBuildToolsVersions() const
{
    return FlaggedVersions(GetPackageVariables(), Core::vsBuildToolsVersionsSupported,
                           Core::visualStudioBuildToolsSuffix);
}

} // namespace ZolvaInstaller::InstallClient::InstallerState
