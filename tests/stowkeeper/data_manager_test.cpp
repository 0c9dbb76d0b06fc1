#include "stowkeeper/data_manager.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/utils/instance_locations.h"
#include "core/version.h"
#include "datamodel/documents/stowkeeper_manifest.h"
#include "datamodel/package/unified_package_manifest.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/environment_override.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/privileges.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <functional>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Stowkeeper::DataManager;

namespace {

TestPackageDescription OneComponent()
{
    TestPackageDescription description;
    TestUnifiedPackage component;
    component.id = "zolva.component";
    component.version = "3.2";
    component.type = "zip";
    component.payloads = {TestPayload::Zip("data/files.zip", {{"a.txt", "a", false}})};
    description.packages = {component};
    return description;
}

class DataManagerTest : public LogLinesTest {
protected:
    static void SetUpTestSuite() { TrustTestRoot(); }

    // The reason of the CoreException `operation` throws; empty when it throws none.
    static QString ReasonOf(const std::function<void()>& operation)
    {
        try {
            operation();
        } catch (const Core::CoreException& e) {
            return e.GetReason();
        }
        return QString();
    }

    // A back-end manifest as the test package's stowkeeper.json describes its
    // locations.
    static std::shared_ptr<DataModel::StowkeeperManifest> BackEndManifest()
    {
        auto manifest = std::make_shared<DataModel::StowkeeperManifest>();
        manifest->SetVersion("1.0.0.1");
        DataModel::RoleDependentData<QString> database;
        database.SetPerMachine(TestPackage::DatabaseLocation(TestPackage::Role::PerMachine));
        database.SetPerUser(TestPackage::DatabaseLocation(TestPackage::Role::PerUser));
        DataModel::RoleDependentData<QString> cache;
        cache.SetPerMachine(TestPackage::UnifiedPackagesCacheLocation(TestPackage::Role::PerMachine));
        cache.SetPerUser(TestPackage::UnifiedPackagesCacheLocation(TestPackage::Role::PerUser));
        manifest->SetDatabaseLocation(database);
        manifest->SetUnifiedPackagesCacheLocation(cache);
        return manifest;
    }

    DataManager manager;
};

TEST_F(DataManagerTest, SignedPackageManifestLoadsAndLinksThePackageVariablesToTheGlobalOnes)
{
    const TestPackage package(OneComponent());
    const QString path = package.ManifestPath("zolva.component");
    manager.globalVariables->SetVariable("FromCommandLine", "global value");
    manager.globalVariables->SetVariable(Core::installDirVariableName, "/global/dir");
    EXPECT_FALSE(manager.packageVariables->GetValue("FromCommandLine").isValid())
        << "no parent before a package manifest is loaded";
    EXPECT_TRUE(manager.GetInstallDir().isNull());

    const qsizetype mark = Mark();
    manager.LoadUnifiedPackageManifest(path);

    ASSERT_TRUE(manager.unifiedPackageManifest);
    EXPECT_EQ(manager.unifiedPackageManifest->GetId(), "zolva.component");
    EXPECT_EQ(manager.unifiedPackageManifest->GetVersion().ToString(), "3.2");
    EXPECT_EQ(manager.unifiedPackageManifestPath, path);
    EXPECT_EQ(manager.packageVariables->GetParent(), manager.globalVariables);
    EXPECT_EQ(manager.packageVariables->GetValue("FromCommandLine").toString(), "global value");
    EXPECT_EQ(manager.packageVariables->GetValue(Core::payloadVariableName).toString(),
              package.UnifiedPackageFolder("zolva.component"));
    EXPECT_FALSE(manager.globalVariables->GetValue(Core::payloadVariableName).isValid()) << "Payload is the package's";
    EXPECT_EQ(manager.GetInstallDir(), "/global/dir") << "the look-up follows the parent chain";

    const QStringList lines = LevelSince(mark, "MESSAGE");
    const QStringList expected{QString("Loading unified package manifest %1").arg(path),
                               "Unified package manifest is loaded. Initializing package variables.",
                               "Init unified package variables.", "Init unified package variables - completed."};
    for (const QString& line : expected) {
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << lines.join('\n').toStdString();
    }
    EXPECT_LT(lines.indexOf(expected[1]), lines.indexOf(expected[2]));
}

TEST_F(DataManagerTest, PayloadIsTheAbsoluteFolderOfARelativeManifestPath)
{
    const TestPackage package(OneComponent());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(package.PackageFolder()));
    const QString relative = QDir(package.PackageFolder()).relativeFilePath(package.ManifestPath("zolva.component"));
    try {
        manager.LoadUnifiedPackageManifest(relative);
    } catch (...) {
        QDir::setCurrent(previous);
        throw;
    }
    QDir::setCurrent(previous);
    EXPECT_EQ(manager.unifiedPackageManifestPath, relative) << "kept as passed in";
    EXPECT_EQ(manager.packageVariables->GetValue(Core::payloadVariableName).toString(),
              package.UnifiedPackageFolder("zolva.component"));
}

