// Packages and products as the facade loads and lists them: loading
// failures, the installed state, pooling, the product listings and models,
// the instances and the reload.
#include "core/core_exception.h"
#include "core/io/io_exception.h"
#include "database/db/cache_database.h"
#include "installclient/package/component_base_info.h"
#include "installclient/package/package.h"
#include "installclient/package/product.h"
#include "installclient/package/product_ui_model.h"
#include "tests/installclient/facade/installer_fixture.h"
#include "tests/installclient/facade/installer_internals.h"
#include "tests/installclient/facade/product_load_internals.h"
#include "tests/installclient/facade/registered_products.h"
#include "tests/support/cache_database_records.h"
#include "tests/support/privileges.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using InstallClient::IInstaller;
using InstallClient::Installer;
using InstallClient::InstallerInternals;
using InstallClient::Product;
using Testing::InstallerTest;
using Testing::TestPackage;
using Role = Testing::TestPackage::Role;

namespace {

// The per-machine and per-user databases are separate files, so a test that seeds one has to
// choose by the same rule as the installer it starts. RegisterInstalledProducts chooses in the
// same way; if the two rules differed, the seeded products would not be found.
Role RoleOfThisProcess()
{
    return Testing::IsRoot() ? Role::PerMachine : Role::PerUser;
}

// Rewrites the package manifest through `edit` and signs it again.
void EditPackageManifest(const TestPackage& package, const std::function<void(QJsonObject&)>& edit)
{
    QJsonObject root = QJsonDocument::fromJson(Testing::ReadFile(package.PackageManifestPath())).object();
    edit(root);
    Testing::WriteFileAt(package.PackageManifestPath(), QJsonDocument(root).toJson());
    // Signing comes last because the signature has to match the bytes just written. With the old
    // signature LoadPackage would refuse the edited package, as it does the tampered one below.
    Testing::SignFile(package.PackageManifestPath());
}

Product* FindProduct(const Installer& installer, const QString& id, const QString& version, const QString& language)
{
    // The key is the id, the version and the language together, so two languages of one version
    // are two objects. The result is the pooled object itself, which lets a test compare
    // addresses, and callers check it for null before using it.
    return InstallerInternals::Products(installer).FindObject(id, Core::Version(version), language);
}

Testing::TestUnifiedPackage ProductEntry(const QString& id, const QString& version, const QString& language,
                                         const QString& shownVersion)
{
    Testing::TestUnifiedPackage product;
    product.id = id;
    product.version = version;
    product.language = language;
    product.type = "product";
    // The shown version is kept apart from the version that identifies the product: an entry can
    // be 2024.1 in the pool and carry 2024 for the user. The title is built from the id, so
    // zolva.other becomes "Title of zolva.other".
    product.display = Testing::TestDisplay{"Title of " + id, shownVersion, {}};
    return product;
}

Testing::TestPackageState InstalledState(const QString& id, const QString& version, const QString& language,
                                         const QString& installDir)
{
    // The same record serves two purposes: appended to a description it becomes an entry of the
    // state manifest, and passed to RegisterInstalledProducts it becomes a registration in the
    // database.
    Testing::TestPackageState state;
    state.id = id;
    state.version = version;
    state.type = "product";
    state.language = language;
    state.installDir = installDir;
    return state;
}

TEST_F(InstallerTest, FoldersWithoutAUsableManifestFailToLoadWithTheUserInterfaceError)
{
    const auto installer = MakeConfiguredInstaller();
    // One good package is loaded first, so that the end of the test can show that the failures
    // neither add to the pool nor replace the remembered package path.
    installer->LoadPackage(package.PackageFolder());

    const Testing::TempTree empty;
    const Testing::TempTree onlySignature;
    // A signature without its manifest counts as no manifest at all: this folder gets the same
    // message as the empty one.
    onlySignature.WriteFile("packagemanifest.json.sig", "sig");
    const Testing::TempTree tampered;
    Testing::CopyTree(package.PackageFolder(), tampered.Path());
    QFile manifest(tampered.Path() + "/packagemanifest.json");
    ASSERT_TRUE(manifest.open(QIODevice::Append));
    // A line break after the last brace leaves the JSON valid and its content the same. Only the
    // bytes differ from what was signed, so the refusal can come from the signature check alone.
    manifest.write("\n");
    // Closing flushes the added byte to disk; until then LoadPackage could still read the
    // untouched manifest and accept it.
    manifest.close();

    struct Case {
        QString folder;
        QString reason;
        QString signatureError; // empty: none expected
    };
    const QString tamperedManifest = tampered.Path() + "/packagemanifest.json";
    // A path that leads nowhere, or to a file, is told as such.
    const QString absent = empty.Path() + "/absent";
    // The manifest itself is passed where a folder is expected, so this path exists but is not a
    // folder.
    const QString file = tamperedManifest;
    // In the first four cases the exception's reason is also the text the user reads, so their
    // signatureError stays empty. Only the tampered package has two texts: a short reason in the
    // exception and a longer explanation for the user, in which one arg() call fills both places
    // marked %1.
    for (const Case& c :
         {Case{absent, QString("[PackageFolderNotFound|Folder[%1]|Manifest[packagemanifest.json]]").arg(absent), {}},
          Case{file, QString("[PackagePathIsAFile|Path[%1]|Manifest[packagemanifest.json]]").arg(file), {}},
          Case{empty.Path(), QString("No package manifest found '%1'").arg(empty.Path()), {}},
          Case{onlySignature.Path(), QString("No package manifest found '%1'").arg(onlySignature.Path()), {}},
          Case{tampered.Path(), QString("Invalid signature of package manifest '%1'").arg(tamperedManifest),
               QString("Signature verification failed.\nThe manifest file '%1' does not match its signature file "
                       "'%1.sig': it was changed after signing or the signature is damaged.")
                   .arg(tamperedManifest)}}) {
        SCOPED_TRACE(c.folder.toStdString());
        // The errors collect in the log across loads, while the check below compares the whole
        // list. Without clearing, the second case would also see the error of the first.
        Core::Log::ClearUserInterfaceErrors();
        try {
            installer->LoadPackage(c.folder);
            // A load that wrongly succeeds would skip the catch block and its check, so it has to
            // be reported here. ADD_FAILURE does not leave the test, and the remaining cases still
            // run.
            ADD_FAILURE() << "no exception";
        } catch (const Core::CoreException& exception) {
            EXPECT_EQ(exception.GetReason(), c.reason);
        }
        const QStringList errors = Core::Log::GetUserInterfaceErrors();
        QStringList expected;
        if (!c.signatureError.isEmpty()) {
            // The refusal names the file and the rule in two lines; fetching
            // the same package again would not help.
            expected << c.signatureError;
        } else {
            // A package given by its folder is not to be downloaded again:
            // the user reads what is wrong with it.
            expected << c.reason;
        }
        // Comparing whole lists also proves that each failure gives the user exactly one error,
        // with no general message next to the specific one.
        EXPECT_EQ(errors, expected);
        EXPECT_TRUE(Logged().contains(QString("<LoadPackage>: '%1'").arg(c.folder)));
    }
    // The one package is the good one from the start: five failed loads left nothing behind in the
    // pool.
    EXPECT_EQ(InstallerInternals::Packages(*installer).GetCount(), 1);

    // The package path is still the one that loaded.
    installer->Reload();
    EXPECT_TRUE(Logged().contains(QString("Loading package from '%1'").arg(package.PackageFolder())));
}

TEST_F(InstallerTest, ADownloadConfigurationWithoutStateManifestIsAllThatIsSet)
{
    const Testing::TempTree copy;
    Testing::CopyTree(package.PackageFolder(), copy.Path());
    // The file is removed from a copy, which leaves the fixture's package whole. The manifest is
    // not signed again, and the package still has to load, so a missing state.json must not count
    // as a broken package.
    ASSERT_TRUE(QFile::remove(copy.Path() + "/state.json"));

    const auto installer = MakeConfiguredInstaller();
    installer->LoadPackage(copy.Path());
    // Packages share the lookup by id, version and language with products, but the language is
    // passed as a null string here.
    InstallClient::Package* loaded =
        InstallerInternals::Packages(*installer).FindObject("zolva.suite.package", Core::Version("2024.1"), QString());
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded->GetDownloadConfig(), nullptr);
    EXPECT_EQ(loaded->GetStateManifest(), nullptr);
    Product* product = FindProduct(*installer, "zolva.suite", "2024.1", "en-us");
    ASSERT_NE(product, nullptr);
    // Without a state manifest and without a registration in the database the product is still
    // pooled, only not installed.
    EXPECT_FALSE(product->GetIsInstalled());
}

