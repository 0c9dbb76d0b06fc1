// The user log of a run, its copies next to the installed product, the
// user's technical folders after a run and the add/remove-programs data.
#include "core/core_constants.h"
#include "core/io/join_path.h"
#include "core/log/log_naming_policy.h"
#include "installclient/engine/component_graph.h"
#include "installclient/package/package.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/facade/texts_fixture.h"
#include "tests/support/privileges.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using Core::InstallMode;
using InstallClient::ExecutionStatus;
using InstallClient::IInstaller;
using InstallClient::Installer;
using InstallClient::InstallerInternals;

namespace {

// The product's id, version and language in the form in which log file names and messages carry
// them; the lookups below pass the same three parts as an Index.
const QString objectId = "zolva.suite,v=2024.1,l=en-us";

// User logs named by the facade lie in a folder of their own.
class LogsTest : public Testing::FacadeWithProductTest {
protected:
    // The base set-up comes first, then the user log is closed and the naming policy is pointed at
    // this test's folder. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        FacadeWithProductTest::SetUp();
        Core::Log::CloseUserLogFile();
        ASSERT_TRUE(Core::Log::UpdateLocation(Core::LogNamingPolicyFixedFolder(userLogs.Path())));
    }

    // The product's graph with its root at `installDir`, installed or not.
    void BuildGraph(const QString& installDir, bool installed) const
    {
        // ASSERT_EQ needs a function returning void and leaves only this helper, so after a
        // failure the calling test would still go on.
        ASSERT_EQ(product->CreateProductGraph(), Core::ReturnCode::Success);
        InstallClient::ComponentNode* root = product->GetGraph()->root;
        // The folder is set twice, in the variables of the graph's root here and on the product
        // below; both have to agree.
        root->metaVariables->SetVariable(Core::installDirVariableName, installDir);
        root->installationState =
            installed ? DataModel::InstallationState::installed : DataModel::InstallationState::notinstalled;
        product->SetInstallDir(installDir);
    }

    // The main log moved into the folder of the policy.
    static QStringList MainLogged() { return Testing::LogTexts(Core::Log::GetLogFilePath(false)); }

    // The second argument sends the line to the user log, which has to be open for the line to be
    // found there.
    static void WriteToUserLog(const QString& line) { Core::Log::Instance().Message(Core::Log::info, true, line); }

    // For the mode "install" this gives "install.zolva.suite,v=2024.1,l=en-us.log" in the policy's
    // folder.
    QString UserLogName(const QString& mode) const { return userLogs.Path() + "/" + mode + "." + objectId + ".log"; }

    // The state manifest of the package in the installer cache.
    QString CachedStateManifest() const
    {
        // The cache lies under another folder when the tests run as root, so the path has to
        // follow the user who runs them.
        const QString owner = Testing::IsRoot() ? "machine" : "user";
        return package.Home() + "/" + owner +
               "/installer/cache/zolva.installer/zolva.suite.package,v=2024.1/state.json";
    }

    // "settings"/"userLogFilePath" of the cached state manifest, read by the
    // system's JSON tool.
    QString RecordedCopy() const
    {
        QProcess tool;
        tool.start("python3", {"-m", "json.tool", CachedStateManifest()});
        // A failure comes back as a text and not as an empty string, because empty is what the
        // tests expect when no copy is recorded; a missing manifest can't pass for that.
        if (!tool.waitForFinished(30000) || tool.exitCode() != 0) {
            return "json.tool failed: " + QString::fromUtf8(tool.readAllStandardError());
        }
        const QJsonDocument document = QJsonDocument::fromJson(tool.readAllStandardOutput());
        // A missing "settings" object or entry ends in an empty string, which the tests read as
        // "no copy recorded".
        return document.object().value("settings").toObject().value(Core::userLogFilePathVariableName).toString();
    }

    Testing::TempTree userLogs;
    Testing::TempTree installs;
};

