/*
 * Checks or parses each new criterion before assigning it.
 */
#include "datamodel/searchers/deb_searcher.h"

#include "datamodel/any_version_range.h"
#include "datamodel/text_format_p.h"

namespace ZolvaInstaller::DataModel {

DebSearcher::DebSearcher() : debVersion(AnyVersionRange()) {}

void DebSearcher::SetDebName(const QString& name)
{
    // An empty name fails this check too, so a name once set cannot be cleared here.
    TextFormat::CheckDebName(name);
    debName = name;
}

void DebSearcher::SetDebVersion(const QString& range)
{
    debVersion = Core::VersionRange(range);
}

} // namespace ZolvaInstaller::DataModel