// The state manifest is the installer's own unsigned note: a product it
// records as installed in /opt/state is neither installed nor there.
TEST_F(InstallerTest, TheDatabaseAloneDecidesTheInstalledStateAndFolder)
{
    struct Case {
        const char* name;
        QStringList databaseFolders; // one registration of the product per folder
        bool inStateManifest;        // installed at /opt/state
        bool installed;
        QString installDir;
    };
    // The folder is reported only when the database gives a single answer. One registration yields
    // /opt/db even though the state manifest says /opt/state; two registrations, /opt/one and
    // /opt/two, still make the product installed but leave its folder empty, because neither is
    // preferred.
    for (const Case& c : {Case{"database and state", {"/opt/db"}, true, true, "/opt/db"},
                          Case{"state only", {}, true, false, QString()},
                          Case{"twice in the database", {"/opt/one", "/opt/two"}, true, true, QString()},
                          Case{"neither", {}, false, false, QString()}}) {
        SCOPED_TRACE(c.name);
        Testing::TestPackageDescription description = Testing::InstallerPackageDescription();
        if (c.inStateManifest) {
            description.state->packages.append(InstalledState("zolva.suite", "2024.1", "en-us", "/opt/state"));
        }
        const TestPackage variant(description);
        // The bytes get a name of their own so that the pointer from constData() stays valid as
        // long as the override does. A temporary would be destroyed at the end of the statement.
        const QByteArray variantHome = variant.Home().toUtf8();
        // The installer finds its database below HOME, so the variable has to point to the
        // variant's home before the installer is created. Each case has its own home and therefore
        // starts without the registrations of the previous one.
        const Testing::EnvironmentOverride home("HOME", variantHome.constData());
        const QString database = variant.DatabaseFile(RoleOfThisProcess());
        // SQLite creates a missing database file but not the folders above it, so the path has to
        // exist before the database is opened.
        QDir().mkpath(QFileInfo(database).path());
        {
            // The surrounding block ends the life of this connection before the installer is
            // created, so the two never hold the file at the same time. In the cases without
            // folders the database is opened but no product is put into it.
            StowkeeperCommon::DB::CacheDatabase seeded(database, Core::Database::OpenMode::ReadWrite);
            // The case with two folders puts the same product and package twice and changes only
            // the directory. Ignoring conflicts lets the second call pass over the rows that are
            // already there.
            seeded.SetOnConflictAction(Core::Database::ConflictAction::Ignore);
            for (const QString& folder : c.databaseFolders) {
                // The directory's name is the last part of its path: /opt/one is registered as
                // "one" with the full path beside it.
                seeded.PutProduct(Testing::MakeProduct("zolva.suite", "2024.1", "en-us"),
                                  Testing::MakeDir(QFileInfo(folder).fileName(), folder),
                                  Testing::MakePackage("zolva.suite.package", "2024.1"));
            }
        }

        Installer installer(variant.InstallerManifestPath());
        // The steps have a fixed order: the instance first, then the configuration manifests, then
        // the package. LoadConfigurationManifests has to report success before the package is
        // loaded, or the checks below would say nothing about the database.
        installer.CreateInstanceObject(QString());
        ASSERT_EQ(installer.LoadConfigurationManifests(false), Core::ReturnCode::Success);
        installer.LoadPackage(variant.PackageFolder());
        Product* product = FindProduct(installer, "zolva.suite", "2024.1", "en-us");
        ASSERT_NE(product, nullptr);
        EXPECT_EQ(product->GetIsInstalled(), c.installed);
        EXPECT_EQ(product->GetInstallDir(), c.installDir);
    }
}

