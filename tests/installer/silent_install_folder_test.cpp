// Where a silent install goes, through the installer program with the real
// back end on the signed offline package: a command line that names no usable
// folder (a misspelt option, an empty value, a folder that can hold no
// installation, an option file with a line that is no option) ends before any
// back-end run and installs nothing anywhere; an option file's value is the
// folder exactly as written.
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <functional>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace silent_install_folder_test {
namespace {

using namespace OfflineProduct;

// An option file in the package's root folder.
QString WriteOptionFile(const TestPackage& package, const QByteArray& text)
{
    const QString path = QDir(package.Root()).filePath("options.cfg");
    WriteFileAt(path, text);
    return path;
}

class SilentInstallFolder : public ::testing::Test {
protected:
    SilentInstallFolder() { ServePackageFolder(server, package); }

    // The arguments of an install, without its folder.
    QStringList InstallArguments() const { return runs.ActionArguments("install", productId, productVersion); }

    QStringList Registered() const
    {
        const QString database = RunDatabaseFile(package);
        return QFileInfo::exists(database)
                   ? SqliteRows(database, "SELECT c.id FROM component_owner o JOIN component c ON c.record_id = "
                                          "o.component ORDER BY c.id")
                   : QStringList();
    }

    // What a refused run must leave as it was: the package, and the working
    // folder, which may gain only the runs' logs, temporary and runtime
    // files and the test's option file. (The installer and back end are
    // left out: a run that installs nothing may remove them.)
    QString WorkingFolder() const
    {
        QStringList parts;
        const QSet<QString> debris{"logs", "tmp", "runtime", "options.cfg", "installer", "stowkeeper"};
        for (const QString& entry : QDir(package.Root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (!debris.contains(entry)) {
                parts << entry;
            }
        }
        const TreeSnapshot tree = SnapshotTree(package.PackageFolder());
        for (auto entry = tree.cbegin(); entry != tree.cend(); ++entry) {
            parts << "package/" + entry.key() + " " + entry.value();
        }
        return parts.join('\n');
    }

    QString DefaultFolder() const { return QDir(package.Home()).filePath("zolva-studio"); }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
};

struct RefusedFolderCase {
    const char* name;
    // The arguments after those of the install.
    std::function<QStringList(const TestPackage&)> arguments;
    int code;
    // Printed by the run; "%1" is the package's root folder.
    QString message;
};

void PrintTo(const RefusedFolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedInstallFolder : public SilentInstallFolder, public ::testing::WithParamInterface<RefusedFolderCase> {};

TEST_P(RefusedInstallFolder, EndsBeforeTheBackEndAndInstallsNothingAnywhere)
{
    const QString before = WorkingFolder();
    const SilentRunResult run = runs.Run(InstallArguments() + GetParam().arguments(package));

    EXPECT_EQ(run.exitCode, GetParam().code) << Described(run);
    // A command line refused before the run chose its mode leaves its log in
    // the default folder.
    const QString defaultLogs = "/tmp/" + runs.Environment().value("USER");
    EXPECT_TRUE(
        InstallerLogTexts({run.logFolder, defaultLogs}).join('\n').contains(InstallerClosingLine(GetParam().code)));
    const QString message = GetParam().message.arg(package.Root());
    EXPECT_TRUE((run.standardOutput + run.standardError).contains(message))
        << "expected: " << message.toStdString() << "\n"
        << Described(run);
    EXPECT_EQ(BackEndLogFiles(run.logFolder).filter(QRegularExpression("/stk\\.[^/]*$")), QStringList())
        << "no back-end run started";
    EXPECT_EQ(Registered(), QStringList());
    EXPECT_FALSE(IsPresent(DefaultFolder())) << "nothing went to the default folder";
    EXPECT_EQ(WorkingFolder(), before) << "nothing went to the working folder or the one named";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedInstallFolder,
    ::testing::Values(
        RefusedFolderCase{"MisspeltOption",
                          [](const TestPackage& p) {
                              return QStringList{"--instal-dir", QDir(p.Root()).filePath("wanted")};
                          },
                          3, "Unknown option '--instal-dir'. Run the program with --help to see its options."},
        RefusedFolderCase{"EmptyValueWithEquals", [](const TestPackage&) { return QStringList{"--install-dir="}; }, 3,
                          "The option '--install-dir' needs a value."},
        RefusedFolderCase{"EmptyValue",
                          [](const TestPackage&) {
                              return QStringList{"--install-dir", ""};
                          },
                          3, "The option '--install-dir' needs a value."},
        RefusedFolderCase{"HomeFolder",
                          [](const TestPackage& p) {
                              return QStringList{"--install-dir", p.Home()};
                          },
                          1, "The installation directory cannot be set to '%1/home': the root folder"},
        RefusedFolderCase{"HomeFolderWrittenOtherwise",
                          [](const TestPackage& p) {
                              return QStringList{"--install-dir", p.Home() + "/./"};
                          },
                          1, "The installation directory cannot be set to '%1/home': the root folder"},
        RefusedFolderCase{"PackageFolder",
                          [](const TestPackage& p) {
                              return QStringList{"--install-dir", p.PackageFolder()};
                          },
                          1, "cannot hold an installation"},
        RefusedFolderCase{
            "BelowTheInstallersFolder",
            [](const TestPackage& p) {
                return QStringList{"--install-dir", QFileInfo(p.InstallerProgram()).absolutePath() + "/studio"};
            },
            1, "cannot hold an installation"},
        RefusedFolderCase{"OptionFileWithASection",
                          [](const TestPackage& p) {
                              const QString file = WriteOptionFile(
                                  p, ("[general]\ninstall-dir=" + QDir(p.Root()).filePath("wanted") + "\n").toUtf8());
                              return QStringList{"--config", file};
                          },
                          3, "Line 1 of the option file '%1/options.cfg' cannot be used. Each line must be name=value"},
        RefusedFolderCase{"OptionFileWithAMisspeltName",
                          [](const TestPackage& p) {
                              const QString file = WriteOptionFile(
                                  p, ("# where\ninstal-dir=" + QDir(p.Root()).filePath("wanted") + "\n").toUtf8());
                              return QStringList{"--config", file};
                          },
                          3, "Line 2 of the option file '%1/options.cfg' cannot be used. Each line must be name=value"},
        RefusedFolderCase{"OptionFileWithAnEmptyFolder",
                          [](const TestPackage& p) {
                              return QStringList{"--config", WriteOptionFile(p, "install-dir=\n")};
                          },
                          3, "Line 1 of the option file '%1/options.cfg' cannot be used. Each line must be name=value"},
        RefusedFolderCase{"MissingOptionFile",
                          [](const TestPackage& p) {
                              return QStringList{"--config", QDir(p.Root()).filePath("missing.cfg")};
                          },
                          3, "The option file '%1/missing.cfg' (--config) does not exist."}),
    [](const auto& info) { return std::string(info.param.name); });

// What an INI reader would make of a value (a comment after ";", a list at
// ",") is not done, and names fold case as on the command line: the product
// goes exactly where the line says.
class OptionFileFolder : public SilentInstallFolder, public ::testing::WithParamInterface<const char*> {};

TEST_P(OptionFileFolder, IsTheFolderAsWritten)
{
    const QString folder = QDir(package.Root()).filePath(GetParam());
    const QString file = WriteOptionFile(package, ("INSTALL-Dir=" + folder + "\n").toUtf8());

    const SilentRunResult run = runs.Run(InstallArguments() + QStringList{"--config", file});

    ASSERT_EQ(run.exitCode, 0) << Described(run);
    EXPECT_EQ(FilesBelow(folder).filter(QRegularExpression("^(?!logs/)")), InstalledNames({coreId, docsId, pluginsId}));
    EXPECT_TRUE(run.standardOutput.contains(QString("'%1'").arg(folder))) << Described(run);
    EXPECT_FALSE(IsPresent(QDir(package.Root()).filePath("in"))) << "the value was not cut short";
}

INSTANTIATE_TEST_SUITE_P(Values, OptionFileFolder, ::testing::Values("in;st", "in,st", "in st #1"),
                         [](const auto& info) { return std::to_string(info.index); });

// Blanks around "=" and at the line's end, as many write, and a line end
// of another system: the folder is the one written, not one below the
// working folder whose name starts with a blank.
TEST_F(SilentInstallFolder, BlanksAroundTheValueOfAnOptionFileLineAreNotPartOfIt)
{
    const QString folder = QDir(package.Root()).filePath("wanted");
    const QString file = WriteOptionFile(package, ("\xEF\xBB\xBFinstall-dir = " + folder + " \t\r\n").toUtf8());

    const SilentRunResult run = runs.Run(InstallArguments() + QStringList{"--config", file});

    ASSERT_EQ(run.exitCode, 0) << Described(run);
    EXPECT_EQ(FilesBelow(folder).filter(QRegularExpression("^(?!logs/)")), InstalledNames({coreId, docsId, pluginsId}));
    EXPECT_FALSE(IsPresent(QDir(package.Root()).filePath(" " + folder))) << Described(run);
    AwaitSelfRemovals({run.logFolder});
}

// Files of the user's own where the product would put its own: the install
// stops before anything is changed and names the folder and the files.
TEST_F(SilentInstallFolder, FilesOfTheUsersOwnInTheFolderRefuseTheInstall)
{
    const QString folder = QDir(package.Root()).filePath("install");
    const QStringList own = {"bin/studio", "share/studio/readme.txt"};
    for (const QString& name : own) {
        ASSERT_TRUE(InstalledNames({coreId}).contains(name)) << "the core puts a file there";
        WriteFileAt(QDir(folder).filePath(name), "the user's own " + name.toUtf8() + "\n");
    }
    const auto outsideLogs = [folder] {
        TreeSnapshot tree = SnapshotTree(folder);
        tree.removeIf([](const auto& entry) { return entry.key() == "logs" || entry.key().startsWith("logs/"); });
        return tree;
    };
    const TreeSnapshot before = outsideLogs();
    const QMap<QString, QString> modes = ModesBelow(folder);
    const QString working = WorkingFolder();

    const SilentRunResult run = runs.Run(InstallArguments() + QStringList{"--install-dir", folder});

    EXPECT_EQ(run.exitCode, 1) << Described(run);
    EXPECT_EQ(run.closingLine, InstallerClosingLine(1)) << Described(run);
    const QString printed = run.standardOutput + run.standardError;
    EXPECT_TRUE(printed.contains(QString("The installation folder '%1' already holds").arg(folder))) << Described(run);
    for (const QString& name : own) {
        EXPECT_TRUE(printed.contains(QString("'%1'").arg(QDir(folder).filePath(name)))) << Described(run);
    }
    EXPECT_EQ(outsideLogs(), before) << "the user's files are as they were and nothing came beside them";
    QMap<QString, QString> modesAfter = ModesBelow(folder);
    modesAfter.removeIf([](const auto& entry) { return entry.key() == "logs" || entry.key().startsWith("logs/"); });
    EXPECT_EQ(modesAfter, modes);
    EXPECT_EQ(Registered(), QStringList());
    for (const QString& component : componentIds) {
        EXPECT_FALSE(IsPresent(QDir(RunPackagesCacheFolder(package)).filePath(package.ObjectId(component))))
            << component.toStdString();
    }
    EXPECT_FALSE(IsPresent(DefaultFolder()));
    EXPECT_EQ(WorkingFolder(), working);
}

// The default folder comes from the running system's own entry of the
// components' "installDir" ("linux"); a manifest without one is read from
// its macOS entry, as before.
struct DefaultFolderCase {
    const char* name;
    // The systems' entries of "installDir", after its id.
    const char* entries;
    // Below the home folder.
    const char* folder;
};

void PrintTo(const DefaultFolderCase& c, std::ostream* os)
{
    *os << c.name;
}

TestPackageDescription WithInstallDir(TestPackageDescription description, const QString& entries)
{
    for (TestUnifiedPackage& unifiedPackage : description.packages) {
        unifiedPackage.installDirId.clear();
        unifiedPackage.installDirPerMachine.clear();
        unifiedPackage.installDirPerUser.clear();
        unifiedPackage.extraMembers.insert("installDir", R"({"id": "zolva.studio.dir", )" + entries + "}");
    }
    return description;
}

class DefaultFolderOfTheSystem : public ::testing::TestWithParam<DefaultFolderCase> {
protected:
    HttpTestServer server;
    TestPackage package{WithInstallDir(Description(server.Url("")), GetParam().entries)};
    SilentInstallerRuns runs{package};
};

TEST_P(DefaultFolderOfTheSystem, IsWhereTheProductInstalls)
{
    const SilentRunResult run = runs.Run(runs.ActionArguments("install", productId, productVersion));

    ASSERT_EQ(run.exitCode, 0) << Described(run);
    const QString folder = QDir(package.Home()).filePath(GetParam().folder);
    EXPECT_EQ(FilesBelow(folder).filter(QRegularExpression("^(?!logs/)")), InstalledNames({coreId, docsId, pluginsId}))
        << Described(run);
    for (const char* other : {"on-linux", "on-mac"}) {
        if (QString(other) != GetParam().folder) {
            EXPECT_FALSE(IsPresent(QDir(package.Home()).filePath(other))) << other;
        }
    }
}

// Both roles name the same folder: the tests run as root (per machine) and
// as other users alike.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultFolderOfTheSystem,
    ::testing::Values(
        DefaultFolderCase{"LinuxOnly",
                          R"("linux": {"perMachine": "[UserHome]/on-linux", "perUser": "[UserHome]/on-linux"})",
                          "on-linux"},
        DefaultFolderCase{"MacOnly", R"("mac": {"perMachine": "[UserHome]/on-mac", "perUser": "[UserHome]/on-mac"})",
                          "on-mac"},
        DefaultFolderCase{"LinuxBesideMac",
                          R"("mac": {"perMachine": "[UserHome]/on-mac", "perUser": "[UserHome]/on-mac"},
                             "linux": {"perMachine": "[UserHome]/on-linux", "perUser": "[UserHome]/on-linux"})",
                          "on-linux"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace silent_install_folder_test
} // namespace ZolvaInstaller::Testing
