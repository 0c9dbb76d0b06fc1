/*
 * Validates the package name or parses the range first and assigns last.
 */
#include "datamodel/searchers/rpm_searcher.h"

#include "datamodel/any_version_range.h"
#include "datamodel/text_format_p.h"

namespace ZolvaInstaller::DataModel {

RpmSearcher::RpmSearcher() : rpmVersion(AnyVersionRange()) {}

void RpmSearcher::SetRpmName(const QString& name)
{
    // Throws for an empty name as well, so this setter cannot deactivate the searcher again.
    TextFormat::CheckRpmName(name);
    rpmName = name;
}

void RpmSearcher::SetRpmVersion(const QString& range)
{
    rpmVersion = Core::VersionRange(range);
}

} // namespace ZolvaInstaller::DataModel
