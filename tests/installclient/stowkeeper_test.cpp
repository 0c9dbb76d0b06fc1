// The installer's handle on its back end: what construction verifies and
// creates, and the refusals that leave no handle.
#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/utils/instance_locations.h"
#include "database/db/cache_database.h"
#include "database/db/install_dir.h"
#include "datamodel/directories/role_dependent_data.h"
#include "datamodel/documents/installer_manifest.h"
#include "datamodel/documents/stowkeeper_manifest.h"
#include "installclient/package/product.h"
#include "installclient/stowkeeper.h"
#include "manifestloader/manifest_loader.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/cache_database_records.h"
#include "tests/support/log_test_support.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <functional>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using InstallClient::Stowkeeper;

namespace {

// Asks the sqlite3 tool instead of the code under test, so the tool must be on the path. Spaces
// and line ends shrink to single spaces and the names are sorted: "package  option" and
// "component" on the next line give "component option package".
QString SqliteTables(const QString& database)
{
    // The tool prints the names in columns.
    QProcess sqlite;
    sqlite.start("sqlite3", {database, ".tables"});
    // If the tool is missing or takes longer than a minute this fails the test, and the function
    // still returns, with whatever was read.
    EXPECT_TRUE(sqlite.waitForFinished(60000));
    QStringList tables = QString::fromUtf8(sqlite.readAllStandardOutput()).simplified().split(' ', Qt::SkipEmptyParts);
    tables.sort();
    return tables.join(' ');
}

// Each test gets a fixture, and so a written package, of its own. Use selects the package whose
// back end the handles are to open, and Create makes a handle from that selection.
class StowkeeperHandleTest : public MainLogTest {
protected:
    void SetUp() override
    {
        MainLogTest::SetUp();
        // The root must be trusted before Use and Create read any signed document.
        TrustTestRoot();
        Use(written);
    }

    // The back end of `package` is the one the installer manifest names.
    void Use(const TestPackage& package)
    {
        // The manifests give locations in terms of this variable, so all data of the back end
        // lands in the package's own home and not in that of the user who runs the tests.
        variables.SetVariable(Core::userHomeVariableName, package.Home());
        const auto installer =
            ManifestLoader::FromFileChecked<DataModel::InstallerManifest>(package.InstallerManifestPath());
        // Ends Use alone, not the calling test, because an ASSERT returns just from the function
        // it stands in.
        ASSERT_FALSE(installer->GetPackages().isEmpty());
        // The cast checks nothing, so the first package of the installer manifest has to be the
        // back end's. Sharing ownership keeps the entry alive after `installer` is gone.
        configured = std::static_pointer_cast<DataModel::StowkeeperManifest>(installer->GetPackages().first());
    }

    // The handle gets plain pointers to the fixture's members, so do not call Use while a handle
    // is alive: it replaces `configured`. A refusal comes out as the constructor's exception and
    // leaves no object.
    std::unique_ptr<Stowkeeper> Create(const QString& instanceId = QString(), bool perMachine = false)
    {
        return std::make_unique<Stowkeeper>(configured.get(), &variables, instanceId, perMachine);
    }

    // Rewrites the back end's manifest through `change` and signs it again.
    static void ResignManifest(const TestPackage& package, const std::function<void(QJsonObject&)>& change)
    {
        QJsonObject root = QJsonDocument::fromJson(ReadFile(package.StowkeeperManifestPath())).object();
        change(root);
        WriteFileAt(package.StowkeeperManifestPath(), QJsonDocument(root).toJson());
        SignFile(package.StowkeeperManifestPath());
    }

    // Locations differ between the two roles. Asking the same function as the installer makes the
    // expected paths fit whichever role applies to the test run.
    static TestPackage::Role CurrentRole()
    {
        return DataModel::InstallsPerMachine() ? TestPackage::Role::PerMachine : TestPackage::Role::PerUser;
    }

    // The installer entry is needed although no test runs an installer: Use finds the back end
    // through the installer manifest.
    static TestPackageDescription Description()
    {
        TestPackageDescription description;
        TestUnifiedPackage component;
        component.id = "zolva.tool";
        description.packages = {component};
        description.installer = TestInstaller{};
        return description;
    }

