/*
 * Parses a version text, adds it to a list without repeats and logs a refused repeat.
 */
#include "datamodel/vs_versions_p.h"

#include "core/log/log.h"

namespace ZolvaInstaller::DataModel {

void PushBackVSVersion(VSVersionList& versions, const QString& text, const QString& actionId,
                       const QString& warning)
{
    if (!versions.AppendUnique(Core::Version(text))) {
        // One arg call fills both places, so a "%2" inside the action's id is not replaced.
        Core::Log::LogWarning(warning.arg(actionId, text));
    }
}

} // namespace ZolvaInstaller::DataModel
