// Loading the configuration: the instance, the cache locations by role, the
// back-end handle, the version block, the installer cache and the facade's
// first package and product operations.
#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/io_exception.h"
#include "core/utils/instance_locations.h"
#include "database/db/cache_database.h"
#include "installclient/engine/component_graph.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/facade/installer_fixture.h"
#include "tests/installclient/facade/installer_internals.h"
#include "tests/support/cache_database_records.h"
#include "tests/support/privileges.h"
#include "tests/support/test_pki.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QSignalSpy>

#include <cstdio>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using Core::ReturnCode;
using InstallClient::IInstaller;
using InstallClient::Installer;
using InstallClient::InstallerInternals;
using Testing::InstallerTest;
using Testing::TestPackage;
using Role = Testing::TestPackage::Role;

namespace {

// The back end's view of the default instance that the installer hands to
// its directory setter.
struct BackEndLocations {
    QString database;
    QString packagesCache;
};

// Walks the location instances with a callback and keeps the two paths of the default back-end
// instance. If there is none, both strings stay empty, and a comparison with a real path then
// fails.
BackEndLocations DefaultInstanceOf(Core::Utils::LocationInstances* instances)
{
    BackEndLocations locations;
    instances->Traverse([&](Core::Utils::BaseInstance* instance) {
        if (instance->IsDefault()) {
            // IsDefault() can hold for instances of other kinds too, such as the installer's own,
            // so the cast picks out the back end's; a failed cast gives null and is passed over.
            auto* stowkeeper = dynamic_cast<Core::Utils::StowkeeperInstance*>(instance);
            if (stowkeeper) {
                locations = {stowkeeper->GetDatabaseFile(), stowkeeper->GetUnifiedPackagesCacheDir()};
            }
        }
    });
    return locations;
}

QString Owner(Role role)
{
    return role == Role::PerMachine ? "machine" : "user";
}

TEST_F(InstallerTest, ConfigurationFixesTheFourCachesForTheRoleOfThisProcessAndWritesNoDatabase)
{
    const Role role = Testing::IsRoot() ? Role::PerMachine : Role::PerUser;
    const QString owner = Owner(role);
    // The test ends by proving that no database was made, which means something only if there is
    // none at the start.
    ASSERT_FALSE(QFileInfo::exists(package.DatabaseFile(role)));

    // The instance registry lists the instances of an installer cache that
    // exists (an earlier run made it).
    ASSERT_TRUE(QDir().mkpath(package.Home() + "/" + owner + "/installer/cache"));

    const auto installer = MakeInstaller();
    // The empty id makes the default instance. It has to exist before the configuration is loaded,
    // as that call throws without one.
    installer->CreateInstanceObject(QString());
    QSignalSpy initialized(installer.get(), &IInstaller::InitializeDirectorySetter);
    ASSERT_EQ(installer->LoadConfigurationManifests(false), ReturnCode::Success);

    auto* instance = dynamic_cast<Core::Utils::InstallerInstance*>(installer->GetCurrentInstance());
    ASSERT_NE(instance, nullptr);
    // The instance keeps the location with its "[UserHome]" variable, while the variable and the
    // download location read below come out as full paths. A comparison that mixes the two forms
    // would fail.
    EXPECT_EQ(instance->GetInstallerCacheDir(), QString("[UserHome]/%1/installer/cache").arg(owner));
    EXPECT_EQ(instance->GetDownloadCacheDir(), QString("[UserHome]/%1/installer/downloads").arg(owner));
    EXPECT_EQ(installer->GetMetaVariables()->GetValue(Core::installerCacheRootPath, true).toString(),
              package.Home() + "/" + owner + "/installer/cache");
    EXPECT_EQ(installer->GetDownloadCacheLocation(), package.Home() + "/" + owner + "/installer/downloads");
    EXPECT_FALSE(installer->IsDownloadCacheLocationLocked());
    EXPECT_TRUE(Logged().contains(QString("Set initial value of download cache location to '%1'.")
                                      .arg(package.Home() + "/" + owner + "/installer/downloads")));

    ASSERT_EQ(initialized.size(), 1);
    EXPECT_EQ(initialized.first().at(1).value<Core::Utils::BaseInstance*>(), installer->GetCurrentInstance());
    const BackEndLocations backEnd =
        DefaultInstanceOf(initialized.first().at(0).value<Core::Utils::LocationInstances*>());
    EXPECT_EQ(backEnd.database, package.DatabaseFile(role));
    EXPECT_EQ(backEnd.packagesCache, package.UnifiedPackagesCacheFolder(role));

    // The configuration writes nothing: the database is made by the first
    // run that changes something.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(package.DatabaseFile(role)).path()));
    EXPECT_EQ(installer->GetStowkeeperVersion().ToString(), "1.0.0.1");
}

// Runs the probe in a fresh process that has no administrator rights (under
// root it becomes "nobody"), with the package's home, and returns what it
// printed: "result=<code>" and, on success, one "<cache>=<location>" line per
// cache. Its main log is "<root>/probe.log".
QStringList ProbeUnprivileged(const TestPackage& package, bool perMachine)
{
    // The instance registry lists the instances of an installer cache that
    // exists; the unprivileged user must reach the tree and write below its
    // home.
    for (const char* owner : {"machine", "user"}) {
        QDir().mkpath(package.Home() + "/" + owner + "/installer/cache");
    }
    // Walks upwards from the package's root and opens the folders on the way, since a user must be
    // able to pass through the parents to reach the tree. The walk ends at the temporary folder,
    // which is left as it is, or at the root of the file system.
    for (QString folder = package.Root(); folder != "/" && !folder.isEmpty(); folder = QFileInfo(folder).path()) {
        if (folder == QDir::tempPath() || folder == "/tmp") {
            break;
        }
        Testing::MakeWorldUsable(folder.toLocal8Bit().constData());
    }
    // Opening the parents is not enough: the probe also writes below, so the folders inside are
    // opened too, hidden ones included.
    QDirIterator walk(package.Root(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        // The bundles keep their modes (others may enter and read them): the
        // back end in a bundle folder others may write is not started.
        if (walk.fileInfo().isDir() && !path.contains(".app")) {
            Testing::MakeWorldUsable(path.toLocal8Bit().constData());
        }
    }
    // The probe is a process of its own and does not share the test certificates held in this one,
    // so the root certificate is handed over as a file.
    const QString rootPem = package.Root() + "/test-root.pem";
    Testing::WriteFileAt(rootPem, QByteArray::fromStdString(Testing::TestPki::Get().RootPem()));

    const Testing::ReachableProgram probe(INSTALLER_LOCATION_PROBE_PROGRAM);
    const std::string outputPath = (package.Root() + "/probe.out").toStdString();
    // HOME points into the package, so that the probe resolves the home-based locations there. Its
    // arguments are the manifest, the root certificate, the per-machine flag as 1 or 0 and the log
    // path, in that order; output and errors go to two files that are read below.
    const std::string command = "HOME='" + package.Home().toStdString() + "' " + probe.Command() + " '" +
                                package.InstallerManifestPath().toStdString() + "' '" + rootPem.toStdString() + "' " +
                                (perMachine ? "1" : "0") + " '" + package.Root().toStdString() + "/probe.log' > '" +
                                outputPath + "' 2> '" + outputPath + ".err'";
    // The status of the shell is reduced to 0 or 1, as just success matters. A refused
    // configuration still counts as success here: the probe then ends normally and prints its
    // code, for example "result=4".
    const int status = Testing::RunUnprivileged([&] { return std::system(command.c_str()) == 0 ? 0 : 1; });
    QStringList lines = QString::fromUtf8(Testing::ReadFile(QString::fromStdString(outputPath))).split('\n');
    lines.removeAll(QString());
    // On failure the error output is put in front of the lines, so the list no longer equals the
    // expected one and the cause appears in the test's message.
    if (status != 0) {
        lines.prepend("probe failed: " +
                      QString::fromUtf8(Testing::ReadFile(QString::fromStdString(outputPath) + ".err")));
    }
    return lines;
}

TEST_F(InstallerTest, WithoutAdministratorRightsTheCachesArePerUserUnlessPerMachineIsForced)
{
    for (const bool perMachine : {false, true}) {
        SCOPED_TRACE(perMachine ? "per machine forced" : "by role");
        const TestPackage probed(Testing::InstallerPackageDescription());
        const Role role = perMachine ? Role::PerMachine : Role::PerUser;
        const QString owner = Owner(role);
        // Compares the full list, order included. The installer cache is printed with its
        // variable, the download cache as a full path, so the two expected lines are built
        // differently.
        EXPECT_EQ(ProbeUnprivileged(probed, perMachine),
                  (QStringList{"result=0", "installerCache=[UserHome]/" + owner + "/installer/cache",
                               "downloadCache=" + probed.Home() + "/" + owner + "/installer/downloads",
                               "database=" + probed.DatabaseFile(role),
                               "packagesCache=" + probed.UnifiedPackagesCacheFolder(role)}));
        EXPECT_FALSE(QFileInfo::exists(probed.DatabaseFile(role)));
    }
}

TEST_F(InstallerTest, AdministratorRightsDemandedButMissingStopBeforeAnythingIsFixed)
{
    // The manifest is changed before the installer is made, because GetAdminRightsRequired() has
    // to answer from it without a configuration having been loaded.
    Testing::EditInstallerManifest(package, [](QJsonObject& root) { root.insert("adminRightsRequired", true); });
    {
        const auto installer = MakeInstaller();
        EXPECT_TRUE(installer->GetAdminRightsRequired());
    }
    // A fresh unprivileged process is refused; forcing per machine goes on.
    EXPECT_EQ(ProbeUnprivileged(package, false), QStringList{"result=4"});
    // The log is read before the next probe runs, as that one is given the same log path. The
    // single line "result=4" above, with no cache lines after it, shows that no location was
    // fixed.
    EXPECT_TRUE(Testing::LogTexts(package.Root() + "/probe.log").contains("Admin rights required"));
    // value(0) yields an empty string for an empty list, so a probe that printed nothing fails the
    // comparison instead of indexing out of range.
    EXPECT_EQ(ProbeUnprivileged(package, true).value(0), "result=0");
    // As root this process has the rights that are demanded, so an ordinary load has to succeed;
    // as another user there is nothing to check here.
    if (Testing::IsRoot()) {
        const auto installer = MakeInstaller();
        installer->CreateInstanceObject(QString());
        EXPECT_EQ(installer->LoadConfigurationManifests(false), ReturnCode::Success);
    }
}

TEST_F(InstallerTest, AnInstallerManifestWithoutBackEndIsAnError)
{
    // The back end is described in the manifest's package list, so an empty list takes it away
    // while the manifest stays readable. The load then returns an error code and does not throw.
    Testing::EditInstallerManifest(package, [](QJsonObject& root) { root.insert("packages", QJsonArray()); });
    const auto installer = MakeInstaller();
    installer->CreateInstanceObject(QString());
    QSignalSpy initialized(installer.get(), &IInstaller::InitializeDirectorySetter);
    EXPECT_EQ(installer->LoadConfigurationManifests(false), ReturnCode::Error);
    EXPECT_TRUE(Logged().contains("Stowkeeper manifest section is empty or not parsed"));
    EXPECT_EQ(initialized.size(), 0);
    auto* instance = dynamic_cast<Core::Utils::InstallerInstance*>(installer->GetCurrentInstance());
    EXPECT_EQ(instance->GetInstallerCacheDir(), Core::Utils::InstallerInstance(QString()).GetInstallerCacheDir());
    EXPECT_TRUE(installer->GetMetaVariables()->GetValue(Core::installerCacheRootPath, true).isNull());
}

TEST_F(InstallerTest, ABackEndFailingItsChecksumThrowsWithItsUserInterfaceError)
{
    QFile program(package.StowkeeperProgram());
    // One byte at the end is enough to break the checksum, while the program is still there. The
    // file is closed at once so that the byte is written before the installer reads it.
    ASSERT_TRUE(program.open(QIODevice::Append));
    program.write("x");
    program.close();

    const auto installer = MakeInstaller();
    installer->CreateInstanceObject(QString());
    QSignalSpy initialized(installer.get(), &IInstaller::InitializeDirectorySetter);
    // A damaged back end throws, in contrast to a missing manifest section, which is reported by a
    // return code; callers have to deal with both.
    EXPECT_THROW(installer->LoadConfigurationManifests(false), Core::CoreException);
    const QStringList errors = Core::Log::GetUserInterfaceErrors();
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.last().startsWith("Stowkeeper is missing or corrupted.")) << errors.last().toStdString();
    EXPECT_EQ(initialized.size(), 0);
    // The cache folders were fixed before the handle failed; no handle came.
    EXPECT_FALSE(installer->GetMetaVariables()->GetValue(Core::installerCacheRootPath, true).isNull());
    // Asking for the version without a handle gives the default version and writes the log line
    // looked for next, so the order of these two checks matters.
    EXPECT_EQ(installer->GetStowkeeperVersion(), Core::Version());
    EXPECT_TRUE(Logged().contains("Cannot get stowkeeper version: stowkeeper manifest is not initialized."));
}

TEST_F(InstallerTest, ConfigurationAndTheInstallerCacheNeedTheInstanceObject)
{
    const auto installer = MakeInstaller();
    EXPECT_THROW(installer->LoadConfigurationManifests(false), Core::InvalidOperationException);
    EXPECT_THROW(installer->LoadInstallerCache(), Core::InvalidOperationException);
}

TEST_F(InstallerTest, CreatingTheInstanceSetsItsVariableAndReplacesTheEarlierOne)
{
    const auto installer = MakeInstaller();
    installer->CreateInstanceObject("second");
    // A plain pointer to an object the installer holds. It is not used after the second
    // CreateInstanceObject call, which replaces that instance.
    Core::Utils::BaseInstance* first = installer->GetCurrentInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id, "second");
    EXPECT_FALSE(first->IsDefault());
    EXPECT_EQ(installer->GetMetaVariables()->GetValue(Core::instanceIdVariableName, true).toString(), "second");
    installer->CreateInstanceObject(QString());
    EXPECT_TRUE(installer->GetCurrentInstance()->IsDefault());
    EXPECT_EQ(installer->GetMetaVariables()->GetValue(Core::instanceIdVariableName, true).toString(), QString());
    EXPECT_TRUE(Logged().contains("Creating instance object with instanceId='second'"));
}

