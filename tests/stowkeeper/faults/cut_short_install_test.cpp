// A silent install of the four-component offline package killed after the
// back end registered the product and before the run's end wrote the
// product's state manifest: right before the session's completion, and
// right before the state manifest itself. Whatever runs next (the same
// install, which finds the product installed and refuses; a modification
// that keeps every component; a repair; a removal) ends as it would after
// an uninterrupted install, and the state manifest then records what the
// uninterrupted install records (dates aside), or is gone with the product.
// One test per next run.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/recorded_state.h"
#include "tests/support/silent_installer_runs.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace ZolvaInstaller::Testing {
namespace cut_short_install_test {

using namespace OfflineProduct;

// Log lines the installer writes right before a step of an install's end;
// the first write of one of them kills the run.
struct KillPoint {
    const char* name;
    const char* line;
};

const KillPoint killPoints[] = {
    {"before the session's completion", "Complete installation of '"},
    {"before the state manifest is written", "Updating components states of '"},
};

struct NextRun {
    const char* action;
    int exitCode;
    const char* printed; // a text the run prints
    bool stateStays;     // false: the product and its state manifest go
};

void PrintTo(const NextRun& next, std::ostream* os)
{
    *os << next.action;
}

const NextRun nextRuns[] = {
    {"install", 1, "is already installed", true},
    {"modify", 0, "", true},
    {"repair", 0, "", true},
    {"remove", 0, "", false},
};

class CutShortInstallTest : public ::testing::TestWithParam<NextRun> {
protected:
    CutShortInstallTest() { ServePackageFolder(server, package); }

    QStringList Arguments(const QString& action) const
    {
        return runs.ActionArguments(action, OfflineProduct::productId, productVersion,
                                    action == "install" ? installDir : QString()) +
               (action == "repair" || action == "remove" ? QStringList()
                                                         : QStringList{"--components", componentIds.join(':')});
    }

    SilentRunResult InstallKilled(const KillPoint& point) const
    {
        QProcessEnvironment environment = runs.Environment();
        environment.insert("LD_PRELOAD", (environment.value("LD_PRELOAD") + " " + ZOLVA_FAULT_SHIM_LIBRARY).trimmed());
        environment.insert("ZOLVA_FAULT_TEXT", point.line);
        environment.insert("ZOLVA_FAULT_KILL_AT", "1");
        return runs.Run(Arguments("install"), environment);
    }

    QStringList Registered() const
    {
        return SqliteRows(RunDatabaseFile(package), "SELECT c.id FROM component_owner o JOIN component c ON "
                                                    "c.record_id = o.component WHERE c.type = 'product'");
    }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
    // The machine before the first run: the home with the database and
    // caches, the installation folder, the installer and the back end.
    QStringList MachineFolders() const
    {
        return {package.Home(), installDir, package.InstallerFolder(), package.StowkeeperFolder()};
    }
    QString Saved() const { return QDir(package.Root()).filePath("saved"); }
};

TEST_P(CutShortInstallTest, TheNextRunEndsAsAfterAnUninterruptedInstallAndTheStateIsRecorded)
{
    const NextRun& next = GetParam();
    QStringList existing = MachineFolders();
    existing.removeIf([](const QString& folder) { return !QFileInfo::exists(folder); });
    ASSERT_TRUE(SaveFolders(existing, Saved()));
    // What the next run leaves after an uninterrupted install.
    const SilentRunResult install = runs.Run(Arguments("install"));
    ASSERT_EQ(install.exitCode, 0) << install.standardError.toStdString();
    const QMap<QString, QString> installed = RecordedStatesBelow(package.Home());
    ASSERT_EQ(installed.size(), 1);
    ASSERT_EQ(installed.first().count("\"installState\":\"Installed\""), componentIds.size() + 1)
        << installed.first().toStdString();
    const SilentRunResult uninterrupted = runs.Run(Arguments(next.action));
    ASSERT_EQ(uninterrupted.exitCode, next.exitCode)
        << (uninterrupted.standardOutput + uninterrupted.standardError).toStdString();
    const QMap<QString, QString> recorded = RecordedStatesBelow(package.Home());
    ASSERT_EQ(recorded.size(), next.stateStays ? 1 : 0);

    for (const KillPoint& point : killPoints) {
        SCOPED_TRACE(std::string("killed ") + point.name + ", then " + next.action);
        ASSERT_TRUE(PutFoldersBack(MachineFolders(), Saved()));
        const SilentRunResult killed = InstallKilled(point);
        ASSERT_TRUE(killed.crashed) << (killed.standardOutput + killed.standardError).toStdString();
        ASSERT_EQ(Registered(), QStringList{OfflineProduct::productId}) << "killed after the registration";
        ASSERT_EQ(RecordedStatesBelow(package.Home()), (QMap<QString, QString>()))
            << "killed before the state manifest was written";

        const SilentRunResult run = runs.Run(Arguments(next.action));
        const QString printed = run.standardOutput + run.standardError;
        EXPECT_EQ(run.exitCode, next.exitCode) << printed.toStdString();
        EXPECT_TRUE(printed.contains(next.printed)) << printed.toStdString();
        EXPECT_EQ(RecordedStatesBelow(package.Home()), recorded);
        EXPECT_EQ(Registered(), next.stateStays ? QStringList{OfflineProduct::productId} : QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(NextRuns, CutShortInstallTest, ::testing::ValuesIn(nextRuns),
                         [](const ::testing::TestParamInfo<NextRun>& info) {
                             return std::string(info.param.action);
                         });

} // namespace cut_short_install_test
} // namespace ZolvaInstaller::Testing