TEST_F(InstallerTest, LoadingAPackageAgainReusesThePooledPackageAndProduct)
{
    const auto installer = MakeConfiguredInstaller();
    installer->LoadPackage(package.PackageFolder());
    Product* first = FindProduct(*installer, "zolva.suite", "2024.1", "en-us");
    ASSERT_NE(first, nullptr);
    // The spy starts after the first load, so it counts only what happens from the second load on.
    QSignalSpy loading(installer.get(), &IInstaller::ProductDataLoadingStarted);

    installer->LoadPackage(package.PackageFolder());
    EXPECT_EQ(InstallerInternals::Packages(*installer).GetCount(), 1);
    EXPECT_EQ(InstallerInternals::Products(*installer).GetCount(), 1);
    // The address has to be the same, not just the key: pointers to the product that were handed
    // out before the second load stay usable.
    EXPECT_EQ(FindProduct(*installer, "zolva.suite", "2024.1", "en-us"), first);

    // The product still reaches the installer, and only once.
    emit first->ProductDataLoadingStarted();
    // Zero would mean that the second load lost the product's connection to the installer, and two
    // that it connected the pooled product again. The count also covers the second load itself,
    // which must not emit the signal.
    EXPECT_EQ(loading.size(), 1);
}

// Four installed products: one id and shown version in two languages, the
// same id with another shown version, and another id with the first shown
// version.
Testing::TestPackageDescription FourInstalledProducts()
{
    Testing::TestPackageDescription description = Testing::InstallerPackageDescription();
    description.packages = {
        ProductEntry("zolva.suite", "2024.1", "en-us", "2024"), ProductEntry("zolva.suite", "2024.1", "ja-jp", "2024"),
        ProductEntry("zolva.suite", "2023.1", "en-us", "2023"), ProductEntry("zolva.other", "2024.1", "en-us", "2024")};
    // The list of packages has just been replaced, so the content manifests and the download
    // configuration of the base description go as well. The listings tested here need only the
    // product entries.
    description.contentManifests.clear();
    description.downloadConfig.reset();
    return description;
}

