/*
 * Turns a media resource into an image source that a user interface can load, preferring a file to
 * embedded data. The file route is open only to callers that pass a variables manager. Its helper
 * reports every failure as an empty string, which makes the reader fall back to the Base64 data
 * instead of giving up.
 */
#include "installclient/facade/splash_screen_resource.h"

#include "core/log/log.h"
#include "datamodel/display/media_resource.h"
#include "metavariables/meta_variables_manager.h"

#include <QFileInfo>
#include <QUrl>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

const QString base64ImagePrefix = QStringLiteral("data:image/png;base64,");

// The resolved file name when it names an existing file; empty otherwise,
// after a warning that says why.
QString ExistingSplashFile(const QString& fileName, MetaVariables::MetaVariablesManager& vars)
{
    bool resolved = false;
    const QString name = vars.ResolveAllNames(fileName, resolved);
    if (!resolved) {
        Log::LogWarning(QString("Cannot resolve splashscreen filename '%1'.").arg(name));
        return {};
    }
    if (name.isEmpty()) {
        Log::LogWarning("Splashscreen filename is absent.");
        return {};
    }
    if (!QFileInfo(name).isFile()) {
        Log::LogWarning("Splashscreen filename is provided, but the file does not exist.");
        return {};
    }
    return name;
}

} // namespace

bool readSplashscreenFromResource(const DataModel::MediaResource& resource, std::pair<QString, int>& out,
                                  MetaVariables::MetaVariablesManager* vars)
{
    const int scale = resource.GetScaleFactor();
    if (!resource.GetFileName().isEmpty() && vars) {
        const QString file = ExistingSplashFile(resource.GetFileName(), *vars);
        if (!file.isEmpty()) {
            out = {QUrl::fromLocalFile(file).toString(), scale};
            Log::LogInfo(QString("Splashscreen filename '%1' is provided.").arg(out.first));
            return true;
        }
    }
    // `out` is written even when there is no data, so after a false result it holds an empty
    // source with this resource's scale.
    out = {resource.GetBase64(), scale};
    if (out.first.isEmpty()) {
        return false;
    }
    // Data that already has the prefix is not given a second one; bare "iVBO" becomes
    // "data:image/png;base64,iVBO".
    if (!out.first.startsWith(base64ImagePrefix)) {
        out.first.prepend(base64ImagePrefix);
    }
    Log::LogInfo("Splashscreen is read from base64");
    return true;
}

} // namespace ZolvaInstaller::InstallClient
