/*
 * Checks how platform rules turn text into enum values and version ranges, and what they hold
 * after text that is not accepted. A definition needs its system before its range, because macOS
 * versions are renumbered while the range is being set and not afterwards. Setters fail in
 * different ways: an unknown name resets the value to unknown, while a range that does not parse
 * leaves the old one. Finished definitions go into a supported and an unsupported list, each with
 * its own duplicate check and warning.
 */
#include "datamodel/platforms/operating_system_definition.h"
#include "datamodel/platforms/supported_ide.h"
#include "datamodel/platforms/supported_operating_system.h"

#include "tests/datamodel/exception_matchers.h"
#include "tests/datamodel/log_capture.h"

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::DataModel;
using namespace ZolvaInstaller::Testing;

namespace {

// Sets the system first so that the macOS renumbering can apply to the range. With a null range
// SetVersion is not called and the definition keeps its default, which matches any version; an
// empty string that is not null would still be passed on.
OperatingSystemDefinition Definition(const QString& name, const QString& range = QString())
{
    OperatingSystemDefinition definition;
    definition.SetOperatingSystem(name);
    if (!range.isNull()) {
        definition.SetVersion(range);
    }
    return definition;
}

TEST(OperatingSystemDefinitionTest, NamesGiveSystemFamilyAndDisplayName)
{
    // Names are accepted in any case, as UBUNTU and windowsserver show. Setting the name also
    // fixes the family, so both Windows systems report Windows. The display name is a text of its
    // own and can differ from the accepted name: RedHat is shown as Red Hat.
    const struct {
        QString name;
        OperatingSystem system;
        OperatingSystemType family;
        QString displayName;
        QString familyName;
    } cases[] = {
        {"macOS", OperatingSystem::macos, OperatingSystemType::macOS, "macOS", "macOS"},
        {"WindowsClient", OperatingSystem::windowsclient, OperatingSystemType::Windows, "Windows Client", "Windows"},
        {"windowsserver", OperatingSystem::windowsserver, OperatingSystemType::Windows, "Windows Server", "Windows"},
        {"CentOS", OperatingSystem::centos, OperatingSystemType::Linux, "CentOS", "Linux"},
        {"debian", OperatingSystem::debian, OperatingSystemType::Linux, "Debian", "Linux"},
        {"fedora", OperatingSystem::fedora, OperatingSystemType::Linux, "Fedora", "Linux"},
        {"RedHat", OperatingSystem::redhat, OperatingSystemType::Linux, "Red Hat", "Linux"},
        {"UBUNTU", OperatingSystem::ubuntu, OperatingSystemType::Linux, "Ubuntu", "Linux"},
        {"sles", OperatingSystem::sles, OperatingSystemType::Linux, "SUSE Linux Enterprise Server", "Linux"},
        {"vantalinux", OperatingSystem::vantalinux, OperatingSystemType::Linux, "Vanta Linux", "Linux"},
        {"amazonlinux", OperatingSystem::amazonlinux, OperatingSystemType::Linux, "Amazon Linux", "Linux"},
        {"kalilinux", OperatingSystem::kalilinux, OperatingSystemType::Linux, "Kali Linux", "Linux"},
        {"rockylinux", OperatingSystem::rockylinux, OperatingSystemType::Linux, "Rocky Linux", "Linux"},
    };
    for (const auto& c : cases) {
        const OperatingSystemDefinition definition = Definition(c.name);
        EXPECT_EQ(definition.GetOperatingSystem(), c.system) << c.name.toStdString();
        EXPECT_EQ(definition.GetOperatingSystemType(), c.family) << c.name.toStdString();
        EXPECT_EQ(definition.GetOperatingSystemString(), c.displayName);
        EXPECT_EQ(definition.GetOperatingSystemTypeString(), c.familyName);
    }
}

TEST(OperatingSystemDefinitionTest, UnknownNameResetsBothThenThrows)
{
    // Starts from an accepted system, so the unknown values below prove that the failed call reset
    // both fields. The name windows is refused because only the client and server names are
    // systems; Windows itself is a family.
    OperatingSystemDefinition definition = Definition("ubuntu");
    EXPECT_TRUE(ThrowsLogicError([&] { definition.SetOperatingSystem("windows"); }, "Incorrect OS: windows"));
    EXPECT_EQ(definition.GetOperatingSystem(), OperatingSystem::unknown);
    EXPECT_EQ(definition.GetOperatingSystemType(), OperatingSystemType::Unknown);
    EXPECT_EQ(definition.GetOperatingSystemString(), "Unknown");
    EXPECT_EQ(definition.GetOperatingSystemTypeString(), "Unknown");
}

TEST(OperatingSystemDefinitionTest, MacVersionsAreRenumberedFrom1016On)
{
    // From 10.16 on, the minor number less 5 becomes the major number: 10.16 gives 11.0, 10.17
    // gives 12.0 and 10.18 gives 13.0. Each bound is converted separately and keeps its bracket,
    // so [10.15,10.16] becomes [10.15,11.0]. Versions below 10.16 or already at 11.0 and above
    // stay as they are, and so do the ranges of other systems.
    const struct {
        QString system;
        QString range;
        QString stored;
    } cases[] = {
        {"macos", "[10.15,10.16]", "[10.15,11.0]"}, {"macos", "[10.16,)", "[11.0,)"},
        {"macos", "(10.17,10.18]", "(12.0,13.0]"},  {"macos", "[10.14,10.15]", "[10.14,10.15]"},
        {"macos", "[11.0,14.0)", "[11.0,14.0)"},    {"ubuntu", "[10.15,10.16]", "[10.15,10.16]"},
        // The largest minor: 10 + minor would overflow on the way.
        {"macos", "[10.2147483647]", "[2147483642.0]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Definition(c.system, c.range).GetVersion().ToString(), c.stored) << c.range.toStdString();
    }
    // The text joins the display name and the stored range, so it shows the renumbered bound and
    // not the one that was given.
    EXPECT_EQ(Definition("macos", "[10.15,10.16]").ToString(), "macOS-[10.15,11.0]");
}

TEST(OperatingSystemDefinitionTest, VersionBeforeSystemIsNotRenumbered)
{
    OperatingSystemDefinition definition;
    // No system is set yet, so the range is stored as parsed, and naming macos afterwards does not
    // revisit it. In the other order the result would be [11.0,).
    definition.SetVersion("[10.16,)");
    definition.SetOperatingSystem("macos");
    EXPECT_EQ(definition.GetVersion().ToString(), "[10.16,)");
}

TEST(OperatingSystemDefinitionTest, RangesThatFailKeepWhatTheyCan)
{
    OperatingSystemDefinition definition = Definition("macos");
    EXPECT_TRUE(definition.GetVersion().IsMatchAnyVersion());
    definition.SetVersion("[12.0,13.0]");
    // The closing bracket is missing, so parsing fails before anything is stored and the earlier
    // range survives.
    EXPECT_TRUE(ThrowsLogicError([&] { definition.SetVersion("[12.0"); }, "Incorrect version range format: [12.0"));
    EXPECT_EQ(definition.GetVersion().ToString(), "[12.0,13.0]");

    // 10.16 and 11.0 are the same release once renumbered: the range cannot
    // be rebuilt and stays as parsed.
    EXPECT_TRUE(ThrowsLogicError([&] { definition.SetVersion("[10.16,11.0)"); },
                                 "Invalid version range format, minimal version is equal to maximal version, but not "
                                 "both bounds are included"));
    // Here the error comes after the parsed range was stored, so the earlier [12.0,13.0] is gone
    // even though the setter threw. A caller that catches the error can't count on the old value.
    EXPECT_EQ(definition.GetVersion().ToString(), "[10.16,11.0)");
}

TEST(SupportedIDETest, NamesFollowTheRuleOrder)
{
    // Any name that contains eclipse is accepted, whatever the case or the text around it. The
    // others have to match as a whole apart from case, and a Visual Studio year has a short and a
    // long form, as the two 2019 rows show.
    const struct {
        QString name;
        IDE ide;
    } accepted[] = {
        {"eclipse", IDE::eclipse}, {"My ECLIPSE 2023", IDE::eclipse},
        {"vs2010", IDE::vs2010},   {"VisualStudio2013", IDE::vs2013},
        {"VS2015", IDE::vs2015},   {"visualstudio2017", IDE::vs2017},
        {"vs2019", IDE::vs2019},   {"VisualStudio2019", IDE::vs2019},
        {"VS2022", IDE::vs2022},   {"XCode", IDE::xcode},
    };
    for (const auto& c : accepted) {
        SupportedIDE ide;
        ide.SetIDE(c.name);
        EXPECT_EQ(ide.GetIDE(), c.ide) << c.name.toStdString();
    }
    // These come close to accepted names but fail on the whole match: spaces inside the name, a
    // year that is not listed, or a number after Xcode.
    for (const QString name : {"Visual Studio 2019", "vs2012", "Xcode 14", ""}) {
        SupportedIDE ide;
        // Set to an accepted value first, so that unknown afterwards shows a reset and not just
        // the state of a new object.
        ide.SetIDE("xcode");
        EXPECT_TRUE(ThrowsLogicError([&] { ide.SetIDE(name); }, "Incorrect IDE: " + name));
        EXPECT_EQ(ide.GetIDE(), IDE::unknown);
    }
}

TEST(SupportedIDETest, VersionDefaultsToAnyAndKeepsTheOldRangeOnError)
{
    SupportedIDE ide;
    EXPECT_TRUE(ide.GetVersion().IsMatchAnyVersion());
    ide.SetVersion("[14.0,)");
    // A bare 14.0 is not accepted as a range, which needs brackets. The old range stays, whereas a
    // bad IDE name above resets the value.
    EXPECT_ANY_THROW(ide.SetVersion("14.0"));
    EXPECT_EQ(ide.GetVersion().ToString(), "[14.0,)");
}

class SupportedOperatingSystemTest : public LoggedTest {};

TEST_F(SupportedOperatingSystemTest, SeverityIsCriticalOrWarning)
{
    SupportedOperatingSystem rule;
    EXPECT_EQ(rule.GetType(), PreRequisiteType::warning);
    // The retry variants are folded into their plain forms when stored: criticalRetry reads back
    // as critical and warningRetry as warning. Code that reads the type therefore cannot tell
    // whether a retry variant was given.
    const struct {
        PreRequisiteType given;
        PreRequisiteType stored;
    } cases[] = {{PreRequisiteType::critical, PreRequisiteType::critical},
                 {PreRequisiteType::criticalRetry, PreRequisiteType::critical},
                 {PreRequisiteType::warning, PreRequisiteType::warning},
                 {PreRequisiteType::warningRetry, PreRequisiteType::warning}};
    for (const auto& c : cases) {
        rule.SetType(c.given);
        EXPECT_EQ(rule.GetType(), c.stored) << ValueOf(c.given);
    }
}

TEST_F(SupportedOperatingSystemTest, EachListRefusesTheSameSystemWithAnEqualRange)
{
    SupportedOperatingSystem rule;
    rule.PushBackSupportedOperatingSystem(Definition("macos", "[12.0,)"));
    rule.PushBackSupportedOperatingSystem(Definition("macos", "[12.0,)"));
    rule.PushBackSupportedOperatingSystem(Definition("macos", "[13.0,)"));
    rule.PushBackSupportedOperatingSystem(Definition("ubuntu", "[12.0,)"));
    // The two lists are checked separately, so a definition that is already in the supported list
    // is accepted here without a warning. Only its repeat on the next line is refused.
    rule.PushBackUnSupportedOperatingSystem(Definition("macos", "[12.0,)"));
    rule.PushBackUnSupportedOperatingSystem(Definition("macos", "[12.0,)"));

    // Left are macos from 12.0, macos from 13.0 and ubuntu from 12.0. Overlap is no duplicate:
    // [13.0,) lies inside [12.0,) and is still kept, as only an equal range on the same system is
    // refused.
    ASSERT_EQ(rule.GetSupportedOperatingSystems().size(), 3);
    EXPECT_EQ(rule.GetSupportedOperatingSystems()[1].ToString(), "macOS-[13.0,)");
    EXPECT_EQ(rule.GetUnSupportedOperatingSystems().size(), 1);
    // The refused definition is quoted in its ToString form, so macos appears as macOS, and the
    // end of each message tells which list refused it.
    EXPECT_EQ(Warnings(),
              QStringList({"<SupportedOS::PushBackSupportedOperatingSystem>. SupportedOperatingSystem already has "
                           "OperatingSystemDefinition [macOS-[12.0,)] in supported list",
                           "<SupportedOS::PushBackUnSupportedOperatingSystem>. SupportedOperatingSystem already has "
                           "OperatingSystemDefinition [macOS-[12.0,)] in unSupported list"}));
}

} // namespace