TEST_F(InstallerTest, InstalledProductsSharingIdAndShownVersionShowTheirFullVersions)
{
    const TestPackage products(FourInstalledProducts());
    const QByteArray productsHome = products.Home().toUtf8();
    const Testing::EnvironmentOverride home("HOME", productsHome.constData());
    // Every product gets one folder of its own. A second folder for the same product would leave
    // its installation directory empty, and the report checked below prints that directory.
    Testing::RegisterInstalledProducts(products, {InstalledState("zolva.suite", "2024.1", "en-us", "/opt/suite-en"),
                                                  InstalledState("zolva.suite", "2024.1", "ja-jp", "/opt/suite-ja"),
                                                  InstalledState("zolva.suite", "2023.1", "en-us", "/opt/suite-2023"),
                                                  InstalledState("zolva.other", "2024.1", "en-us", "/opt/other")});
    const auto installer = std::make_unique<Installer>(products.InstallerManifestPath());
    installer->CreateInstanceObject(QString());
    ASSERT_EQ(installer->LoadConfigurationManifests(false), Core::ReturnCode::Success);
    installer->LoadPackage(products.PackageFolder());

    const QList<std::shared_ptr<InstallClient::ProductUIModel>> models = installer->GetInstalledProducts();
    QStringList shown;
    for (const auto& model : models) {
        const auto& [id, version, language] = model->GetIndex();
        // GetVersion() returns the version meant for the user, which can differ from the one in
        // the index. The two languages of zolva.suite 2024.1 both show 2024, so both fall back to
        // 2024.1. The 2023 entry is the only one of its id with that shown version and keeps it,
        // and zolva.other keeps 2024 because its id differs.
        shown << QString("%1 %2 %3: %4").arg(id, version.ToString(), language, model->GetVersion());
    }
    // Pool order: ids, then versions, then languages.
    EXPECT_EQ(shown, (QStringList{"zolva.other 2024.1 en-us: 2024", "zolva.suite 2023.1 en-us: 2023",
                                  "zolva.suite 2024.1 en-us: 2024.1", "zolva.suite 2024.1 ja-jp: 2024.1"}));

    const QString report = "The following products are installed by the moment:";
    const QString line = "Id: zolva.suite, name: Title of zolva.suite, version: 2023, installation directory: "
                         "/opt/suite-2023";
    // One record in each log, of several lines.
    for (const QStringList& log : {UserLogged(), Logged()}) {
        QList<QStringList> reports;
        for (const QString& text : log) {
            if (text.startsWith(report)) {
                // A report is a single log record with line breaks inside. Splitting it allows
                // whole lines to be compared, which a search in the joined log would not.
                reports << text.split('\n');
            }
        }
        // This has to be an ASSERT, because first() below must not be called on an empty list.
        ASSERT_EQ(reports.size(), 1) << log.join('\n').toStdString();
        EXPECT_EQ(reports.first().first(), report);
        EXPECT_TRUE(reports.first().contains(line));
        EXPECT_EQ(reports.first().last(), "End of installed products list.");
    }

    const QList<InstallClient::ComponentBaseInfo> infos = installer->GetProductsBaseInfo();
    // This listing holds products whether installed or not; here all four happen to be installed.
    // Its order is that of the pool, which puts zolva.other first.
    ASSERT_EQ(infos.size(), 4);
    EXPECT_EQ(std::get<0>(infos.first().GetIndex()), "zolva.other");
    EXPECT_EQ(infos.first().GetComponentName(), "Title of zolva.other");
    EXPECT_TRUE(infos.first().IsComponentInstalled());
}

