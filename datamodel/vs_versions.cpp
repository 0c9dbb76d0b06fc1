#include "datamodel/vs_versions_p.h"

#include "core/log/log.h"
#include "datamodel/first_entry_p.h"

namespace ZolvaInstaller::DataModel {

void PushBackVSVersion(QList<Core::Version>& versions, const QString& text, const QString& actionId,
                       const QString& warning)
{
    if (!AppendIfAbsent(versions, Core::Version(text))) {
        Core::Log::LogWarning(warning.arg(actionId, text));
    }
}

} // namespace ZolvaInstaller::DataModel
