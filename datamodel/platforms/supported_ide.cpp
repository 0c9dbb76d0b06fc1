/*
 * Maps the text naming an IDE to its enum value and parses the range of admitted versions. SetIDE
 * tries a loose match for Eclipse first, then exact names for the rest, and throws when none fits.
 * The two setters do not depend on each other, so they can be called in either order.
 */
#include "datamodel/platforms/supported_ide.h"

#include "core/core_exception.h"
#include "datamodel/any_version_range.h"

#include <array>

namespace ZolvaInstaller::DataModel {

namespace {

struct KnownIde {
    const char16_t* shortName;
    const char16_t* longName;
    IDE ide;
};

constexpr std::array<KnownIde, 6> visualStudios = {{
    {u"vs2010", u"visualstudio2010", IDE::vs2010},
    {u"vs2013", u"visualstudio2013", IDE::vs2013},
    {u"vs2015", u"visualstudio2015", IDE::vs2015},
    {u"vs2017", u"visualstudio2017", IDE::vs2017},
    {u"vs2019", u"visualstudio2019", IDE::vs2019},
    {u"vs2022", u"visualstudio2022", IDE::vs2022},
}};

} // namespace

SupportedIDE::SupportedIDE() : version(AnyVersionRange()) {}

void SupportedIDE::SetIDE(const QString& name)
{
    // Tested before the exact names, so a text such as "vs2019 eclipse" ends up as eclipse.
    if (name.contains(u"eclipse", Qt::CaseInsensitive)) {
        ide = IDE::eclipse;
        return;
    }
    const QString lower = name.toLower();
    for (const KnownIde& known : visualStudios) {
        if (lower == QStringView(known.shortName) || lower == QStringView(known.longName)) {
            ide = known.ide;
            return;
        }
    }
    if (lower == u"xcode") {
        ide = IDE::xcode;
        return;
    }
    ide = IDE::unknown;
    throw Core::LogicErrorException("Incorrect IDE: " + name);
}

void SupportedIDE::SetVersion(const QString& range)
{
    version = Core::VersionRange(range);
}

} // namespace ZolvaInstaller::DataModel