TEST_F(LogsTest, TheUserLogIsNamedAfterModeAndProductAndFollowsTheProduct)
{
    const auto installer = MakeInstallerWithProduct(InstallMode::Install);
    // As the run-mode executor connects it.
    QObject::connect(installer.get(), &IInstaller::currentProductChanged, installer.get(),
                     &IInstaller::OpenUserLogFile);
    // Planted so that the emptiness check further down shows that choosing the product with its
    // new user log drops earlier errors.
    Core::Log::LogUserInterfaceError("from before");
    installer->SetActiveProduct(nullptr);
    EXPECT_EQ(Core::Log::GetLogFilePath(true), QString());
    installer->SetActiveProduct(product);
    EXPECT_EQ(Core::Log::GetLogFilePath(true), UserLogName("install"));
    EXPECT_TRUE(installer->GetUserInterfaceErrors().isEmpty());
    const QString chosen = "Product is set to " + objectId + ". Mode is set to install.";
    EXPECT_TRUE(Testing::LogTexts(UserLogName("install")).contains(chosen));
    EXPECT_TRUE(MainLogged().contains(chosen));

    // Another choice closes that log and opens the next.
    InstallerInternals::SetInstallMode(*installer, InstallMode::Repair);
    // SetInstallMode changes the field alone and opens no log. Going to null and back makes the
    // product change, and the signal connected above then opens the log with the new mode in its
    // name.
    installer->SetActiveProduct(nullptr);
    installer->SetActiveProduct(product);
    EXPECT_EQ(Core::Log::GetLogFilePath(true), UserLogName("repair"));
    WriteToUserLog("repair only");
    EXPECT_FALSE(Testing::LogTexts(UserLogName("install")).contains("repair only"));

    // A mode without a name is written as its number.
    InstallerInternals::SetInstallMode(*installer, InstallMode(42));
    // Called directly, as the product does not change here. The failed conversion of the mode is
    // logged, and the number takes the place of the name, giving a file that starts with "42.".
    installer->OpenUserLogFile();
    EXPECT_EQ(Core::Log::GetLogFilePath(true), UserLogName("42"));
    EXPECT_TRUE(MainLogged().contains(
        "OpenUserLogFile: exception occured during conversion of install mode '42' to string: ''42' is missing in enum "
        "mapping table. Conversion to string is failed.'"));
}

TEST_F(LogsTest, AnInstallationLeavesOneCopyOfTheUserLogAndRecordsIt)
{
    const QString installDir = installs.Path() + "/suite";
    QDir().mkpath(installDir);
    const QString copy = installDir + "/logs/install." + objectId + ".log";
    {
        // The block ends the first installer before the second run below starts.
        const auto installer = MakeInstallerWithProduct(InstallMode::Install);
        installer->OpenUserLogFile();
        WriteToUserLog("first run");
        // The root marked as installed is what lets the copy be made; the next test uses the same
        // steps with a root that is not installed and gets none.
        BuildGraph(installDir, true);
        installer->CopyRemoveUserLogFiles(ExecutionStatus::Success);
        // The copy is made with the user log closed afterwards, so the comparison below reads two
        // finished files.
        EXPECT_EQ(Core::Log::GetLogFilePath(true), QString());
        EXPECT_EQ(Testing::ReadFile(copy), Testing::ReadFile(UserLogName("install")));
        EXPECT_EQ(RecordedCopy(), copy);
        EXPECT_EQ(installer->GetUserLogFileLocation({"zolva.suite", Core::Version("2024.1"), "en-us"}), copy);
    }
    const QByteArray firstCopy = Testing::ReadFile(copy);

    // A second run of the same name leaves the first copy as it is.
    const auto installer = MakeInstallerWithProduct(InstallMode::Install);
    installer->OpenUserLogFile();
    WriteToUserLog("second run");
    BuildGraph(installDir, true);
    installer->CopyRemoveUserLogFiles(ExecutionStatus::Success);
    // Both runs use the same file name. The new line reaches the run's own log, while the copy
    // keeps the text of the first run and stays the recorded one.
    EXPECT_EQ(Testing::ReadFile(copy), firstCopy);
    EXPECT_TRUE(Testing::LogTexts(UserLogName("install")).contains("second run"));
    EXPECT_EQ(RecordedCopy(), copy);
}

