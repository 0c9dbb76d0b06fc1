/*
 * Checks how the detected operating system is judged against lists of supported and unsupported
 * definitions. Each test builds a rule from family names and version ranges and hands it to the
 * check; those that execute it first put type, family and version into the variable store. The
 * outcome is then compared as a whole entry, so key, severity, title and description are all fixed
 * at once. The log order, the handling of a version that cannot be read and the composed ids have
 * tests of their own.
 */
#include "datamodel/platforms/supported_operating_system.h"
#include "prerequisites/supported_os.h"

#include "prerequisite_test_support.h"

#include <array>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::PreRequisiteManager;
using namespace ZolvaInstaller::Testing;
using DataModel::OperatingSystemDefinition;
using DataModel::SupportedOperatingSystem;

namespace {

// A null range skips SetVersion, leaving the definition with whatever version it starts with.
OperatingSystemDefinition Definition(const QString& system, const QString& range = QString())
{
    OperatingSystemDefinition definition;
    definition.SetOperatingSystem(system);
    if (!range.isNull()) {
        definition.SetVersion(range);
    }
    return definition;
}

// Definitions are added in the order given, duplicates included; sorting and merging are left to
// the check, as the id test at the end shows. The type is the severity of a system that is merely
// not on the supported list.
SupportedOperatingSystem Rule(const QList<OperatingSystemDefinition>& supported,
                              const QList<OperatingSystemDefinition>& unsupported,
                              PreRequisiteType type = PreRequisiteType::warning)
{
    SupportedOperatingSystem rule;
    rule.SetType(type);
    for (const auto& definition : supported) {
        rule.PushBackSupportedOperatingSystem(definition);
    }
    for (const auto& definition : unsupported) {
        rule.PushBackUnSupportedOperatingSystem(definition);
    }
    return rule;
}

class SupportedOSTest : public PrerequisiteTest {
protected:
    // Must run before Execute, which takes the current system from these three variables and not
    // from the machine the test runs on.
    void System(const QString& type, const QString& family, const QString& version)
    {
        variables.SetVariable("OperatingSystemType", type);
        variables.SetVariable("OperatingSystemFamily", family);
        variables.SetVariable("OperatingSystemVersion", version);
    }
};

TEST_F(SupportedOSTest, OutcomeByListsTypeSequenceAndConsole)
{
    struct Case {
        const char* name;
        SupportedOperatingSystem rule;
        QString family;
        QString version;
        PreRequisiteSequence sequence;
        bool console;
        QString expected; // the entry as Describe shows it
    };
    // Square brackets include a bound and round ones exclude it: [11,13) holds 11, 12 and 12.1,
    // but neither 10 nor 13.
    const auto macos = Definition("macos", "[12,14)");
    const auto debian = Definition("debian", "[11,13)");
    const auto ubuntu = Definition("ubuntu", "[20,30)");
    // The id is made of the severity, the list name, the family in its display spelling and the
    // range. It serves both as the key of the entry and as the id of the failure, hence its double
    // use in the expected texts.
    const QString warningId = "warning.Supported.Debian-[11,13)";
    const QString criticalId = "critical.Supported.Debian-[11,13)";
    const QString notTested = "[PreRequisiteNotTestedOSTitle] | [PreRequisiteNotTestedOSDescription]";
    const QString notSupported = "[PreRequisiteNotSupportedOSTitle] | [PreRequisiteNotSupportedOSDescription]";
    // The unsupported list decides first, and a match there is critical (0) even for a warning
    // rule. Otherwise a supported match passes, and no match fails with the rule's type, where
    // warning is 2. The installCondition sequence raises a warning rule to critical, in the id as
    // well. A critical failure says "not supported", a warning "not tested", and console mode
    // picks the Silent description.
    const std::array cases{
        Case{"supported match passes", Rule({debian}, {}), "Debian GNU/Linux", "12", PreRequisiteSequence::afterLoading,
             false, warningId + ": pass"},
        Case{"family contained in any letter case", Rule({debian}, {}), "DEBIAN gnu/linux", "12.1",
             PreRequisiteSequence::afterLoading, false, warningId + ": pass"},
        Case{"below the range: not tested, the rule's type", Rule({debian}, {}), "Debian GNU/Linux", "10",
             PreRequisiteSequence::afterLoading, false, warningId + ": " + warningId + "/2 " + notTested},
        Case{"console description", Rule({debian}, {}), "Debian GNU/Linux", "10", PreRequisiteSequence::afterLoading,
             true,
             warningId + ": " + warningId +
                 "/2 [PreRequisiteNotTestedOSTitle] | [PreRequisiteNotTestedOSDescriptionSilent]"},
        Case{"install condition: critical", Rule({debian}, {}), "Debian GNU/Linux", "10",
             PreRequisiteSequence::installCondition, false, criticalId + ": " + criticalId + "/0 " + notSupported},
        Case{"critical rule", Rule({debian}, {}, PreRequisiteType::critical), "Debian GNU/Linux", "10",
             PreRequisiteSequence::afterLoading, true,
             criticalId + ": " + criticalId +
                 "/0 [PreRequisiteNotSupportedOSTitle] | [PreRequisiteNotSupportedOSDescriptionSilent]"},
        Case{"unsupported match wins over supported", Rule({debian}, {Definition("debian", "[12,13)")}),
             "Debian GNU/Linux", "12", PreRequisiteSequence::afterLoading, false,
             "warning.Supported.Debian-[11,13).UnSupported.Debian-[12,13): "
             "warning.Supported.Debian-[11,13).UnSupported.Debian-[12,13)/0 " +
                 notSupported},
        Case{"only unsupported, not among them: not tested", Rule({}, {ubuntu}), "Debian GNU/Linux", "12",
             PreRequisiteSequence::afterLoading, false,
             "UnSupported.Ubuntu-[20,30): UnSupported.Ubuntu-[20,30)/2 " + notTested},
        Case{"type must match too", Rule({macos}, {}), "macOS", "13", PreRequisiteSequence::afterLoading, false,
             "warning.Supported.macOS-[12,14): warning.Supported.macOS-[12,14)/2 " + notTested},
    };
    for (const Case& c : cases) {
        // The type is Linux in every case. In the last one family and version do fit the macOS
        // definition, 13 lying in [12,14), so only the type can make it fail.
        System("Linux", c.family, c.version);
        if (c.console) {
            // The variable store lives through the whole loop, so the flag has to be set or
            // removed each time; otherwise one console case would change the descriptions of those
            // after it.
            variables.SetVariable("ConsoleMode", true);
        } else {
            variables.UnsetVariable("ConsoleMode");
        }
        PreRequisiteSupportedOS kind({}, c.rule);
        const ExecutedPrerequisites results = kind.Execute(variables, InstallMode::Install, c.sequence, {});
        EXPECT_EQ(Describe(results), QStringList{c.expected}) << c.name;
    }
}

TEST_F(SupportedOSTest, LogsEachDefinitionAndTheOutcomeInOrder)
{
    // Version 10 of Debian matches neither list, so the check walks through both and ends in a
    // warning, which gives the longest log.
    System("Linux", "Debian GNU/Linux", "10");
    PreRequisiteSupportedOS kind({}, Rule({Definition("debian", "[11,13)")}, {Definition("ubuntu", "[20,30)")}));
    const qsizetype mark = Mark();
    kind.Execute(variables, InstallMode::Modify, PreRequisiteSequence::afterLoading, {});
    // The unsupported definition comes first although the rule was given the supported one first.
    // The definitions name only "ubuntu" and "debian"; the type 'Linux' and the capital letters in
    // the log are worked out by the check.
    EXPECT_EQ(CheckLines(mark),
              (QStringList{
                  "MESSAGE PreRequisite for supported operation system begin [PreRequisiteSupportedOS]",
                  "MESSAGE Detected Operating System: type 'Linux', family 'Debian GNU/Linux', "
                  "version '10'.",
                  "MESSAGE Analyzing un-supported operating system definition.",
                  "MESSAGE Operating un-supported system type: 'Linux'.",
                  "MESSAGE Operating un-supported system family: 'Ubuntu'.",
                  "MESSAGE Operating un-supported system version range: '[20,30)'.",
                  "MESSAGE Current operating system is not un-supported. Check for supported list.",
                  "MESSAGE Analyzing supported operating system definition.",
                  "MESSAGE Operating supported system type: 'Linux'.",
                  "MESSAGE Operating supported system family: 'Debian'.",
                  "MESSAGE Operating supported system version range: '[11,13)'.",
                  "MESSAGE Title [[PreRequisiteNotTestedOSTitle]]",
                  "MESSAGE Description [[PreRequisiteNotTestedOSDescription]]",
                  "WARNING [PreRequisiteNotTestedOSTitle]",
                  "MESSAGE Checks for preRequisite for supported operation system are passed with "
                  "warning",
                  "MESSAGE PreRequisite for supported operation system end [PreRequisiteSupportedOS]",
              }));
    // The user log must carry the outcome too; its lines are compared without the level.
    EXPECT_TRUE(UserLines().contains("Checks for preRequisite for supported operation system are passed with warning"));
}

TEST_F(SupportedOSTest, WithoutAReadableVersionOnlyARuleOfEveryVersionCanPass)
{
    struct Case {
        const char* name;
        SupportedOperatingSystem rule;
        QString expected; // the entry as Describe shows it
    };
    // With no upper bound and a start at 0 this range takes in every version, so the family alone
    // settles a match and no version is needed.
    const auto anyDebian = Definition("debian", "[0,)");
    const auto debian = Definition("debian", "[11,13)");
    // Replaces the usual description only where the missing version is the reason for the failure;
    // the title still follows the severity.
    const QString unknown = "[PreRequisiteUnknownOSVersionDescription|Family[Debian GNU/Linux]]";
    const QString criticalId = "critical.Supported.Debian-[11,13)";
    const QString warningId = "warning.Supported.Debian-[11,13)";
    // Without a version, a limited range can be neither met nor ruled out, so it never leads to a
    // pass. On the supported list [11,13) fails with the rule's type, and on the unsupported list
    // it blocks even a system that [0,) would accept. Where the family alone decides, as for an
    // exclusion of every version or a rule for Ubuntu, the outcome and the usual description are
    // the same as with a readable version.
    const std::array cases{
        Case{"a versioned critical rule fails as critical, saying why", Rule({debian}, {}, PreRequisiteType::critical),
             criticalId + ": " + criticalId + "/0 [PreRequisiteNotSupportedOSTitle] | " + unknown},
        Case{"a versioned warning rule fails as a warning", Rule({debian}, {}),
             warningId + ": " + warningId + "/2 [PreRequisiteNotTestedOSTitle] | " + unknown},
        Case{"every version of the family passes", Rule({anyDebian}, {}, PreRequisiteType::critical),
             "critical.Supported.Debian-[0,): pass"},
        Case{"a versioned exclusion cannot be ruled out", Rule({anyDebian}, {debian}, PreRequisiteType::critical),
             "critical.Supported.Debian-[0,).UnSupported.Debian-[11,13): "
             "critical.Supported.Debian-[0,).UnSupported.Debian-[11,13)/0 [PreRequisiteNotSupportedOSTitle] | " +
                 unknown},
        Case{"an exclusion of every version still excludes", Rule({debian}, {anyDebian}),
             "warning.Supported.Debian-[11,13).UnSupported.Debian-[0,): "
             "warning.Supported.Debian-[11,13).UnSupported.Debian-[0,)/0 [PreRequisiteNotSupportedOSTitle] | "
             "[PreRequisiteNotSupportedOSDescription]"},
        Case{"another family is not tested, as with a version", Rule({Definition("ubuntu", "[20,30)")}, {}),
             "warning.Supported.Ubuntu-[20,30): warning.Supported.Ubuntu-[20,30)/2 [PreRequisiteNotTestedOSTitle] | "
             "[PreRequisiteNotTestedOSDescription]"},
    };
    // Text that is no version and a null value must lead to the same results, so every case runs
    // with both.
    for (const QString& version : {QString("not a version"), QString()}) {
        for (const Case& c : cases) {
            System("Linux", "Debian GNU/Linux", version);
            PreRequisiteSupportedOS kind({}, c.rule);
            const qsizetype mark = Mark();
            EXPECT_EQ(Describe(kind.Execute(variables, InstallMode::Install, PreRequisiteSequence::afterLoading, {})),
                      QStringList{c.expected})
                << c.name << " / '" << version.toStdString() << "'";
            // The closing line has to be the last one on each of these paths, whether the check
            // passes, fails or cannot decide.
            EXPECT_EQ(CheckLines(mark).last(),
                      "MESSAGE PreRequisite for supported operation system end [PreRequisiteSupportedOS]");
        }
    }
}

// Composing an id needs only the rule and the sequence, no variables and no Execute, so no fixture
// is used.
TEST(SupportedOSIdTest, PartsAreUniqueAndSortedWithTheSeverityFirst)
{
    // Debian is given twice and ahead of CentOS; the id names it once and after CentOS.
    // Unsupported parts follow the supported ones.
    const auto debian = Definition("debian", "[11,13)");
    PreRequisiteSupportedOS repeated(
        {}, Rule({debian, Definition("centos", "[7,9]"), debian}, {Definition("fedora", "[38,40]")}));
    EXPECT_EQ(repeated.ComposePreRequisiteId(PreRequisiteSequence::afterLoading),
              "warning.Supported.CentOS-[7,9].Supported.Debian-[11,13).UnSupported.Fedora-[38,40]");
    // The same object gives another id for another sequence: installCondition turns the leading
    // "warning" into "critical". A result must therefore be looked up with the id of the sequence
    // it was run for.
    EXPECT_EQ(repeated.ComposePreRequisiteId(PreRequisiteSequence::installCondition),
              "critical.Supported.CentOS-[7,9].Supported.Debian-[11,13).UnSupported.Fedora-[38,40]");
    // With both lists empty there is no severity either, so the id is empty text and not a lone
    // "warning".
    EXPECT_EQ(PreRequisiteSupportedOS({}, Rule({}, {})).ComposePreRequisiteId(PreRequisiteSequence::afterLoading), "");
}

} // namespace