TEST_F(InstallerTest, ThePackagesOfThisInstallerInTheDatabaseLockTheDownloadCache)
{
    const Role role = Testing::IsRoot() ? Role::PerMachine : Role::PerUser;
    // The folder must be there before the database is opened, and the records must be in before
    // the installer is configured, because its download location depends on them.
    QDir().mkpath(QFileInfo(package.DatabaseFile(role)).path());
    {
        // The scope closes the database before the installer comes to it. Two installers have a
        // package here: the record of "zolva.other.installer" must not count, while that of
        // "zolva.installer" locks the cache and gives its location.
        StowkeeperCommon::DB::CacheDatabase database(package.DatabaseFile(role), Core::Database::OpenMode::ReadWrite);
        database.PutPackage(Testing::MakePackage("zolva.other.pkg", "1.0", "zolva.other.installer"));
        database.PutPackage(Testing::MakePackage("zolva.suite.package", "2024.1", "zolva.installer"));
    }
    const auto installer = MakeConfiguredInstaller();
    EXPECT_TRUE(installer->IsDownloadCacheLocationLocked());
    EXPECT_EQ(installer->GetDownloadCacheLocation(), "/var/cache/zolva/downloads/zolva.suite.package");
}

TEST_F(InstallerTest, TheVersionBlockGoesToBothLogs)
{
    const QString stars(60, '*');
    const auto block = [&](const QString& stowkeeperVersion) {
        return QStringList{"",
                           stars,
                           "              Installer version: 1.0.0.1",
                           "          Installer SDK version: " + Core::GetSdkVersion().ToString(),
                           "        Stowkeeper version: " + stowkeeperVersion,
                           stars,
                           ""};
    };
    // Compares just the end, as the logs already hold other lines. The length is checked first,
    // because a log shorter than the block would give a negative start.
    const auto endsWith = [](const QStringList& lines, const QStringList& tail) {
        return lines.size() >= tail.size() && lines.mid(lines.size() - tail.size()) == tail;
    };

    const auto installer = MakeInstaller();
    // Before the configuration there is no back-end manifest.
    installer->LogInstallerInfo();
    EXPECT_TRUE(endsWith(UserLogged(), block("0.0.0.0-0")));
    EXPECT_TRUE(endsWith(Logged(), block("0.0.0.0-0")));
    const QStringList main = Logged();
    // The block is 7 lines long and the message stands right before it, so its index is the size
    // minus 8. This shows that the version is asked for before the first line of the block is
    // written.
    EXPECT_EQ(main.indexOf("Cannot get stowkeeper version: stowkeeper manifest is not initialized."), main.size() - 8);

    installer->CreateInstanceObject(QString());
    ASSERT_EQ(installer->LoadConfigurationManifests(false), ReturnCode::Success);
    const QStringList user = UserLogged();
    // The load writes a second block. The back-end version is its fifth line, so the block starts
    // 4 lines earlier and takes 7 in total; the assertion also catches -1 for a line that was not
    // found.
    const qsizetype configured = user.lastIndexOf("        Stowkeeper version: 1.0.0.1");
    ASSERT_GE(configured, 4);
    EXPECT_EQ(user.mid(configured - 4, 7), block("1.0.0.1"));
    EXPECT_TRUE(Logged().contains("        Stowkeeper version: 1.0.0.1"));
}