TEST_F(LogsTest, ARunThatLeftTheProductUninstalledCopiesNothingAndKeepsTheLogOpen)
{
    const QString installDir = installs.Path() + "/suite";
    QDir().mkpath(installDir);
    for (const auto& [mode, status] : {std::pair{InstallMode::Install, ExecutionStatus::Fail},
                                       std::pair{InstallMode::Repair, ExecutionStatus::Rollback}}) {
        const auto installer = MakeInstallerWithProduct(mode);
        installer->OpenUserLogFile();
        const QString userLog = Core::Log::GetLogFilePath(true);
        BuildGraph(installDir, false);
        installer->CopyRemoveUserLogFiles(status);
        // The log stays open after such a run, unlike after one that made its copy.
        EXPECT_EQ(Core::Log::GetLogFilePath(true), userLog);
    }
    EXPECT_FALSE(QFileInfo::exists(installDir + "/logs"));
    // Nothing was recorded either, so the state manifest was not even created.
    EXPECT_FALSE(QFileInfo::exists(CachedStateManifest()));
}

// Whatever is at "logs" or at the copy's name and is not ours stays as it
// is; the package then records no copy (not one that is not there), and the
// log's location falls back to the logs of the run.
TEST_F(LogsTest, NothingIsWrittenThroughALinkInTheLogsPlaceAndNoMissingCopyIsRecorded)
{
    // The user's file bears exactly the name of the copy, so a write that followed a link would
    // change its text and be noticed.
    const QString name = "install." + objectId + ".log";
    struct Case {
        const char* name;
        // Puts what is in the way into the installation folder, given a
        // folder of the user's that holds a file of the copy's name.
        std::function<void(const QString& installDir, const QString& users)> plant;
        QString reason;
    };
    // QFile::link takes the target first and the link's own path second: the links lie in the
    // installation folder and point into the user's folder.
    const Case cases[] = {
        {"logs a link to the user's folder",
         [](const QString& installDir, const QString& users) { QFile::link(users, installDir + "/logs"); },
         "a symbolic link is in the way"},
        {"the copy's name a link to the user's file",
         [&](const QString& installDir, const QString& users) {
             QDir().mkpath(installDir + "/logs");
             QFile::link(users + "/" + name, installDir + "/logs/" + name);
         },
         "a symbolic link is in the way"},
        {"logs a dangling link into the user's folder",
         [](const QString& installDir, const QString& users) {
             // The target does not exist. A check that follows links would report the place as
             // free, and creating the folder through it would add "new" to the user's folder.
             QFile::link(users + "/new", installDir + "/logs");
         },
         "a symbolic link is in the way"},
        {"logs a file", [](const QString& installDir, const QString&) { Testing::WriteFileAt(installDir + "/logs", "x"); },
         "something that is not a folder is in the way"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const Testing::TempTree users;
        Testing::WriteFileAt(users.Path() + "/" + name, "the user's own");
        const QString installDir = installs.Path() + "/" + test.name;
        QDir().mkpath(installDir);
        test.plant(installDir, users.Path());
        // QDir::System is needed to list a dangling link, which would otherwise be missing from
        // both this list and the later one.
        const QStringList before = QDir(installDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);

        const auto installer = MakeInstallerWithProduct(InstallMode::Install);
        installer->OpenUserLogFile();
        const QString userLog = Core::Log::GetLogFilePath(true);
        ASSERT_FALSE(userLog.isEmpty());
        BuildGraph(installDir, true);
        // As the run does before it starts: the copy's place is recorded.
        const QString copy = installDir + "/logs/" + QFileInfo(userLog).fileName();
        // Recorded beforehand so that the empty result of RecordedCopy() below shows the entry
        // being withdrawn, not merely never written.
        product->GetPackage()->SetUserLogFileLocation(copy);
        installer->CopyRemoveUserLogFiles(ExecutionStatus::Success);

        EXPECT_EQ(QDir(users.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{name});
        EXPECT_EQ(Testing::ReadFile(users.Path() + "/" + name), "the user's own");
        EXPECT_EQ(QDir(installDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before);
        // The main log gathers the lines of all cases, but the path contains the name of the case,
        // so a match belongs to this round.
        EXPECT_TRUE(MainLogged().contains(
            QString("Can't copy user log file, reason: The user log is not copied to '%1': %2.").arg(copy, test.reason)))
            << MainLogged().filter("user log").join('\n').toStdString();
        EXPECT_EQ(RecordedCopy(), QString());
        // The main log is the last choice, which means that no user log is open any more, although
        // the copy was not made.
        EXPECT_EQ(installer->GetUserLogFileLocation({"zolva.suite", Core::Version("2024.1"), "en-us"}),
                  Core::Log::GetLogFilePath(false));
    }
}

TEST_F(LogsTest, ASuccessfulRemovalDeletesTheCopiesAndTheFoldersTheyLeaveEmpty)
{
    struct Case {
        const char* name;
        ExecutionStatus status;
        // Becomes the state of the graph's root. When true, the logs stay even after a successful
        // run.
        bool stillInstalled;
        QStringList foreign; // further files in "logs"
        // Whether the product's own logs are expected to go; files listed in `foreign` stay in
        // either case.
        bool removed;
        // The install made the installation folder (else it was the user's).
        bool made = true;
    };
    // A success with failures counts like a success. The last case leaves `made` at false, so
    // "logs" goes but the installation folder stays.
    const Case cases[] = {
        {"success", ExecutionStatus::Success, false, {}, true},
        {"success with failures", ExecutionStatus::SuccessWithFail, false, {}, true},
        {"failed", ExecutionStatus::Fail, false, {}, false},
        {"still installed", ExecutionStatus::Success, true, {}, false},
        {"another product's log stays", ExecutionStatus::Success, false, {"install.zolva.other,v=1.0.log"}, true},
        {"the user's folder stays empty", ExecutionStatus::Success, false, {}, true, false},
    };
    const Testing::TempTree elsewhere;
    const QString outside = elsewhere.Path() + "/outside.log";
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Testing::WriteFileAt(outside, "outside");
        const QString parent = installs.Path() + "/" + test.name;
        const QString installDir = parent + "/suite";
        const QString logs = installDir + "/logs";
        // Copies from earlier runs differ in the mode at the front and share the product at the
        // end; the other product's file has a different end and must not be taken for one of them.
        const QStringList own{"install." + objectId + ".log", "repair." + objectId + ".log"};
        for (const QString& name : own + test.foreign) {
            Testing::WriteFileAt(logs + "/" + name, "log");
        }
        // A link among the copies goes as a link.
        ASSERT_TRUE(QFile::link(outside, logs + "/modify." + objectId + ".log"));

        const auto installer = MakeInstallerWithProduct(InstallMode::Remove);
        installer->OpenUserLogFile();
        BuildGraph(installDir, test.stillInstalled);
        // An empty text stands for a folder that the install did not make, and such a folder is
        // kept even when it ends up empty.
        InstallerInternals::SetInstallDirMadeByInstall(*installer, test.made ? installDir : QString());
        installer->CopyRemoveUserLogFiles(test.status);
        // A removal closes its user log in every case here, even when it failed or the product is
        // still installed.
        EXPECT_EQ(Core::Log::GetLogFilePath(true), QString());
        EXPECT_EQ(Testing::ReadFile(outside), "outside");
        // Cleaning up stops at the installation folder; the folder above it stays although nothing
        // else is in it.
        EXPECT_TRUE(QFileInfo(parent).isDir());
        if (!test.removed) {
            EXPECT_TRUE(QFileInfo::exists(logs + "/" + own.first()));
        } else if (test.foreign.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(logs));
            EXPECT_EQ(QFileInfo(installDir).isDir(), !test.made);
            // Holds for both outcomes, since a folder that is gone also counts as empty. Hidden
            // and system entries are included so that no leftover goes unnoticed.
            EXPECT_TRUE(QDir(installDir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
        } else {
            // An exact comparison, so it also shows that the "modify" link is gone.
            EXPECT_EQ(QDir(logs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), test.foreign);
        }
    }
    EXPECT_TRUE(MainLogged().contains(
        QString("Active product '%1' is still installed, skip user log files removal.").arg(objectId)));
}

TEST_F(LogsTest, ARemovalDoesNotReachThroughALinkedLogsFolder)
{
    const Testing::TempTree elsewhere;
    // Named like one of the product's own copies, so a removal that went through the link would
    // delete it.
    const QString victim = elsewhere.Path() + "/install." + objectId + ".log";
    Testing::WriteFileAt(victim, "keep");
    const QString installDir = installs.Path() + "/suite";
    QDir().mkpath(installDir);
    ASSERT_TRUE(QFile::link(elsewhere.Path(), installDir + "/logs"));
    const auto installer = MakeInstallerWithProduct(InstallMode::Remove);
    // Not installed and successful: the conditions under which the previous test sees the copies
    // deleted. What spares the file here is the link.
    BuildGraph(installDir, false);
    installer->CopyRemoveUserLogFiles(ExecutionStatus::Success);
    EXPECT_EQ(Testing::ReadFile(victim), "keep");
    EXPECT_TRUE(QFileInfo(installDir + "/logs").isSymLink());
}

TEST_F(LogsTest, TheLogLocationIsTheRecordedCopyElseTheUserLogElseTheMainLog)
{
    const InstallClient::Index suite{"zolva.suite", Core::Version("2024.1"), "en-us"};
    const auto installer = MakeInstallerWithProduct(InstallMode::Install);
    installer->OpenUserLogFile();
    // No copy is recorded yet, so the open user log is the answer.
    EXPECT_EQ(installer->GetUserLogFileLocation(suite), UserLogName("install"));
    EXPECT_TRUE(MainLogged().contains("Cannot get location of user log file for product model '" + objectId + "'"));
    // A recorded copy that is gone does not count.
    product->GetPackage()->SetUserLogFileLocation(installs.Path() + "/gone.log");
    EXPECT_EQ(installer->GetUserLogFileLocation(suite), UserLogName("install"));
    // An unknown product gets the log of the current run and not an empty path.
    EXPECT_EQ(installer->GetUserLogFileLocation({"zolva.unknown", Core::Version("1.0"), ""}), UserLogName("install"));
    Core::Log::CloseUserLogFile();
    // With the user log closed and the recorded file missing, only the main log is left.
    EXPECT_EQ(installer->GetUserLogFileLocation(suite), Core::Log::GetLogFilePath(false));
}

TEST_F(LogsTest, TechnicalFoldersAreCreatedOnlyAfterChangingRuns)
{
    const QString zolva = package.Home() + "/zolva";
    for (const InstallMode mode :
         {InstallMode::Download, InstallMode::Remove, InstallMode::None, InstallMode::ConsoleWriter}) {
        const auto installer = MakeInstallerWithProduct(mode);
        installer->CreateUserTechnicalDirectories();
        EXPECT_FALSE(QFileInfo::exists(zolva)) << int(mode);
    }
    // One line for each mode in the list above; a mode added there raises this number.
    EXPECT_EQ(MainLogged().count("CreateUserTechnicalDirectories: install mode doesnt fit, exit"), 4);

    for (const InstallMode mode : {InstallMode::Install, InstallMode::Modify, InstallMode::Repair}) {
        // Without this, the folder left by the previous mode would satisfy the check for the next
        // one.
        QDir(zolva).removeRecursively();
        const auto installer = MakeInstallerWithProduct(mode);
        installer->CreateUserTechnicalDirectories();
        EXPECT_TRUE(QFileInfo(zolva).isDir()) << int(mode);
    }
    // ".zolva" is taken only when it is there.
    const QString hidden = package.Home() + "/.zolva";
    EXPECT_TRUE(MainLogged().contains(
        QString("RegisterIfExists: Directory '%1' doesnt exist, skipping registration as a technical directory")
            .arg(hidden)));
    // The folder now exists, so the next run must register it where the earlier ones skipped it.
    QDir().mkpath(hidden);
    MakeInstallerWithProduct(InstallMode::Install)->CreateUserTechnicalDirectories();
    EXPECT_TRUE(MainLogged().contains(QString("RegisterIfExists: Register '%1' as a technical directory").arg(hidden)));
}

TEST_F(LogsTest, AsRootTheTechnicalFoldersBelongToTheOwnerOfTheHome)
{
    if (!Testing::IsRoot()) {
        // Skipped, not failed: without root's rights the chown below would be refused.
        GTEST_SKIP() << "only the superuser hands folders to another user";
    }
    const uid_t nobody = 65534;
    // The home has to belong to someone other than the running user before the run; otherwise the
    // folders would have the expected owner without being handed over.
    ASSERT_EQ(::chown(QFile::encodeName(package.Home()).constData(), nobody, nobody), 0);
    // Made by the test and so owned by root at first, while "zolva" is left for the run to create.
    // The loop thus covers an existing folder and a new one.
    QDir().mkpath(package.Home() + "/.zolva");
    MakeInstallerWithProduct(InstallMode::Install)->CreateUserTechnicalDirectories();
    for (const QString& folder : {package.Home() + "/zolva", package.Home() + "/.zolva"}) {
        struct stat status {};
        // lstat looks at the entry itself, so a link in the folder's place would not be judged by
        // the owner of its target.
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &status), 0) << folder.toStdString();
        EXPECT_EQ(status.st_uid, nobody) << folder.toStdString();
    }
}

// A package whose product carries an add/remove-programs record.
Testing::TestPackageDescription WithArpRecord(bool record)
{
    Testing::TestPackageDescription description = Testing::InstallerPackageDescription();
    if (record) {
        // The record goes into the first package as a raw JSON member; without it the description
        // stays as the plain fixture uses it.
        description.packages[0].extraMembers.insert("arp", R"({"id": "zolva.suite.arp", "publisher": "Zolva"})");
    }
    return description;
}

TEST_F(LogsTest, TheAddRemoveProgramsSizeCountsTheInstallationAndWhatIsInstalled)
{
    const Testing::TestPackage recorded(WithArpRecord(true));
    struct Case {
        InstallMode mode;
        bool installed;
        qint64 expectedKiB;
    };
    // The sizes are the same in all cases, so the mode and the installed flag alone decide which
    // of them count.
    const Case cases[] = {
        {InstallMode::Install, false, 2},   // 2048 bytes to install
        {InstallMode::Modify, true, 2 + 5}, // plus the 5 KiB installed
        {InstallMode::Remove, true, 5},     // what is installed alone
        {InstallMode::Remove, false, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(int(test.mode));
        const auto installer = MakeInstallerWithProduct(test.mode, recorded);
        ASSERT_EQ(product->CreateProductGraph(), Core::ReturnCode::Success);
        product->GetGraph()->installationSize = 2048;
        // The installed size is set even when this is false, so the result 0 of the last case
        // shows that the flag decides and not the size.
        product->SetIsInstalled(test.installed);
        // 5 * 1024 + 1023 is 6143 bytes, one short of 6 KiB. The expected 5 shows that the size is
        // cut down to whole KiB and not rounded up.
        product->SetInstalledSize(5 * 1024 + 1023);
        installer->CalculateARPData();
        MetaVariables::MetaVariablesManager* variables = installer->GetMetaVariables();
        EXPECT_EQ(variables->GetValue(Core::arpSizeVariableName, true).toLongLong(), test.expectedKiB);
        EXPECT_EQ(variables->GetValue(Core::installerFilePathVariableName, true).toString(),
                  Core::IO::JoinPath(variables->GetValue(Core::installerLocationVariableName, true).toString(),
                                     "Installer.app/Contents/MacOS/installer"));
    }

    // Without a record both stay unset.
    const Testing::TestPackage plain(WithArpRecord(false));
    const auto installer = MakeInstallerWithProduct(InstallMode::Install, plain);
    ASSERT_EQ(product->CreateProductGraph(), Core::ReturnCode::Success);
    // A size is set here too, so the missing record alone explains why nothing is written.
    product->GetGraph()->installationSize = 2048;
    installer->CalculateARPData();
    // isValid() is asked instead of the number, because an unset variable would also read as 0, a
    // value that a recorded product can have.
    EXPECT_FALSE(installer->GetMetaVariables()->GetValue(Core::arpSizeVariableName, true).isValid());
    EXPECT_FALSE(installer->GetMetaVariables()->GetValue(Core::installerFilePathVariableName, true).isValid());
}

} // namespace