TEST_F(InstallerTest, WithoutInstalledProductsTheListIsEmptyAndNothingIsReported)
{
    const auto installer = MakeConfiguredInstaller();
    installer->LoadPackage(package.PackageFolder());
    EXPECT_TRUE(installer->GetInstalledProducts().isEmpty());
    EXPECT_FALSE(Logged().contains("The following products are installed by the moment:"));

    const QList<InstallClient::ComponentBaseInfo> infos = installer->GetProductsBaseInfo();
    // The product that GetInstalledProducts leaves out is still listed here, marked as not
    // installed.
    ASSERT_EQ(infos.size(), 1);
    EXPECT_EQ(infos.first().GetComponentName(), "Zolva Suite");
    EXPECT_FALSE(infos.first().IsComponentInstalled());
}

TEST_F(InstallerTest, TheProductModelTakesItsIconFromTheFileTheDataOrTheUrl)
{
    const Testing::TempTree icons;
    const QString iconFile = icons.WriteFile("icon.png", "png");
    const QString url = "https://zolva.example/icon.png";
    struct Case {
        const char* name;
        QJsonObject icon;
        QString source;
    };
    // An existing file wins over everything, then come the embedded data, and the URL is used only
    // when neither is there. Plain data such as AAAA gets the prefix "data:image/png;base64,";
    // data that already starts with it is left alone. That comparison respects case, so a value
    // starting with DATA: gets the prefix in front of its own.
    for (const Case& c :
         {Case{"file", QJsonObject{{"fileName", iconFile}, {"url", url}, {"base64", "AAAA"}},
               QUrl::fromLocalFile(iconFile).toString()},
          Case{"missing file, no data", QJsonObject{{"fileName", icons.Join("gone.png")}, {"url", url}}, url},
          Case{"missing file, data",
               QJsonObject{{"fileName", icons.Join("gone.png")}, {"url", url}, {"base64", "AAAA"}},
               "data:image/png;base64,AAAA"},
          Case{"data with its prefix", QJsonObject{{"base64", "data:image/png;base64,AAAA"}, {"scaleFactor", 200}},
               "data:image/png;base64,AAAA"},
          Case{"data with another case", QJsonObject{{"base64", "DATA:image/png;base64,AAAA"}},
               "data:image/png;base64,DATA:image/png;base64,AAAA"}}) {
        SCOPED_TRACE(c.name);
        // The edit changes files on disk, so each case works on a new package and not on the
        // fixture's shared one.
        const TestPackage iconPackage(Testing::InstallerPackageDescription());
        EditPackageManifest(iconPackage, [&](QJsonObject& root) {
            QJsonArray packages = root.value("packages").toArray();
            QJsonObject product = packages.first().toObject();
            QJsonObject display = product.value("display").toObject();
            display.insert("icon", c.icon);
            // Qt's JSON values are copies, not references into the document. The changed display
            // therefore has to be put back into the product, the product into the array and the
            // array into the root; leaving out one step would lose the icon.
            product.insert("display", display);
            packages.replace(0, product);
            root.insert("packages", packages);
        });
        const auto installer = MakeConfiguredInstaller();
        installer->LoadPackage(iconPackage.PackageFolder());
        Product* product = FindProduct(*installer, "zolva.suite", "2024.1", "en-us");
        ASSERT_NE(product, nullptr);
        const std::unique_ptr<InstallClient::ProductUIModel> model = installer->CreateProductModel(product, false);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->GetIcon(), c.source);
        // Only one case sets a scale factor, 200; the others must get the default of 100.
        EXPECT_EQ(model->GetIconScaleFactor(), c.icon.contains("scaleFactor") ? 200 : 100);
        EXPECT_EQ(model->GetName(), "Zolva Suite");
        EXPECT_EQ(model->GetVersion(), "2024.1");
        EXPECT_TRUE(model->GetComponents().isEmpty());
    }
    const auto installer = MakeConfiguredInstaller();
    // A null product is answered with a null model, not with an exception.
    EXPECT_EQ(installer->CreateProductModel(nullptr, true), nullptr);
}

