/*
 * The host architecture check has to match the HostArchitecture variable exactly against its
 * admitted names, and the downgrade check has to fail with product and version in its title. Each
 * test runs a kind with no known ids, which would hold it back, and compares the described results
 * as text. The log is checked from a mark that must be taken before the run. Both kinds get empty
 * messages, so the expected texts are bracketed keys and not translated sentences.
 */
#include "core/version.h"
#include "prerequisites/disabled_by_downgrade.h"
#include "prerequisites/supported_host_architecture.h"

#include "prerequisite_test_support.h"

#include <array>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::PreRequisiteManager;
using namespace ZolvaInstaller::Testing;
using DataModel::HostArchitecture;

namespace {

class HostArchitectureTest : public PrerequisiteTest {};

TEST_F(HostArchitectureTest, OnlyTheExactNameOfAnAdmittedArchitecturePasses)
{
    struct Case {
        // May hold duplicates and be in any order; the third case relies on that.
        QList<HostArchitecture> admitted;
        QString host; // null: the variable is unset
        QString expected;
    };
    // What follows the id when the check fails: title and description, joined by a bar.
    const QString failure = "/0 [PreRequisiteSupportedHostArchitectureTitle] | "
                            "[PreRequisiteSupportedHostArchitectureDescription]";
    // The expected text starts with the id, followed by "pass" or by the id again with the
    // failure. In the third case x64, x86, x64 becomes "x86.x64": the duplicate is dropped and the
    // order is not that of the list. "X64" fails because letter case counts.
    const std::array cases{
        Case{{HostArchitecture::x64}, "x64", "supportedHostArchitecture.x64: pass"},
        Case{{HostArchitecture::x86}, "x64", "supportedHostArchitecture.x86: supportedHostArchitecture.x86" + failure},
        Case{{HostArchitecture::x64, HostArchitecture::x86, HostArchitecture::x64},
             "aarch64",
             "supportedHostArchitecture.x86.x64: supportedHostArchitecture.x86.x64" + failure},
        Case{{HostArchitecture::x64}, "X64", "supportedHostArchitecture.x64: supportedHostArchitecture.x64" + failure},
        Case{{HostArchitecture::x64},
             QString(),
             "supportedHostArchitecture.x64: supportedHostArchitecture.x64" + failure},
    };
    for (const Case& c : cases) {
        // A null host has to be unset and not stored as an empty value, since the case is about a
        // variable that does not exist.
        if (c.host.isNull()) {
            variables.UnsetVariable("HostArchitecture");
        } else {
            variables.SetVariable("HostArchitecture", c.host);
        }
        PreRequisiteSupportedHostArchitecture kind({}, c.admitted);
        const qsizetype mark = Mark();
        const ExecutedPrerequisites results =
            kind.Execute(variables, InstallMode::Modify, PreRequisiteSequence::installCondition, {});
        EXPECT_EQ(Describe(results), QStringList{c.expected}) << c.host.toStdString();
        const QStringList lines = CheckLines(mark);
        // The second line of the log. Reading it with value() yields an empty string if the log is
        // shorter, which fails the comparison instead of reading past the end. The unset host is
        // logged as "[]".
        EXPECT_EQ(lines.value(1), "MESSAGE Current Architecture = [" + c.host + "]");
        // A failure logs only its title and description, no warning line.
        EXPECT_TRUE(lines.filter("WARNING").isEmpty()) << lines.join('\n').toStdString();
        // The end line closes the log whether the check passed or failed.
        EXPECT_EQ(lines.last(),
                  "MESSAGE PreRequisite for host architecture end [PreRequisiteSupportedHostArchitecture]");
    }
}

class DisabledByDowngradeTest : public PrerequisiteTest {};

TEST_F(DisabledByDowngradeTest, AlwaysFailsNamingTheProductAndTheInstalledVersion)
{
    // Putting in one value after the other would turn this name into "Sample Studio
    // 2024.1.0-beta+7". The version carries a pre-release and a build part to show that both reach
    // the title.
    PreRequisiteDisabledByDowngrade kind({}, "Sample Studio %2", Core::Version("2024.1.0-beta+7"));
    const qsizetype mark = Mark();
    const ExecutedPrerequisites results =
        kind.Execute(variables, InstallMode::Install, PreRequisiteSequence::afterLoading, {});
    // Both values go in at once: the "%2" of the title stays as it is.
    EXPECT_EQ(Describe(results),
              QStringList{"disabled-by-downgrade: disabled-by-downgrade/0 [PrereqErrorNodeDisabledByDowngrade|"
                          "Product[Sample Studio %2]|Version[2024.1.0-beta+7]] | "
                          "[PrereqErrorDescrNodeDisabledByDowngrade]"});
    // The complete log in order: begin, title, description, end. A further line anywhere fails the
    // test.
    EXPECT_EQ(CheckLines(mark), (QStringList{
                                    "MESSAGE PreRequisite for product node is disabled by downgrade begin "
                                    "[PreRequisiteDisabledByDowngrade]",
                                    "MESSAGE Title [[PrereqErrorNodeDisabledByDowngrade|Product[Sample Studio "
                                    "%2]|Version[2024.1.0-beta+7]]]",
                                    "MESSAGE Description [[PrereqErrorDescrNodeDisabledByDowngrade]]",
                                    "MESSAGE PreRequisite for product node is disabled by downgrade end "
                                    "[PreRequisiteDisabledByDowngrade]",
                                }));
}

} // namespace