TEST_F(InstallerTest, VersionsAndChecksumsOfTheInstallerManifest)
{
    const auto installer = MakeInstaller();
    EXPECT_EQ(installer->GetInstallerVersion().ToString(), "1.0.0.1");
    const QList<DataModel::CheckSum> checkSums = installer->GetInstallerCheckSums();
    ASSERT_EQ(checkSums.size(), 1);
    EXPECT_FALSE(checkSums.first().GetValue().isEmpty());
    EXPECT_EQ(installer->GetLogFolderPrefix(), "installer");
    EXPECT_FALSE(installer->GetAdminRightsRequired());
}

// The installer cache of this installer: "<root>/<installer id>/<package>".
QString InstallerCacheFolder(const TestPackage& package)
{
    // Just puts the path together for the role of this process; the folder itself is made by the
    // tests that need it.
    const QString owner = Owner(Testing::IsRoot() ? Role::PerMachine : Role::PerUser);
    return package.Home() + "/" + owner + "/installer/cache/zolva.installer";
}

TEST_F(InstallerTest, TheInstallerCacheSkipsABadlySignedPackageAndLoadsTheOther)
{
    const QString cache = InstallerCacheFolder(package);
    Testing::CopyTree(package.PackageFolder(), cache + "/good");
    Testing::CopyTree(package.PackageFolder(), cache + "/bad");
    QFile manifest(cache + "/bad/packagemanifest.json");
    // A blank after the JSON leaves it readable but changes its bytes, so the signature no longer
    // matches and nothing else is wrong with the copy.
    ASSERT_TRUE(manifest.open(QIODevice::Append));
    manifest.write(" ");
    manifest.close();

    const auto installer = MakeConfiguredInstaller();
    // Dropping what the configuration may have reported lets the count of 1 below stand for the
    // one bad package.
    Core::Log::ClearUserInterfaceErrors();
    installer->LoadInstallerCache();

    EXPECT_TRUE(Logged().contains(QString("Found installer cache directory, load packages '%1'").arg(cache)));
    const QStringList errors = Core::Log::GetUserInterfaceErrors();
    EXPECT_EQ(errors.count("Failed to load package.\nTry to download full installer package from remote source "
                           "again and re-start installation."),
              1);
    EXPECT_TRUE(errors.contains(QString("Signature verification failed.\nThe manifest file '%1' does not match its "
                                        "signature file '%1.sig': it was changed after signing or the signature is "
                                        "damaged.")
                                    .arg(cache + "/bad/packagemanifest.json")))
        << errors.join('\n').toStdString();
    EXPECT_EQ(InstallerInternals::Packages(*installer).GetCount(), 1);
    const auto products = InstallerInternals::Products(*installer).GetIndexes();
    ASSERT_EQ(products.size(), 1);
    EXPECT_EQ(products.first().id, "zolva.suite");

    // Loading again finds the pooled package and product.
    installer->LoadInstallerCache();
    EXPECT_EQ(InstallerInternals::Packages(*installer).GetCount(), 1);
    EXPECT_EQ(InstallerInternals::Products(*installer).GetCount(), 1);
}