    // Written to disk while the fixture is constructed, so it exists before SetUp passes it to
    // Use.
    const TestPackage written{Description()};
    MetaVariables::MetaVariablesManager variables;
    // Keeps alive the manifest entry that a handle is created from; each Use replaces it.
    std::shared_ptr<DataModel::StowkeeperManifest> configured;
};

TEST_F(StowkeeperHandleTest, AMissingDatabaseIsMadeOnlyForARunAndOpenedOnlyForReading)
{
    const QString database = written.DatabaseFile(CurrentRole());
    // The folder must be absent at the start, otherwise its absence after construction would prove
    // nothing.
    ASSERT_FALSE(IsPresent(QFileInfo(database).absolutePath()));

    const auto handle = Create();

    // A handle alone writes nothing: nothing is installed yet.
    EXPECT_FALSE(IsPresent(QFileInfo(database).absolutePath()));
    EXPECT_EQ(handle->GetDB(), nullptr);
    DataModel::UnifiedPackageManifest manifest;
    manifest.SetId("zolva.suite");
    manifest.SetVersion("2024.1");
    manifest.SetType(DataModel::ManifestType::product);
    InstallClient::Product product(nullptr, &manifest);
    // Starts from the opposite of the expected value: false afterwards shows that
    // FillProductStatus really sets the state, even when there is no database to ask.
    product.SetIsInstalled(true);
    handle->FillProductStatus(product);
    EXPECT_FALSE(product.GetIsInstalled());

    StowkeeperCommon::DB::CacheDatabase* const made = handle->CreateDB();
    ASSERT_NE(made, nullptr);
    // The handle keeps the database it made, and a further CreateDB hands out the same object
    // instead of making another.
    EXPECT_EQ(handle->GetDB(), made);
    EXPECT_EQ(handle->CreateDB(), made);
    EXPECT_EQ(SqliteTables(database), "component component_owner install_dir option package");
    // The tables were created a moment ago, yet the connection handed out refuses to write:
    // creating the file and using it are separate steps. The count below confirms that no row got
    // in.
    EXPECT_THROW(handle->GetDB()->PutInstallDir(StowkeeperCommon::DB::InstallDir("d", "/opt/d", 0)),
                 Core::CoreException);
    EXPECT_EQ(handle->GetDB()->GetRecordsCount("install_dir"), 0);
    // This path is fully expanded, unlike the one GetDatabaseFilePath returns, which still
    // contains the variable as the manifest has it.
    EXPECT_EQ(handle->GetDB()->GetDbLocation(), database);

    EXPECT_EQ(handle->GetStowkeeperLocation(), QFileInfo(written.StowkeeperProgram()).absoluteFilePath());
    ASSERT_EQ(handle->GetStowkeeperCheckSums().size(), 1);
    // The expected value is computed from the program on disk, so it also shows that the listed
    // checksum belongs to this very file.
    EXPECT_EQ(handle->GetStowkeeperCheckSums().first().GetValue(),
              QCryptographicHash::hash(ReadFile(written.StowkeeperProgram()), QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(handle->GetManifest()->GetVersion().ToString(), Core::Version("1.0.0.1").ToString());
    // The locations as the manifest gives them.
    EXPECT_EQ(handle->GetDatabaseFilePath(), TestPackage::DatabaseLocation(CurrentRole()));
    EXPECT_EQ(handle->GetUnifiedPackagesCachePath(), TestPackage::UnifiedPackagesCacheLocation(CurrentRole()));
    EXPECT_TRUE(Core::Log::GetUserCommonInfo().contains(
        QString("Stowkeeper executable location is %1, version is %2")
            .arg(handle->GetStowkeeperLocation(), handle->GetManifest()->GetVersion().ToString())));
    EXPECT_TRUE(Logged().contains("Initialize stowkeeper instance complete"));
}

TEST_F(StowkeeperHandleTest, AnExistingDatabaseIsNeitherCreatedNorOpened)
{
    const QString database = written.DatabaseFile(CurrentRole());
    // The temporary handle is gone at the end of this statement, so no connection remains while
    // the file's time is changed.
    Create()->CreateDB();
    ASSERT_TRUE(IsPresent(database));
    const QByteArray before = ReadFile(database);
    QFile file(database);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Three days back, so that any write by the next handle would move the time by far more than a
    // clock's or file system's precision.
    const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-3);
    ASSERT_TRUE(file.setFileTime(past, QFileDevice::FileModificationTime));
    file.close();

    const auto handle = Create();
    // In contrast to a missing database, an existing one is available straight after construction,
    // and CreateDB then has nothing to make and returns the same object.
    ASSERT_NE(handle->GetDB(), nullptr);
    EXPECT_EQ(handle->CreateDB(), handle->GetDB());

    // Compared in whole seconds, because file systems differ in how finely they store times.
    EXPECT_EQ(QFileInfo(database).lastModified().toSecsSinceEpoch(), past.toSecsSinceEpoch());
    EXPECT_EQ(ReadFile(database), before);
    // SQLite may put such a file beside the database for a write transaction, so one left here
    // would point to a write.
    EXPECT_FALSE(IsPresent(database + "-journal"));
}

TEST_F(StowkeeperHandleTest, AnInstanceKeepsItsOwnDatabaseAndABadInstanceIdIsRefusedBeforeAnyPath)
{
    const QString defaultDatabase = written.DatabaseFile(CurrentRole());
    const auto handle = Create("second");
    handle->CreateDB();
    // An instance's database keeps its file name but moves two folders down from the default one:
    // the instances folder, then one named after the id.
    const QString instanceDatabase = QFileInfo(defaultDatabase).absolutePath() + "/" +
                                     Core::installerInstancesFolderName + "/second/" +
                                     QFileInfo(defaultDatabase).fileName();
    EXPECT_EQ(SqliteTables(instanceDatabase), "component component_owner install_dir option package");
    EXPECT_FALSE(IsPresent(defaultDatabase));
    EXPECT_EQ(handle->GetStowkeeperInstance()->id, "second");

    // The id becomes a folder name, so it must be a single plain one: "../escape" and ".." would
    // lead out of the instances folder, and "a/b" would add a level.
    for (const char* bad : {"../escape", "a/b", ".."}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Create(bad), Core::CoreException);
    }
    EXPECT_FALSE(IsPresent(defaultDatabase));
}

TEST_F(StowkeeperHandleTest, ABackEndThatCannotBeTrustedLeavesNoHandleAndSaysWhy)
{
    // One more byte is enough to change the hash while the file stays in place, which separates
    // "changed" from "missing".
    const auto append = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write("x"), 1);
    };
    // The error texts name the program by its absolute path, so the expectations are built from
    // the same form.
    const auto program = [](const TestPackage& package) {
        return QFileInfo(package.StowkeeperProgram()).absoluteFilePath();
    };
    const auto corrupted = [&](const TestPackage& package) {
        return QString("Stowkeeper is missing or corrupted.\nFailed to validate integrity of stowkeeper executable "
                       "file %1, checksum is incorrect or file is missing.")
            .arg(program(package));
    };
    const auto signatureRefused = [](const TestPackage&) { return QString("Signature verification failed."); };
    // Expectations are functions of the package, because each case is given a new one and its
    // paths are not known before that.
    struct Case {
        const char* name;
        std::function<void(const TestPackage&)> spoil;
        // The start of the one error recorded for the user interface.
        std::function<QString(const TestPackage&)> interfaceError;
        // The exception's reason; empty: the recorded error.
        QString reason;
    };
    // The first cases fail at the signature, the next ones sign a changed manifest again and fail
    // at its contents, then the program's own bytes are wrong. The last ones take away the
    // program, the manifest and the whole folder.
    const QList<Case> cases{
        {"unsigned manifest",
         [](const TestPackage& package) { QFile::remove(package.StowkeeperManifestPath() + ".sig"); },
         signatureRefused,
         {}},
        {"manifest changed after signing",
         [&](const TestPackage& package) { append(package.StowkeeperManifestPath()); },
         signatureRefused,
         {}},
        {"no payloads",
         [](const TestPackage& package) {
             ResignManifest(package, [](QJsonObject& root) { root.remove("payloads"); });
         },
         [](const TestPackage& package) {
             return QString("The stowkeeper manifest '%1' lists no executable.").arg(package.StowkeeperManifestPath());
         },
         {}},
        {"no checksum",
         [](const TestPackage& package) {
             // Removes all keys but three, so the checksum goes whatever its key is called. keys()
             // returns a list of its own, so removing from the object does not disturb the loop.
             ResignManifest(package, [](QJsonObject& root) {
                 QJsonObject payload = root["payloads"].toArray().first().toObject();
                 for (const QString& key : payload.keys()) {
                     if (key != "fileName" && key != "size" && key != "cache") {
                         payload.remove(key);
                     }
                 }
                 // The payload was changed as a copy, since Qt's JSON values are not references
                 // into the document. Without writing it back the manifest would keep its
                 // checksum.
                 root["payloads"] = QJsonArray{payload};
             });
         },
         [](const TestPackage& package) {
             return QString("The stowkeeper manifest '%1' lists no checksum for its executable")
                 .arg(package.StowkeeperManifestPath());
         },
         {}},
        {"back end changed after signing", [&](const TestPackage& package) { append(program(package)); }, corrupted,
         "Failed to validate stowkeeper executable checksum."},
        // A back end that is not there is told as missing, where it was
        // looked for, not as refused or corrupted.
        {"back end missing", [&](const TestPackage& package) { QFile::remove(program(package)); },
         [&](const TestPackage& package) {
             return QString("[BackEndProgramMissing|Program[%1]|Manifest[%2]]")
                 .arg(program(package), package.StowkeeperManifestPath());
         },
         {}},
        {"manifest missing", [](const TestPackage& package) { QFile::remove(package.StowkeeperManifestPath()); },
         [](const TestPackage& package) {
             return QString("[BackEndManifestMissing|Manifest[%1]]").arg(package.StowkeeperManifestPath());
         },
         {}},
        {"folder missing",
         [](const TestPackage& package) {
             QDir(QFileInfo(package.StowkeeperManifestPath()).absolutePath()).removeRecursively();
         },
         [](const TestPackage& package) {
             return QString("[BackEndFolderMissing|Folder[%1]]")
                 .arg(QFileInfo(package.StowkeeperManifestPath()).absolutePath());
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new package for each case, so that damage from one cannot cause the error of the next.
        const TestPackage spoilt{Description()};
        // Comes before the damage: Use must still read intact documents, so that the refusal comes
        // from the constructor and not from the preparation.
        Use(spoilt);
        c.spoil(spoilt);
        // Recorded errors outlive a handle, so those of the previous case would spoil the count of
        // exactly one below.
        Core::Log::ClearUserInterfaceErrors();
        QString reason;
        try {
            Create();
            // Records the failure without leaving the function; the empty reason is then compared
            // below like any other.
            ADD_FAILURE() << "construction succeeded";
        } catch (const Core::CoreException& exception) {
            reason = exception.GetReason();
        }
        const QList<QString> errors = Core::Log::GetUserInterfaceErrors();
        // Guards the use of first() below. As a failed ASSERT ends the whole test, the remaining
        // cases would not run.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().startsWith(c.interfaceError(spoilt))) << errors.first().toStdString();
        // In most cases the exception repeats the recorded text in full. The changed program is
        // the exception: the user sees a longer text, and the thrown reason is a short one of its
        // own.
        EXPECT_EQ(reason, c.reason.isEmpty() ? errors.first() : c.reason);
        EXPECT_FALSE(IsPresent(spoilt.DatabaseFile(CurrentRole())));
    }
}

TEST_F(StowkeeperHandleTest, ADatabaseFolderThatCannotBeMadeFailsTheRunAndAnUnknownVariableLeavesNoHandle)
{
    // The home is a file: no folder can be made below it.
    const QString file = written.Root() + "/home-is-a-file";
    // The fixture's variable is redirected to this file next, yet the handle below can still be
    // constructed: the database folder is not needed until CreateDB.
    WriteFileAt(file, "x");
    variables.SetVariable(Core::userHomeVariableName, file);
    const auto handle = Create();
    EXPECT_EQ(handle->GetDB(), nullptr);
    try {
        // A folder that cannot be made must throw here, not give back a null pointer that a caller
        // could take for "not created yet".
        handle->CreateDB();
        ADD_FAILURE() << "the database was made";
    } catch (const Core::CoreException& exception) {
        EXPECT_EQ(exception.GetReason(), "Failed to create stowkeeper database location.");
    }
    // Expands the location by hand: the bracketed variable is replaced by the file's path, and the
    // database's file name is cut off, since the message names the folder.
    const QString folder = QFileInfo(QString(TestPackage::DatabaseLocation(CurrentRole()))
                                         .replace(QString("[%1]").arg(Core::userHomeVariableName), file))
                               .absolutePath();
    EXPECT_EQ(Core::Log::GetUserInterfaceErrors(),
              QList<QString>{QString("Stowkeeper database location can't be created.\nFailed to create location to "
                                     "store stowkeeper database file %1.")
                                 .arg(folder)});

    // Without a value the location cannot be worked out at all, so this is refused at construction
    // and not, as above, at CreateDB.
    variables.UnsetVariable(Core::userHomeVariableName);
    EXPECT_THROW(Create(), Core::CoreException);
    EXPECT_FALSE(IsPresent(written.DatabaseFile(CurrentRole())));
}

TEST_F(StowkeeperHandleTest, TheProductsStatusFollowsItsRowsInTheDatabase)
{
    const QString database = written.DatabaseFile(CurrentRole());
    DataModel::UnifiedPackageManifest manifest;
    manifest.SetId("zolva.suite");
    manifest.SetVersion("2024.1");
    manifest.SetLanguage("en-us");
    manifest.SetType(DataModel::ManifestType::product);
    struct Case {
        const char* name;
        QStringList folders; // one registration of the product per folder
        bool installed;
        QString installDir;
        bool errorLogged;
    };
    // No row leaves the preset folder, one row replaces it. Two rows still mean installed, but
    // give no single folder, so the preset stays and an error is logged.
    for (const Case& c :
         {Case{"no row", {}, false, "/preset", false}, Case{"one row", {"/opt/one"}, true, "/opt/one", false},
          Case{"two rows", {"/opt/one", "/opt/two"}, true, "/preset", true}}) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty database. The handle of the previous pass has left its
        // scope by now and no longer holds the file.
        QFile::remove(database);
        StowkeeperCommon::DB::CacheDatabase seeded(database, Core::Database::OpenMode::ReadWrite);
        // The second folder shares the product and package rows of the first.
        seeded.SetOnConflictAction(Core::Database::ConflictAction::Ignore);
        // Another version of the product is no row of this one.
        seeded.PutProduct(MakeProduct("zolva.suite", "2023.1", "en-us"), MakeDir("old", "/opt/old"),
                          MakePackage("zolva.suite.package", "2023.1"));
        // The folder's last part serves as its id, so "/opt/one" and "/opt/two" make two separate
        // directory rows for one product.
        for (const QString& folder : c.folders) {
            seeded.PutProduct(MakeProduct("zolva.suite", "2024.1", "en-us"),
                              MakeDir(QFileInfo(folder).fileName(), folder),
                              MakePackage("zolva.suite.package", "2024.1"));
        }
        // Closed before the handle opens the same file, so that the handle finds the finished
        // rows.
        seeded.Close();
        const auto handle = Create();

        InstallClient::Product product(nullptr, &manifest);
        // A value that no row contains, which tells an untouched folder apart from one read from
        // the database.
        product.SetInstallDir("/preset");
        // The log keeps growing through the cases, so only the part added by the following call is
        // searched. Otherwise an earlier message could be taken for this one's.
        const qsizetype before = Logged().size();
        handle->FillProductStatus(product);
        EXPECT_EQ(product.GetIsInstalled(), c.installed);
        EXPECT_EQ(product.GetInstallDir(), c.installDir);
        EXPECT_EQ(Logged().mid(before).contains("Component of type Product is present in the database 2 times."),
                  c.errorLogged);
    }
}

} // namespace