TEST_F(InstallerTest, InstancesAreListedOnlyOnceTheConfigurationIsLoaded)
{
    const QString owner = RoleOfThisProcess() == Role::PerMachine ? "machine" : "user";
    // The instance "second" exists only as a folder in the cache of this process's role; the
    // folder's name is the id expected in the list below.
    ASSERT_TRUE(QDir().mkpath(package.Home() + "/" + owner + "/installer/cache/instances/second"));
    // MakeInstaller leaves out the configuration, which the other tests get from
    // MakeConfiguredInstaller. That gives the test the state in which the question has to be
    // refused.
    const auto installer = MakeInstaller();
    try {
        installer->GetInstancesIds();
        ADD_FAILURE() << "no exception";
    } catch (const Core::InvalidOperationException& exception) {
        EXPECT_TRUE(exception.GetReason().startsWith("<Installer>: ")) << exception.GetReason().toStdString();
    }
    installer->CreateInstanceObject(QString());
    ASSERT_EQ(installer->LoadConfigurationManifests(false), Core::ReturnCode::Success);
    // The order counts: the instance found on disk comes first, and the one created above with a
    // null id comes last.
    EXPECT_EQ(installer->GetInstancesIds(), (QList<QString>{"second", QString()}));
}

TEST_F(InstallerTest, ReloadForgetsEverythingAndLoadsThePackageAndTheCacheAgain)
{
    const auto installer = MakeConfiguredInstaller();
    installer->LoadPackage(package.PackageFolder());
    // An active product is needed here, so that the reload has something to forget. The spies and
    // the log mark follow this call so that they record the reload alone.
    ASSERT_EQ(installer->SetActiveProduct("zolva.suite", "2024.1", "en-us"), 0);
    QSignalSpy reloaded(installer.get(), &IInstaller::installedProductsChanged);
    QSignalSpy modeChanged(installer.get(), &IInstaller::installModeChanged);
    const qsizetype mark = Logged().size();

    installer->Reload();
    EXPECT_EQ(reloaded.size(), 1);
    EXPECT_EQ(modeChanged.size(), 1);
    EXPECT_FALSE(installer->IsActiveProductSet());
    EXPECT_EQ(installer->GetInstallMode(), Core::InstallMode::None);
    // The strategy belongs to the product that was active, so it has to be gone together with the
    // selection and the mode.
    EXPECT_EQ(InstallClient::InstallerProductLoadInternals::Strategy(*installer), nullptr);
    // New pools, the package loaded into them again.
    EXPECT_EQ(InstallerInternals::Packages(*installer).GetCount(), 1);
    // The product is looked up again because a pointer from before the reload would belong to the
    // pools that have been replaced.
    Product* after = FindProduct(*installer, "zolva.suite", "2024.1", "en-us");
    ASSERT_NE(after, nullptr);
    const QStringList lines = Logged().mid(mark);
    const QStringList order{"Starting packages reload.",
                            "Active product is set to 'null'",
                            "Mode none is set.",
                            QString("Loading package from '%1'").arg(package.PackageFolder()),
                            "Installer cache directory is not exist or empty",
                            "Packages are reloaded."};
    qsizetype at = -1;
    for (const QString& line : order) {
        // Each search starts behind the previous hit, so other records may lie between the
        // expected ones but the order must hold. A missing line gives -1 and fails the check,
        // while std::max keeps the last good position: after a hit at 3 and a miss, the next
        // search starts at 4 again.
        const qsizetype found = lines.indexOf(line, at + 1);
        EXPECT_GT(found, at) << line.toStdString();
        at = std::max(at, found);
    }

    // Without a package path only the installer cache is loaded.
    const auto cacheOnly = MakeConfiguredInstaller();
    QSignalSpy cacheReloaded(cacheOnly.get(), &IInstaller::installedProductsChanged);
    // The first half of the test has already logged a package load, so the check that no package
    // is loaded must look only at what follows this mark.
    const qsizetype cacheMark = Logged().size();
    cacheOnly->Reload();
    EXPECT_EQ(cacheReloaded.size(), 1);
    const QStringList cacheLines = Logged().mid(cacheMark);
    // filter() finds parts of a record, so a load from any path would show up here; contains()
    // below compares whole records.
    EXPECT_TRUE(cacheLines.filter("Loading package from").isEmpty());
    EXPECT_TRUE(cacheLines.contains("Installer cache directory is not exist or empty"));
    EXPECT_EQ(InstallerInternals::Packages(*cacheOnly).GetCount(), 0);
}

} // namespace