TEST_F(InstallerTest, AnInstallerCacheWithoutFoldersOrMissingLoadsNothing)
{
    const auto installer = MakeConfiguredInstaller();
    installer->LoadInstallerCache();
    EXPECT_TRUE(Logged().contains("Installer cache directory is not exist or empty"));

    // A file where package folders are expected makes the directory exist without a package in it:
    // it is reported as found, the file is passed over, and the user gets no error.
    Testing::WriteFileAt(InstallerCacheFolder(package) + "/stray.txt", "not a package");
    installer->LoadInstallerCache();
    EXPECT_TRUE(Logged().contains(
        QString("Found installer cache directory, load packages '%1'").arg(InstallerCacheFolder(package))));
    EXPECT_EQ(InstallerInternals::Packages(*installer).GetCount(), 0);
    EXPECT_TRUE(Core::Log::GetUserInterfaceErrors().isEmpty());
}

TEST_F(InstallerTest, CreatingAPackageChecksItsManifestFirst)
{
    const auto installer = MakeConfiguredInstaller();
    const Testing::TempTree empty;
    const Testing::TempTree onlySignature;
    // A signature without its manifest has to be treated like an empty folder: the manifest is
    // missing, and the exception names the folder.
    onlySignature.WriteFile("packagemanifest.json.sig", "sig");
    for (const QString& folder : {empty.Path(), onlySignature.Path()}) {
        try {
            installer->CreatePackage(folder);
            ADD_FAILURE() << "no exception for " << folder.toStdString();
        } catch (const Core::IO::IOException& exception) {
            EXPECT_EQ(exception.GetReason(), QString("No package manifest found '%1'").arg(folder));
        }
    }

    const Testing::TempTree tampered;
    Testing::CopyTree(package.PackageFolder(), tampered.Path());
    QFile manifest(tampered.Path() + "/packagemanifest.json");
    ASSERT_TRUE(manifest.open(QIODevice::Append));
    // The tampered copy is complete, so it passes the check for a missing manifest and fails at
    // the signature. The exception is of a different type, and the user interface gets a longer
    // text of its own.
    manifest.write("\n");
    manifest.close();
    const QString manifestPath = tampered.Path() + "/packagemanifest.json";
    try {
        installer->CreatePackage(tampered.Path());
        ADD_FAILURE() << "no exception for the tampered manifest";
    } catch (const Core::SignatureException& exception) {
        EXPECT_EQ(exception.GetReason(), QString("Invalid signature of package manifest '%1'").arg(manifestPath));
    }
    EXPECT_TRUE(Core::Log::GetUserInterfaceErrors().contains(
        QString("Signature verification failed.\nThe manifest file '%1' does not match its signature file '%1.sig': "
                "it was changed after signing or the signature is damaged.")
            .arg(manifestPath)));
    EXPECT_EQ(InstallerInternals::Packages(*installer).GetCount(), 0);

    InstallClient::Package* loaded = installer->CreatePackage(package.PackageFolder());
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded->GetDownloadConfig(), nullptr);
    EXPECT_NE(loaded->GetStateManifest(), nullptr);
    // The second call for the same folder gives back the pooled object, so the pointer is equal
    // and callers share one package.
    EXPECT_EQ(installer->CreatePackage(package.PackageFolder()), loaded);
}