struct RefusedManifestCase {
    const char* name;
    // Spoils the signed manifest of the package at `path`.
    std::function<void(const QString& path)> spoil;
};

void PrintTo(const RefusedManifestCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedPackageManifestTest : public DataManagerTest,
                                   public ::testing::WithParamInterface<RefusedManifestCase> {};

TEST_P(RefusedPackageManifestTest, FailsWithTheSignatureReasonAndStoresNothing)
{
    const TestPackage package(OneComponent());
    const QString path = package.ManifestPath("zolva.component");
    GetParam().spoil(path);
    manager.globalVariables->SetVariable("FromCommandLine", "global value");

    try {
        manager.LoadUnifiedPackageManifest(path);
        FAIL() << "the manifest was accepted";
    } catch (const Core::CoreException& e) {
        EXPECT_EQ(e.GetReason(), "Signature verification failed.");
        EXPECT_EQ(typeid(e), typeid(Core::CoreException));
    }
    EXPECT_FALSE(manager.unifiedPackageManifest);
    EXPECT_TRUE(manager.unifiedPackageManifestPath.isEmpty());
    EXPECT_FALSE(manager.packageVariables->GetParent());
    EXPECT_FALSE(manager.packageVariables->GetValue(Core::payloadVariableName).isValid());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedPackageManifestTest,
    ::testing::Values(
        RefusedManifestCase{"Unsigned", [](const QString& path) { QFile::remove(path + ".sig"); }},
        RefusedManifestCase{"ChangedAfterSigning",
                            [](const QString& path) {
                                QByteArray bytes = ReadFile(path);
                                bytes.replace("\"3.2\"", "\"3.3\"");
                                WriteFileAt(path, bytes);
                            }},
        RefusedManifestCase{"SignedUnderAnUntrustedRoot", [](const QString& path) { SignFile(path, "stranger"); }},
        RefusedManifestCase{"SignatureOfAnotherFile",
                            [](const QString& path) {
                                const QString other = path + ".other";
                                WriteFileAt(other, "{}");
                                SignFile(other);
                                QFile::remove(path + ".sig");
                                QFile::rename(other + ".sig", path + ".sig");
                            }},
        RefusedManifestCase{"Missing",
                            [](const QString& path) {
                                QFile::remove(path);
                                QFile::remove(path + ".sig");
                            }}),
    [](const ::testing::TestParamInfo<RefusedManifestCase>& info) { return std::string(info.param.name); });

TEST_F(DataManagerTest, ASignedManifestThatIsNotAPackageFailsWithTheLoadersErrorAndKeepsThePath)
{
    const TempTree folder;
    const struct {
        const char* name;
        QByteArray content;
        QString reasonStart;
    } cases[] = {
        {"not-json.json", "{ this is not json", "Failed to load manifest file.\nCannot read JSON document"},
        {"no-header.json", R"({"visible": true})", QString()},
    };
    for (const auto& c : cases) {
        DataManager fresh;
        const QString path = folder.WriteFile(c.name, c.content);
        SignFile(path);
        const QString reason = ReasonOf([&] { fresh.LoadUnifiedPackageManifest(path); });
        EXPECT_FALSE(reason.isEmpty()) << c.name;
        EXPECT_NE(reason, "Signature verification failed.") << c.name;
        EXPECT_TRUE(reason.startsWith(c.reasonStart)) << c.name << ": " << reason.toStdString();
        EXPECT_EQ(fresh.unifiedPackageManifestPath, path) << c.name;
        EXPECT_FALSE(fresh.unifiedPackageManifest) << c.name;
        EXPECT_FALSE(fresh.packageVariables->GetParent()) << c.name;
    }
}

TEST_F(DataManagerTest, PropertiesBecomeLiteralGlobalVariablesTheLastValueOfANameWinning)
{
    Core::CommandLine::StowkeeperCommandLineParser parser;
    ASSERT_TRUE(parser.Parse({"stowkeeper", "--action", "install", "--property", "Name=first", "--property",
                              "Template=[Name]/sub", "--property", "Name=second", "--property", "Equals=a=b",
                              "--property", "Empty="}));
    manager.SetAdditionalParameters(parser);

    const auto value = [&](const QString& name) { return manager.globalVariables->GetValue(name).toString(); };
    EXPECT_EQ(value("Name"), "second");
    EXPECT_EQ(value("Template"), "[Name]/sub") << "stored as literal text";
    EXPECT_EQ(manager.globalVariables->ResolveAllNames("[Template]"), "second/sub");
    EXPECT_EQ(value("Equals"), "a=b");
    EXPECT_TRUE(manager.globalVariables->GetValue("Empty").isValid());
    EXPECT_EQ(value("Empty"), "");
    EXPECT_FALSE(manager.packageVariables->GetValue("Name").isValid());
    for (const auto& [name, entry] : manager.globalVariables->GetVariables().asKeyValueRange()) {
        EXPECT_FALSE(entry.searcher || entry.updatable || entry.setting) << name.toStdString() << " is not plain";
    }
}

TEST_F(DataManagerTest, InstallDirIsAPlainPackageVariableAndItsIdIsKept)
{
    EXPECT_TRUE(manager.GetInstallDir().isNull());
    const qsizetype mark = Mark();
    manager.SetInstallDir("zolva.dir", "/opt/zolva/[Version]");
    EXPECT_EQ(manager.installDirId, "zolva.dir");
    EXPECT_EQ(manager.GetInstallDir(), "/opt/zolva/[Version]");
    EXPECT_FALSE(manager.globalVariables->GetValue(Core::installDirVariableName).isValid());
    const auto entry = manager.packageVariables->GetVariables().value(Core::installDirVariableName);
    EXPECT_FALSE(entry.searcher || entry.updatable || entry.setting);
    EXPECT_TRUE(LevelSince(mark, "MESSAGE").contains("InstallDir id: 'zolva.dir', value: '/opt/zolva/[Version]'."))
        << LinesSince(mark).join('\n').toStdString();

    manager.SetInstallDir("other", "/srv/other");
    EXPECT_EQ(manager.installDirId, "other");
    EXPECT_EQ(manager.GetInstallDir(), "/srv/other");
}

TEST_F(DataManagerTest, FlagsAreStoredAndLogged)
{
    EXPECT_FALSE(manager.IsForced());
    EXPECT_FALSE(manager.IsIgnoreInstallationErrors());
    const qsizetype mark = Mark();
    manager.SetForcedAction(true);
    manager.SetIgnoreInstallationErrors(true);
    EXPECT_TRUE(manager.IsForced());
    EXPECT_TRUE(manager.IsIgnoreInstallationErrors());
    manager.SetForcedAction(false);
    manager.SetIgnoreInstallationErrors(false);
    EXPECT_FALSE(manager.IsForced());
    EXPECT_FALSE(manager.IsIgnoreInstallationErrors());
    EXPECT_EQ(LevelSince(mark, "MESSAGE"), (QStringList{"Setting action forced to 1", "Set ignore errors to 1",
                                                        "Setting action forced to 0", "Set ignore errors to 0"}));
}

TEST_F(DataManagerTest, InstanceLocationsComeFromTheBackEndManifestForThisProcesssRole)
{
    const TempTree home;
    const EnvironmentOverride homeOverride("HOME", home.Path().toUtf8().constData());
    const char* owner = IsRoot() ? "machine" : "user";
    manager.stowkeeperManifest = BackEndManifest();
    manager.InitGlobalVars();

    const qsizetype mark = Mark();
    manager.InitStowkeeperInstance(QString());
    ASSERT_TRUE(manager.instance);
    EXPECT_TRUE(manager.instance->IsDefault());
    EXPECT_EQ(manager.instance->GetDatabaseFile(), QString("[UserHome]/%1/stowkeeper/stowkeeper.db").arg(owner));
    EXPECT_EQ(manager.GetUnifiedPackagesCachePath(), QString("%1/%2/stowkeeper/packages").arg(home.Path(), owner));
    EXPECT_TRUE(LevelSince(mark, "MESSAGE").contains("Init stowkeeper instance with the following instanceId: ''"));

    manager.InitStowkeeperInstance("second");
    EXPECT_EQ(manager.instance->id, "second");
    EXPECT_EQ(manager.instance->GetDatabaseFile(),
              QString("[UserHome]/%1/stowkeeper/instances/second/stowkeeper.db").arg(owner));
    EXPECT_EQ(manager.GetUnifiedPackagesCachePath(),
              QString("%1/%2/stowkeeper/instances/second/packages").arg(home.Path(), owner));
}

TEST_F(DataManagerTest, CachePathFailsWithoutAnInstanceOrWithANameThatHasNoValue)
{
    EXPECT_EQ(ReasonOf([&] { manager.GetUnifiedPackagesCachePath(); }),
              "Unable to get unified package cache path, because stowkeeper instance has not been created yet");

    manager.stowkeeperManifest = BackEndManifest();
    manager.InitStowkeeperInstance("x");
    EXPECT_EQ(ReasonOf([&] { manager.GetUnifiedPackagesCachePath(); }),
              "Unable to resolve unified package cache path.")
        << "[UserHome] has no value before the standard locations are added";
    manager.globalVariables->SetVariable(Core::userHomeVariableName, "/home/given");
    EXPECT_EQ(manager.GetUnifiedPackagesCachePath(),
              QString("/home/given/%1/stowkeeper/instances/x/packages").arg(IsRoot() ? "machine" : "user"));
}

TEST_F(DataManagerTest, InstanceNeedsTheBackEndManifest)
{
    try {
        manager.InitStowkeeperInstance("x");
        FAIL() << "an instance without locations was created";
    } catch (const Core::InvalidOperationException&) {
    }
    EXPECT_FALSE(manager.instance);
}

TEST_F(DataManagerTest, VersionBannerGoesToTheUserLogAndTheMainLog)
{
    const TempTree folder;
    const QString userLog = QDir(folder.Path()).canonicalPath() + "/user.log";
    ASSERT_FALSE(Core::Log::OpenUserLogFile(userLog, false));
    const QString stars(60, '*');
    const QStringList withoutManifest{"",
                                      stars,
                                      "        Stowkeeper version: " + Core::Version().ToString(),
                                      "    Stowkeeper SDK version: 4.3.2.886",
                                      stars,
                                      ""};

    qsizetype mark = Mark();
    const qsizetype userMark = LogTexts(userLog).size();
    manager.LogStowkeeperInfo();
    EXPECT_EQ(LevelSince(mark, "MESSAGE"), withoutManifest);
    EXPECT_EQ(LogTexts(userLog).mid(userMark), withoutManifest);

    manager.stowkeeperManifest = BackEndManifest();
    mark = Mark();
    manager.LogStowkeeperInfo();
    EXPECT_EQ(LevelSince(mark, "MESSAGE").value(2), "        Stowkeeper version: 1.0.0.1");
}

// The probe program's answer for the instance: the instance's database file
// and resolved unified-packages cache, as a fresh process (which asks for its
// rights once) sees them. Plain C calls only: it also runs in a forked child.
std::string ProbeInstance(const std::string& instanceId)
{
    const std::string command = std::string(DATA_MANAGER_PROBE_PROGRAM) + " '" + instanceId + "'";
    std::FILE* probe = popen(command.c_str(), "r");
    if (!probe) {
        return "cannot start";
    }
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, probe) != nullptr) {
        output += buffer;
    }
    const int status = pclose(probe);
    return status == 0 ? output : "probe failed: " + output;
}

TEST_F(DataManagerTest, AdministratorAndUserRunsOfOneInstanceUseTheirOwnLocations)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to compare an administrator run with a user run";
    }
    TempTree home;
    MakeWorldUsable(home.Path().toLocal8Bit().constData());
    const EnvironmentOverride homeOverride("HOME", home.Path().toUtf8().constData());
    const auto expected = [&](const char* owner) {
        return QString("[UserHome]/%1/stowkeeper/instances/team/stowkeeper.db\n%2/%1/stowkeeper/instances/team/packages\n")
            .arg(owner, home.Path())
            .toStdString();
    };

    EXPECT_EQ(ProbeInstance("team"), expected("machine"));
    const std::string userAnswer = expected("user");
    EXPECT_EQ(RunUnprivileged([&] { return ProbeInstance("team") == userAnswer ? 0 : 1; }), 0);
}

} // namespace
