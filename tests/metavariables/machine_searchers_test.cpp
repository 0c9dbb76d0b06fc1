/*
 * Checks the searchers that describe the machine: its processor architecture and its operating
 * system. Each accepts a fixed input, an architecture string or system information fed by a fake
 * shell, and uses the running machine when that argument is left out. Fixed inputs allow exact
 * expected texts, while the cases on the real machine compare with what Qt or the shared system
 * information reports.
 */
#include "metavariables/host_architecture_searcher.h"
#include "metavariables/meta_variables_manager.h"
#include "metavariables/operating_system_searcher.h"

#include "core/platform/system_naming.h"
#include "core/utils/platform_info.h"
#include "core/utils/process_launcher.h"
#include "tests/support/log_lines_test.h"

#include <QSysInfo>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using MetaVariables::HostArchitectureSearcher;
using MetaVariables::MetaVariablesManager;
using MetaVariables::OperatingSystemSearcher;

namespace {

// Only the exact spellings x86_64 and i386 are translated. Other input, such as arm64, the
// upper-case X86_64 or an empty string, comes back unchanged as both architecture and name.
TEST(HostArchitectureSearcher, MapsTheArchitecture)
{
    struct {
        QString reported;
        QString architecture;
        QString name;
    } cases[] = {
        {"x86_64", "x64", "Zolva\u00AE 64"},
        {"i386", "x86", "ZA-32"},
        {"arm64", "arm64", "arm64"},
        {"X86_64", "X86_64", "X86_64"},
        {"", "", ""},
    };
    for (const auto& test : cases) {
        // A new manager per row, since a value stored for one row would answer the next.
        MetaVariablesManager manager;
        auto searcher = std::make_shared<HostArchitectureSearcher>(&manager, test.reported);
        manager.AddSearcher(searcher);
        EXPECT_EQ(manager.GetValue("HostArchitecture", false), QVariant(test.architecture))
            << test.reported.toStdString();
        EXPECT_EQ(manager.GetValue("HostArchitectureName", false), QVariant(test.name)) << test.reported.toStdString();
        // A name the searcher does not support gets false under that same name, not an empty
        // result.
        const QHash<QString, QVariant> other = searcher->Execute("Other");
        EXPECT_EQ(other, (QHash<QString, QVariant>{{"Other", false}})) << test.reported.toStdString();
    }
}

TEST(HostArchitectureSearcher, ThisMachine)
{
    MetaVariablesManager manager;
    auto searcher = std::make_shared<HostArchitectureSearcher>(&manager);
    EXPECT_EQ(searcher->GetType(), "HostArchitectureSearcher");
    QList<QString> names;
    // The names are gathered in the order reported and compared as a list, so their order counts.
    for (const auto& supported : searcher->GetSupportedVariables()) {
        names.append(supported.name);
        EXPECT_FALSE(supported.updatable);
    }
    EXPECT_EQ(names, (QList<QString>{"HostArchitecture", "HostArchitectureName"}));
    manager.AddSearcher(searcher);
    const QString expected =
        QSysInfo::currentCpuArchitecture() == "x86_64" ? "x64" : QSysInfo::currentCpuArchitecture();
    EXPECT_EQ(manager.GetValue("HostArchitecture", false).toString(), expected);
}

// Answers the version query with a fixed text and counts the queries.
class FakeShell : public Core::Utils::IShellUtils {
public:
    // In the initialiser the parameter hides the field of the same name, so the argument is moved
    // into the field.
    explicit FakeShell(std::string output) : output(std::move(output)) {}
    // Not counted: only calls that fetch output add to the number of queries.
    int ShellCommand(const std::string&) override { return 0; }
    int ShellCommandStatusOutput(const std::string&, std::string& out) override
    {
        ++queries;
        // Appends, so text already in the caller's string stays in front.
        out += output;
        return 0;
    }
    int queries = 0;

private:
    std::string output;
};

class OperatingSystemSearcherTest : public Testing::LogLinesTest {};

// Asking for one name returns all four. From 13.2.1 the version keeps three parts, while the
// friendly name uses the first two: macOS 13.2.
TEST_F(OperatingSystemSearcherTest, OneReadFillsAllFourAndLogsAFrame)
{
    FakeShell shell("13.2.1");
    const Core::Utils::OperatingSystemInfo macOs(Core::Platform::MacOsSystemNaming(), shell);
    MetaVariablesManager manager;
    auto searcher = std::make_shared<OperatingSystemSearcher>(&manager, macOs);
    manager.AddSearcher(searcher);

    // Taken after AddSearcher, which can write log lines of its own.
    const qsizetype mark = Mark();
    const QHash<QString, QVariant> result = searcher->Execute("OperatingSystemType");
    EXPECT_EQ(result, (QHash<QString, QVariant>{{"OperatingSystemVersion", QString("13.2.1")},
                                                {"OperatingSystemType", QString("macOS")},
                                                {"OperatingSystemFamily", QString("macOS")},
                                                {"OperatingSystemFriendlyName", QString("macOS 13.2")}}));
    EXPECT_EQ(LevelSince(mark, "MESSAGE"),
              (QStringList{"<MetaVariablesManager> Searcher 'OperatingSystemSearcher' is called for var "
                           "'OperatingSystemType'",
                           "<MetaVariablesManager> -------OperatingSystemSearcher--------",
                           "<MetaVariablesManager> OperatingSystemVersion '13.2.1'",
                           "<MetaVariablesManager> OperatingSystemType 'macOS'",
                           "<MetaVariablesManager> OperatingSystemFamily 'macOS'",
                           "<MetaVariablesManager> OperatingSystemFriendlyName 'macOS 13.2'",
                           "<MetaVariablesManager> --------------------------------------"}));

    // The direct Execute above only returned its values; this read goes through the manager, which
    // stores what the searcher gives.
    EXPECT_EQ(manager.GetValue("OperatingSystemFamily", false), QVariant(QString("macOS")));
    // Looks at the stored entries, because GetValue would run the searcher for a missing one and
    // hide that it had not been stored.
    for (const char* name : {"OperatingSystemVersion", "OperatingSystemType", "OperatingSystemFriendlyName"}) {
        EXPECT_TRUE(manager.GetVariables().value(name).value.isValid()) << name;
    }
    EXPECT_EQ(manager.GetValue("OperatingSystemVersion", false), QVariant(QString("13.2.1")));
    // The searcher ran more than once, yet the shell was asked once: the system information keeps
    // the version it read.
    EXPECT_EQ(shell.queries, 1);
}

// Each round starts with an empty manager, so the second one needs the searcher again and must
// still agree with the shared instance.
TEST(OperatingSystemSearcher, RunningSystemIsReadOnce)
{
    const Core::Utils::OperatingSystemInfo& current = Core::Utils::OperatingSystemInformation::Current();
    for (int round = 0; round < 2; ++round) {
        MetaVariablesManager manager;
        manager.AddSearcher(std::make_shared<OperatingSystemSearcher>(&manager));
        EXPECT_EQ(manager.GetValue("OperatingSystemVersion", false), QVariant(current.GetVersion()));
        EXPECT_EQ(manager.GetValue("OperatingSystemFamily", false), QVariant(current.GetFamily()));
        EXPECT_EQ(manager.GetValue("OperatingSystemFriendlyName", false), QVariant(current.GetFriendlyName()));
    }
    // Without this, empty texts on both sides would pass the comparisons above.
    EXPECT_FALSE(current.GetVersion().isEmpty());
}

} // namespace