TEST_F(InstallerTest, ProductsCannotBeLoadedBeforeTheBackEndHandleExists)
{
    const auto installer = MakeInstaller();
    // LoadConfigurationManifests is left out, so there is no back-end handle. Loading the
    // package's products depends on it, and none may enter the pool when the call throws.
    installer->CreateInstanceObject(QString());
    try {
        installer->CreatePackage(package.PackageFolder());
        ADD_FAILURE() << "no exception";
    } catch (const Core::InvalidOperationException& exception) {
        EXPECT_TRUE(exception.GetReason().startsWith("<Installer>: Cannot load products from package"))
            << exception.GetReason().toStdString();
    }
    EXPECT_EQ(InstallerInternals::Products(*installer).GetCount(), 0);
}

TEST_F(InstallerTest, TheActiveProductChangesOnlyForAnotherIndex)
{
    const auto installer = MakeConfiguredInstaller();
    installer->CreatePackage(package.PackageFolder());
    InstallClient::Product* product =
        InstallerInternals::Products(*installer).FindObject("zolva.suite", Core::Version("2024.1"), "en-us");
    ASSERT_NE(product, nullptr);
    QSignalSpy changed(installer.get(), &IInstaller::currentProductChanged);

    installer->SetActiveProduct(product);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(Logged().contains("Active product is set to 'zolva.suite,v=2024.1,l=en-us'"));
    const qsizetype lines = Logged().size();
    installer->SetActiveProduct(product);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(Logged().size(), lines);

    // Null is not held back as a repeated product is: both calls signal and log, which makes 1 + 2
    // = 3 signals.
    installer->SetActiveProduct(nullptr);
    installer->SetActiveProduct(nullptr);
    EXPECT_EQ(changed.size(), 3);
    EXPECT_EQ(Logged().count("Active product is set to 'null'"), 2);
}

TEST_F(InstallerTest, OneIDEIntegrationRequestAtATimeIsWithTheWorkers)
{
    const auto installer = MakeConfiguredInstaller();
    installer->CreatePackage(package.PackageFolder());
    // Without a product nothing is sent and nothing stays pending.
    EXPECT_THROW(installer->UpdateIDEIntegrationAfterComponentSelection(), Core::InvalidOperationException);
    // A failed call has to leave the slot free, otherwise the first real request below would be
    // skipped.
    EXPECT_FALSE(InstallerInternals::WorkerRequestPending(*installer));

    InstallClient::Product* product =
        InstallerInternals::Products(*installer).FindObject("zolva.suite", Core::Version("2024.1"), "en-us");
    ASSERT_NE(product, nullptr);
    ASSERT_EQ(product->CreateProductGraph(), ReturnCode::Success);
    installer->SetActiveProduct(product);
    QSignalSpy sent(installer.get(), &IInstaller::SetIDEIntegrationAfterComponentSelection);
    QSignalSpy updated(installer.get(), &IInstaller::ideIntegrationUpdated);

    // No event loop runs between the two calls, so the answer to the first cannot have been
    // handled yet and the second finds the slot taken: one request sent, one skip logged.
    installer->UpdateIDEIntegrationAfterComponentSelection();
    installer->UpdateIDEIntegrationAfterComponentSelection();
    EXPECT_EQ(sent.size(), 1);
    EXPECT_EQ(Logged().count("Skip UpdateIDEIntegrationAfterComponentSelection"), 1);
    EXPECT_TRUE(InstallerInternals::WorkerRequestPending(*installer));

    // wait() runs the event loop, which lets the worker's answer in. At that moment the slot must
    // be free again, so the third call is sent and not skipped: 2 requests, still 1 skip.
    ASSERT_TRUE(updated.wait(10000));
    EXPECT_FALSE(InstallerInternals::WorkerRequestPending(*installer));
    installer->UpdateIDEIntegrationAfterComponentSelection();
    EXPECT_EQ(sent.size(), 2);
    EXPECT_EQ(Logged().count("Skip UpdateIDEIntegrationAfterComponentSelection"), 1);
    ASSERT_TRUE(updated.wait(10000));
    EXPECT_EQ(updated.size(), 2);
}

} // namespace
