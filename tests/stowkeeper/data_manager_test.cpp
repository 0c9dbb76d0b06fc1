/*
 * Exercises a DataManager through the stages of a run: loading signed manifests, seeding
 * variables, creating an instance, and loading and saving the shared manifest and the session.
 * Tests typically build a signed package or a temporary folder, call the manager, then compare its
 * public fields, its resolved variables and the log lines written since a mark. Order matters: the
 * back-end manifest has to be in place before an instance is created, and both before the shared
 * manifest is loaded. Saving happens when the manager is destroyed, so tests that look at saved
 * files end the run by closing an inner scope. Expected locations depend on whether the process is
 * root.
 */
#include "stowkeeper/data_manager.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/utils/instance_locations.h"
#include "database/session.h"
#include "datamodel/actions/deferred_custom_action.h"
#include "datamodel/documents/shared_manifest.h"
#include "core/version.h"
#include "datamodel/documents/stowkeeper_manifest.h"
#include "datamodel/package/unified_package_manifest.h"
#include "manifestloader/manifest_writer.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/stowkeeper/unit_test_support.h"
#include "tests/support/environment_override.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/privileges.h"
#include "tests/support/test_package.h"
#include "tests/support/test_pki.h"
#include "tests/support/test_signer.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Stowkeeper::DataManager;

namespace {

// The id and version here are repeated as literals in the tests, which use the id to find the
// manifest and the payload folder and check for version "3.2" after loading. Change them together.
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
    // Runs once per suite, before its first test. Without the trusted root even a correctly signed
    // manifest would be refused, just as the SignedUnderAnUntrustedRoot case is.
    static void SetUpTestSuite() { TrustTestRoot(); }


    // A back-end manifest as the test package's stowkeeper.json describes its
    // locations.
    static std::shared_ptr<DataModel::StowkeeperManifest> BackEndManifest()
    {
        // Tests assign this object straight to the manager, which bypasses both the signature
        // check and the set-up done by LoadStowkeeperManifest. A test that needs [UserHome]
        // therefore has to call InitGlobalVars or set the variable itself.
        auto manifest = std::make_shared<DataModel::StowkeeperManifest>();
        // The banner test expects this very version, and so does the test that loads the package's
        // signed back-end manifest.
        manifest->SetVersion("1.0.0.1");
        // Both roles get a value, so the same manifest serves root and ordinary test runs;
        // InitStowkeeperInstance picks the one for the current process.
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

    // GoogleTest builds a new fixture object for each test, so no variables, flags or manifests
    // carry over from one test to the next.
    DataManager manager;
};

TEST_F(DataManagerTest, SignedPackageManifestLoadsAndLinksThePackageVariablesToTheGlobalOnes)
{
    const TestPackage package(OneComponent());
    const QString path = package.ManifestPath("zolva.component");
    // Both values are placed in the global set alone. Finding them later through the package
    // variables proves that loading linked the two sets.
    manager.globalVariables->SetVariable("FromCommandLine", "global value");
    manager.globalVariables->SetVariable(Core::installDirVariableName, "/global/dir");
    EXPECT_FALSE(manager.packageVariables->GetValue("FromCommandLine").isValid())
        << "no parent before a package manifest is loaded";
    EXPECT_TRUE(manager.GetInstallDir().isNull());

    // Taken after the set-up, so the lines examined below come from the load and not from the
    // variable changes above.
    const qsizetype mark = Mark();
    manager.LoadUnifiedPackageManifest(path);

    ASSERT_TRUE(manager.unifiedPackageManifest);
    EXPECT_EQ(manager.unifiedPackageManifest->GetId(), "zolva.component");
    EXPECT_EQ(manager.unifiedPackageManifest->GetVersion().ToString(), "3.2");
    EXPECT_EQ(manager.unifiedPackageManifestPath, path);
    EXPECT_EQ(manager.packageVariables->GetParent(), manager.globalVariables);
    EXPECT_EQ(manager.packageVariables->GetValue("FromCommandLine").toString(), "global value");
    // Payload is written to the package set. Look-ups go from package to global and not back, so
    // the same name must stay unknown in the global set.
    EXPECT_EQ(manager.packageVariables->GetValue(Core::payloadVariableName).toString(),
              package.UnifiedPackageFolder("zolva.component"));
    EXPECT_FALSE(manager.globalVariables->GetValue(Core::payloadVariableName).isValid()) << "Payload is the package's";
    EXPECT_EQ(manager.GetInstallDir(), "/global/dir") << "the look-up follows the parent chain";

    const QStringList lines = LevelSince(mark, "MESSAGE");
    const QStringList expected{QString("Loading unified package manifest %1").arg(path),
                               "Unified package manifest is loaded. Initializing package variables.",
                               "Init unified package variables.", "Init unified package variables - completed."};
    // Checks for presence instead of comparing whole lists, so the load may log further messages.
    // Order is checked just for the step from "loaded" to "Init", because the variables are
    // derived from the loaded manifest.
    for (const QString& line : expected) {
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << lines.join('\n').toStdString();
    }
    EXPECT_LT(lines.indexOf(expected[1]), lines.indexOf(expected[2]));
}

TEST_F(DataManagerTest, PayloadIsTheAbsoluteFolderOfARelativeManifestPath)
{
    const TestPackage package(OneComponent());
    // The current folder belongs to the whole process. It is restored on both the normal and the
    // throwing way out, otherwise later tests would start inside a package folder that no longer
    // belongs to them.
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
    // By now the current folder is the old one again, so a Payload kept as a relative path would
    // no longer lead to the package. It must have been made absolute during the load, while the
    // path as passed in stays relative.
    EXPECT_EQ(manager.packageVariables->GetValue(Core::payloadVariableName).toString(),
              package.UnifiedPackageFolder("zolva.component"));
}

struct RefusedManifestCase {
    // Becomes the last part of the test's name through the generator at the end of
    // INSTANTIATE_TEST_SUITE_P, so it must be unique and made of letters and digits.
    const char* name;
    // Spoils the signed manifest of the package at `path`.
    std::function<void(const QString& path)> spoil;
};

// GoogleTest finds this overload by argument-dependent look-up and uses it in failure messages;
// without it the case would be shown as a dump of raw bytes.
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
    // The package is complete and correctly signed up to this point, so the single defect added
    // here is what causes the refusal.
    GetParam().spoil(path);
    manager.globalVariables->SetVariable("FromCommandLine", "global value");

    try {
        manager.LoadUnifiedPackageManifest(path);
        // FAIL returns from the test, so the checks after the try block are reached only when the
        // manifest was refused.
        FAIL() << "the manifest was accepted";
    } catch (const Core::CoreException& e) {
        EXPECT_TRUE(e.GetReason().startsWith("Signature verification failed. ")) << e.GetReason().toStdString();
        EXPECT_TRUE(e.GetReason().contains(path)) << e.GetReason().toStdString();
        // The catch clause also accepts derived exceptions. Comparing typeid pins the exact type,
        // so a more specific exception would fail here.
        EXPECT_EQ(typeid(e), typeid(Core::CoreException));
    }
    EXPECT_FALSE(manager.unifiedPackageManifest);
    // A refused signature leaves even the path unset. A manifest that passes the signature check
    // but cannot be parsed keeps its path, as a later test shows.
    EXPECT_TRUE(manager.unifiedPackageManifestPath.isEmpty());
    EXPECT_FALSE(manager.packageVariables->GetParent());
    EXPECT_FALSE(manager.packageVariables->GetValue(Core::payloadVariableName).isValid());
}

TEST_P(RefusedPackageManifestTest, BackEndManifestFailsTheSameWayAndSetsUpNothing)
{
    const TestPackage package(OneComponent());
    const QString path = package.StowkeeperManifestPath();
    GetParam().spoil(path);

    // The back-end loader has to go through the same signature check, so the same spoilers and the
    // same start of the reason apply to stowkeeper.json.
    const QString reason = ReasonOf([&] { manager.LoadStowkeeperManifest(path); });
    EXPECT_TRUE(reason.startsWith("Signature verification failed. ")) << reason.toStdString();
    EXPECT_TRUE(reason.contains(path)) << reason.toStdString();
    EXPECT_FALSE(manager.stowkeeperManifest);
    EXPECT_TRUE(manager.stowkeeperManifestPath.isEmpty());
    EXPECT_TRUE(manager.globalVariables->GetVariables().isEmpty()) << "no standard locations were added";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedPackageManifestTest,
    ::testing::Values(
        RefusedManifestCase{"Unsigned", [](const QString& path) { QFile::remove(path + ".sig"); }},
        RefusedManifestCase{"ChangedAfterSigning",
                            [](const QString& path) {
                                // Still the same JSON document, but not the signed bytes.
                                WriteFileAt(path, " " + ReadFile(path));
                            }},
        RefusedManifestCase{"SignedUnderAnUntrustedRoot", [](const QString& path) { SignFile(path, "stranger"); }},
        RefusedManifestCase{"SignatureOfAnotherFile",
                            [](const QString& path) {
                                // Produces a genuine signature from the accepted signer, but over
                                // the two bytes "{}". It must not vouch for a manifest with other
                                // content.
                                const QString other = path + ".other";
                                WriteFileAt(other, "{}");
                                SignFile(other);
                                // QFile::rename does not replace an existing file, so the original
                                // signature has to go first; otherwise it would stay in place and
                                // the manifest would still verify.
                                QFile::remove(path + ".sig");
                                QFile::rename(other + ".sig", path + ".sig");
                            }},
        RefusedManifestCase{"Missing",
                            [](const QString& path) {
                                // With both files gone the refusal must still carry the signature
                                // reason and the path, not a loader's "cannot read" error.
                                QFile::remove(path);
                                QFile::remove(path + ".sig");
                            }}),
    [](const ::testing::TestParamInfo<RefusedManifestCase>& info) { return std::string(info.param.name); });

// The signature is good in these cases, so the failure comes from the loader behind it. That is
// why the path is already stored while the manifest and the parent link are still unset.
TEST_F(DataManagerTest, ASignedManifestThatIsNotAPackageFailsWithTheLoadersErrorAndKeepsThePath)
{
    const TempTree folder;
    const struct {
        const char* name;
        QByteArray content;
        // A null QString() leaves the wording open: startsWith accepts it for any non-empty
        // reason, so that case rests on the checks that there is a reason and that it is not the
        // signature one.
        QString reasonStart;
    } cases[] = {
        {"not-json.json", "{ this is not json", "Failed to load manifest file.\nCannot read JSON document"},
        {"no-header.json", R"({"visible": true})", QString()},
    };
    for (const auto& c : cases) {
        // A separate manager per case, since the checks below look at fields that an earlier case
        // has already filled.
        DataManager fresh;
        const QString path = folder.WriteFile(c.name, c.content);
        // Signing comes after the content is written, because the signature covers the exact bytes
        // of the file.
        SignFile(path);
        const QString reason = ReasonOf([&] { fresh.LoadUnifiedPackageManifest(path); });
        EXPECT_FALSE(reason.isEmpty()) << c.name;
        EXPECT_FALSE(reason.startsWith("Signature verification failed.")) << c.name;
        EXPECT_TRUE(reason.startsWith(c.reasonStart)) << c.name << ": " << reason.toStdString();
        EXPECT_EQ(fresh.unifiedPackageManifestPath, path) << c.name;
        EXPECT_FALSE(fresh.unifiedPackageManifest) << c.name;
        EXPECT_FALSE(fresh.packageVariables->GetParent()) << c.name;
    }
}

TEST_F(DataManagerTest, PropertiesBecomeLiteralGlobalVariablesTheLastValueOfANameWinning)
{
    // The arguments pass through the real command-line parser, so splitting is tested along with
    // storing. "Equals=a=b" is cut at the first equals sign, giving the name Equals and the value
    // a=b, and "Empty=" gives a variable that exists with an empty value.
    Core::CommandLine::StowkeeperCommandLineParser parser;
    ASSERT_TRUE(parser.Parse({"stowkeeper", "--action", "install", "--property", "Name=first", "--property",
                              "Template=[Name]/sub", "--property", "Name=second", "--property", "Equals=a=b",
                              "--property", "Empty="}));
    manager.SetAdditionalParameters(parser);

    const auto value = [&](const QString& name) { return manager.globalVariables->GetValue(name).toString(); };
    EXPECT_EQ(value("Name"), "second");
    EXPECT_EQ(value("Template"), "[Name]/sub") << "stored as literal text";
    // Resolution continues inside the result: [Template] gives "[Name]/sub", and [Name] gives
    // "second", hence "second/sub". The stored text itself is not changed by this.
    EXPECT_EQ(manager.globalVariables->ResolveAllNames("[Template]"), "second/sub");
    EXPECT_EQ(value("Equals"), "a=b");
    EXPECT_TRUE(manager.globalVariables->GetValue("Empty").isValid());
    EXPECT_EQ(value("Empty"), "");
    EXPECT_FALSE(manager.packageVariables->GetValue("Name").isValid());
    // A plain variable is a bare value, with no searcher, updatable or setting attached. The loop
    // covers whatever the manager put into the global set, not just the names given above.
    for (const auto& [name, entry] : manager.globalVariables->GetVariables().asKeyValueRange()) {
        EXPECT_FALSE(entry.searcher || entry.updatable || entry.setting) << name.toStdString() << " is not plain";
    }
}

TEST_F(DataManagerTest, InstallDirIsAPlainPackageVariableAndItsIdIsKept)
{
    EXPECT_TRUE(manager.GetInstallDir().isNull());
    const qsizetype mark = Mark();
    // The placeholder [Version] must come back untouched, since the value is stored as literal
    // text and not resolved when it is set or read.
    manager.SetInstallDir("zolva.dir", "/opt/zolva/[Version]");
    EXPECT_EQ(manager.installDirId, "zolva.dir");
    EXPECT_EQ(manager.GetInstallDir(), "/opt/zolva/[Version]");
    // SetInstallDir writes to the package set, where the value takes precedence over a global one
    // of the same name that GetInstallDir would otherwise find through the parent.
    EXPECT_FALSE(manager.globalVariables->GetValue(Core::installDirVariableName).isValid());
    const auto entry = manager.packageVariables->GetVariables().value(Core::installDirVariableName);
    EXPECT_FALSE(entry.searcher || entry.updatable || entry.setting);
    EXPECT_TRUE(LevelSince(mark, "MESSAGE").contains("InstallDir id: 'zolva.dir', value: '/opt/zolva/[Version]'."))
        << LinesSince(mark).join('\n').toStdString();

    // A second call replaces the id and the value together, so the two cannot drift apart.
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
    // Comparing the complete list also shows that each setter logs exactly one message and the
    // getters log none. The flags are printed as 1 and 0.
    EXPECT_EQ(LevelSince(mark, "MESSAGE"), (QStringList{"Setting action forced to 1", "Set ignore errors to 1",
                                                        "Setting action forced to 0", "Set ignore errors to 0"}));
}

TEST_F(DataManagerTest, InstanceLocationsComeFromTheBackEndManifestForThisProcesssRole)
{
    const TempTree home;
    const EnvironmentOverride homeOverride("HOME", home.Path().toUtf8().constData());
    // The role follows from the rights of the process: root uses the per-machine locations, under
    // "machine", and others the per-user ones, under "user".
    const char* owner = IsRoot() ? "machine" : "user";
    manager.stowkeeperManifest = BackEndManifest();
    // Has to follow the HOME override, because this is where [UserHome] takes its value. The
    // manifest was assigned directly, so nothing has added the standard locations yet.
    manager.InitGlobalVars();

    const qsizetype mark = Mark();
    manager.InitStowkeeperInstance(QString());
    ASSERT_TRUE(manager.instance);
    EXPECT_TRUE(manager.instance->IsDefault());
    // The database file is handed out with [UserHome] still in it, while
    // GetUnifiedPackagesCachePath returns a resolved path. Callers of the former must resolve the
    // name themselves.
    EXPECT_EQ(manager.instance->GetDatabaseFile(), QString("[UserHome]/%1/stowkeeper/stowkeeper.db").arg(owner));
    EXPECT_EQ(manager.GetUnifiedPackagesCachePath(), QString("%1/%2/stowkeeper/packages").arg(home.Path(), owner));
    EXPECT_TRUE(LevelSince(mark, "MESSAGE").contains("Init stowkeeper instance with the following instanceId: ''"));

    // Initialising again replaces the default instance. A named one gets "instances/<id>" inserted
    // before the last path element, so "user/stowkeeper/packages" becomes
    // "user/stowkeeper/instances/second/packages".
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
    // Creating an instance needs no variable values, since its locations are kept unresolved. The
    // missing [UserHome] comes to light only when the cache path is asked for.
    manager.InitStowkeeperInstance("x");
    EXPECT_EQ(ReasonOf([&] { manager.GetUnifiedPackagesCachePath(); }),
              "Unable to resolve unified package cache path.")
        << "[UserHome] has no value before the standard locations are added";
    // The same instance now gives a path, which shows that the cache path is resolved on each call
    // and not fixed when the instance is created.
    manager.globalVariables->SetVariable(Core::userHomeVariableName, "/home/given");
    EXPECT_EQ(manager.GetUnifiedPackagesCachePath(),
              QString("/home/given/%1/stowkeeper/instances/x/packages").arg(IsRoot() ? "machine" : "user"));
}

TEST_F(DataManagerTest, InstanceNeedsTheBackEndManifest)
{
    // An explicit try block is used because the exception type matters here. Another type would
    // escape the handler and be reported by GoogleTest as a failure.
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
    // Exact text and order of the banner, including the blank lines and the leading spaces that
    // line up the two labels. With no back-end manifest the first version is the one built into
    // the program.
    const QStringList withoutManifest{"",
                                      stars,
                                      "        Stowkeeper version: " + Core::Version().ToString(),
                                      "    Stowkeeper SDK version: 4.3.2.886",
                                      stars,
                                      ""};

    qsizetype mark = Mark();
    // Remembers how many lines the user log already holds, so that whatever was written when it
    // was opened is left out of the comparison.
    const qsizetype userMark = LogTexts(userLog).size();
    manager.LogStowkeeperInfo();
    EXPECT_EQ(LevelSince(mark, "MESSAGE"), withoutManifest);
    EXPECT_EQ(LogTexts(userLog).mid(userMark), withoutManifest);

    manager.stowkeeperManifest = BackEndManifest();
    mark = Mark();
    manager.LogStowkeeperInfo();
    // Entry 2 is the version line, after the blank line and the stars. It now shows the manifest's
    // version instead of the built-in one. With too few lines, value(2) gives an empty string, so
    // the check fails instead of crashing.
    EXPECT_EQ(LevelSince(mark, "MESSAGE").value(2), "        Stowkeeper version: 1.0.0.1");
}

// The probe program's answer for the back-end manifest and instance: the
// instance's database file, its resolved unified-packages cache and the
// shared manifest's path, as a fresh process (which asks for its rights once)
// sees them. Plain C calls only: it also runs in a forked child.
std::string ProbeInstance(const std::string& rootPem, const std::string& manifest, const std::string& instanceId,
                          const std::string& program = DATA_MANAGER_PROBE_PROGRAM)
{
    // The single quotes keep the shell from splitting or expanding the paths and the instance id.
    const std::string command = program + " '" + rootPem + "' '" + manifest + "' '" + instanceId + "'";
    std::FILE* probe = popen(command.c_str(), "r");
    if (!probe) {
        return "cannot start";
    }
    std::string output;
    char buffer[512];
    // A line longer than the buffer arrives in pieces of at most 511 characters; appending them
    // restores it, line breaks included.
    while (std::fgets(buffer, sizeof buffer, probe) != nullptr) {
        output += buffer;
    }
    // pclose waits for the program and returns its exit status. On failure the output gets a
    // prefix, so a failed probe can never equal an expected answer, yet its text remains visible.
    const int status = pclose(probe);
    return status == 0 ? output : "probe failed: " + output;
}

TEST_F(DataManagerTest, AdministratorAndUserRunsOfOneInstanceUseTheirOwnLocations)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to compare an administrator run with a user run";
    }
    const TestPackage package(OneComponent());
    // The package was created by root. The user run later in this test needs access to both
    // folders to read the manifest and use its home.
    MakeWorldUsable(package.Root().toLocal8Bit().constData());
    MakeWorldUsable(package.Home().toLocal8Bit().constData());
    // Child processes inherit the environment, so both probe runs resolve [UserHome] to the
    // package's home.
    const EnvironmentOverride homeOverride("HOME", package.Home().toUtf8().constData());
    const std::string manifest = package.StowkeeperManifestPath().toStdString();
    // Where the user run can read it.
    const QString rootPem = package.Root() + "/root.pem";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPki::Get().Path("root.pem")), rootPem));
    const std::string pem = rootPem.toStdString();
    // Builds the three output lines for one role: the database with its name unresolved, then the
    // cache and the shared manifest as full paths. The roles differ just in the "machine" or
    // "user" element, which keeps the two runs out of each other's files.
    const auto expected = [&](const char* owner) {
        return QString("[UserHome]/%1/stowkeeper/instances/team/stowkeeper.db\n"
                       "%2/%1/stowkeeper/instances/team/packages\n"
                       "%2/%1/stowkeeper/instances/team/shared.json\n")
            .arg(owner, package.Home())
            .toStdString();
    };

    EXPECT_EQ(ProbeInstance(pem, manifest, "team"), expected("machine"));
    // Built before the fork, so the child only has to compare strings.
    const std::string userAnswer = expected("user");
    const ReachableProgram probe(DATA_MANAGER_PROBE_PROGRAM);
    // An expectation that fails inside the forked child would not reach this process, so the
    // comparison is turned into a result code: 0 for a match, 1 otherwise.
    EXPECT_EQ(RunUnprivileged([&] {
                  return ProbeInstance(pem, manifest, "team", probe.Command()) == userAnswer ? 0 : 1;
              }),
              0)
        << "the user run answers " << userAnswer;
}

TEST_F(DataManagerTest, SignedBackEndManifestLoadsWithItsBannerAndTheStandardLocations)
{
    const TestPackage package(OneComponent());
    // Must precede the load, which itself adds the standard locations and reads the home folder
    // while doing so.
    const EnvironmentOverride homeOverride("HOME", package.Home().toUtf8().constData());
    const QString path = package.StowkeeperManifestPath();

    const qsizetype mark = Mark();
    manager.LoadStowkeeperManifest(path);

    ASSERT_TRUE(manager.stowkeeperManifest);
    EXPECT_EQ(manager.stowkeeperManifest->GetId(), "zolva.stowkeeper");
    EXPECT_EQ(manager.stowkeeperManifestPath, path);
    EXPECT_EQ(manager.globalVariables->GetValue(Core::userHomeVariableName).toString(), package.Home());
    const QStringList lines = LevelSince(mark, "MESSAGE");
    const qsizetype loading = lines.indexOf(QString("Loading stowkeeper manifest %1").arg(path));
    const qsizetype banner = lines.indexOf("        Stowkeeper version: 1.0.0.1");
    const qsizetype loaded = lines.indexOf("Stowkeeper manifest is loaded. Initializing global variables.");
    // indexOf gives -1 for a line that is absent. Once the first index is known not to be -1, the
    // strictly rising chain also proves that the other two lines exist. The banner has to come
    // after parsing, as it shows the manifest's version.
    EXPECT_NE(loading, -1);
    EXPECT_LT(loading, banner);
    EXPECT_LT(banner, loaded) << lines.join('\n').toStdString();

    manager.InitStowkeeperInstance(QString());
    const TestPackage::Role role = IsRoot() ? TestPackage::Role::PerMachine : TestPackage::Role::PerUser;
    EXPECT_EQ(manager.instance->GetDatabaseFile(), TestPackage::DatabaseLocation(role));
    EXPECT_EQ(manager.GetUnifiedPackagesCachePath(), package.UnifiedPackagesCacheFolder(role));
}

// Runs with the test package's back end and a default instance in its HOME;
// the shared manifest lies next to the database of this process's role.
class SharedManifestTest : public DataManagerTest {
protected:
    SharedManifestTest() : homeOverride("HOME", package.Home().toUtf8().constData()) {}

    // Performs the start of a run in the required order and hands ownership to the caller;
    // releasing the pointer ends that run. These tests use such managers instead of the fixture's
    // own, so that one test can play several runs in a row.
    std::unique_ptr<DataManager> Loaded() const
    {
        auto loaded = std::make_unique<DataManager>();
        loaded->LoadStowkeeperManifest(package.StowkeeperManifestPath());
        loaded->InitStowkeeperInstance(QString());
        loaded->LoadSharedManifest();
        return loaded;
    }

    QString SharedPath() const
    {
        const TestPackage::Role role = IsRoot() ? TestPackage::Role::PerMachine : TestPackage::Role::PerUser;
        return QFileInfo(package.DatabaseFile(role)).absolutePath() + "/shared.json";
    }

    // The path is derived from the id, for example "tool" gives
    // "/usr/share/applications/tool.desktop". The file need not exist, as the shortcut is only
    // recorded in the manifest.
    static DataModel::ShortcutReference Shortcut(const QString& id)
    {
        DataModel::ShortcutReference shortcut;
        shortcut.SetId(id);
        shortcut.SetPath("/usr/share/applications/" + id + ".desktop");
        return shortcut;
    }

    // Declared before homeOverride on purpose: members are initialised in declaration order, and
    // the constructor needs package.Home() to set HOME. In reverse, HOME is restored before the
    // package goes away.
    const TestPackage package{OneComponent()};
    const EnvironmentOverride homeOverride;
};

TEST_F(SharedManifestTest, WithoutBackEndManifestOrInstanceNothingIsLoadedNorSaved)
{
    const QString message = "Failed to load shared manifest because stowkeeper.json manifest has not been loaded or "
                            "stowkeeper instance has not been created yet.";
    {
        DataManager withoutAnything;
        qsizetype mark = Mark();
        // A missing prerequisite is logged as a message and does not throw, so a caller can tell
        // only from sharedManifest being unset.
        withoutAnything.LoadSharedManifest();
        EXPECT_EQ(LevelSince(mark, "MESSAGE"), QStringList{message});
        EXPECT_FALSE(withoutAnything.sharedManifest);
        EXPECT_TRUE(withoutAnything.sharedManifestPath.isEmpty());

        DataManager withoutInstance;
        withoutInstance.LoadStowkeeperManifest(package.StowkeeperManifestPath());
        // The mark is taken anew, because loading the back-end manifest logs lines of its own that
        // would spoil the exact comparison.
        mark = Mark();
        withoutInstance.LoadSharedManifest();
        EXPECT_EQ(LevelSince(mark, "MESSAGE"), QStringList{message});
        EXPECT_FALSE(withoutInstance.sharedManifest);
    }
    // Both managers have been destroyed by now, so this also covers the save step: with no shared
    // manifest in memory there must be no file, not even an empty one.
    EXPECT_FALSE(IsPresent(SharedPath())) << "nothing written at the end of the run";
    EXPECT_TRUE(LevelSince(0, "ERROR").isEmpty());
}

TEST_F(SharedManifestTest, AMissingFileStartsANewManifestThatTheEndOfTheRunWritesAndTheNextRunReads)
{
    {
        const qsizetype mark = Mark();
        const std::unique_ptr<DataManager> first = Loaded();
        EXPECT_EQ(first->sharedManifestPath, SharedPath());
        ASSERT_TRUE(first->sharedManifest);
        EXPECT_EQ(first->sharedManifest->GetId(), "zolva.installer.shared");
        EXPECT_EQ(first->sharedManifest->GetVersion().ToString(), "1.0");
        EXPECT_EQ(first->sharedManifest->GetType(), DataModel::ManifestType::sharedmanifest);
        const QStringList lines = LevelSince(mark, "MESSAGE");
        EXPECT_TRUE(lines.contains(QString("Loading shared manifest %1").arg(SharedPath())));
        EXPECT_TRUE(lines.contains("Shared manifest not found. New shared manifest will be created."));
        EXPECT_FALSE(IsPresent(SharedPath())) << "written only when the run ends";
        // This change exists in memory alone until the scope closes. Finding it in the second run
        // proves the round trip through the file.
        first->sharedManifest->PushBackShortcut(Shortcut("tool"));
    }
    ASSERT_TRUE(IsPresent(SharedPath()));

    const qsizetype mark = Mark();
    const std::unique_ptr<DataManager> second = Loaded();
    EXPECT_TRUE(LevelSince(mark, "MESSAGE").contains("Shared manifest is loaded."));
    ASSERT_TRUE(second->sharedManifest);
    EXPECT_EQ(second->sharedManifest->GetId(), "zolva.installer.shared");
    ASSERT_EQ(second->sharedManifest->GetShortcuts().size(), 1);
    EXPECT_EQ(second->sharedManifest->GetShortcuts().first().GetId(), "tool");
}

TEST_F(SharedManifestTest, ACorruptFileIsKeptAsideAndANewManifestReplacesIt)
{
    const QByteArray corrupt = "{ \"id\": \"zolva.installer.shared\", broken";
    // The content starts like a real manifest but does not parse, so the file is found and opened
    // and then fails in the JSON reader.
    WriteFileAt(SharedPath(), corrupt);
    {
        const qsizetype mark = Mark();
        const std::unique_ptr<DataManager> run = Loaded();
        ASSERT_TRUE(run->sharedManifest);
        EXPECT_EQ(run->sharedManifest->GetId(), "zolva.installer.shared");
        EXPECT_TRUE(run->sharedManifest->GetShortcuts().isEmpty());
        EXPECT_EQ(ReadFile(SharedPath() + ".corrupt"), corrupt);
        // The bad file was renamed, not copied, so its name is free again. From there on the load
        // takes the same way as for a missing file, including the "not found" message.
        EXPECT_FALSE(IsPresent(SharedPath()));
        const QStringList errors = LevelSince(mark, "ERROR");
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                                [&](const QString& e) { return e.contains(SharedPath() + ".corrupt"); }))
            << LinesSince(mark).join('\n').toStdString();
        EXPECT_TRUE(LevelSince(mark, "MESSAGE").contains("Shared manifest not found. New shared manifest will be created."));
    }
    EXPECT_EQ(ReadFile(SharedPath() + ".corrupt"), corrupt) << "the kept copy survives the run";
    const qsizetype mark = Mark();
    // Had the first run written something unusable, this load would have logged the new-manifest
    // message instead.
    const std::unique_ptr<DataManager> next = Loaded();
    EXPECT_TRUE(LevelSince(mark, "MESSAGE").contains("Shared manifest is loaded.")) << "the end of the run wrote a good file";
}

TEST_F(SharedManifestTest, AFailedSaveIsReportedAndTheOtherSaveStillHappens)
{
    const TempTree sessionFolder;
    const QString sessionFiles = sessionFolder.Join("sessions");
    const QString sessionId = "zolva.sessionmanifest.42";
    // Shared with the manager and outliving it: failures that occur while the manager is being
    // destroyed cannot be thrown to the caller, so they are collected here to be read afterwards.
    const auto report = std::make_shared<DataManager::SaveReport>();
    const QString databaseFolder = QFileInfo(SharedPath()).absolutePath();
    qsizetype mark = 0;
    {
        const std::unique_ptr<DataManager> run = Loaded();
        run->SetSaveReport(report);
        run->InitSession(sessionId, sessionFiles);
        run->sharedManifest->PushBackShortcut(Shortcut("kept"));
        // The session's folder becomes a plain file: no session file can be written there, not even by root.
        QDir(sessionFiles).removeRecursively();
        WriteFileAt(sessionFiles, "in the way");
        // Taken as the last step of the scope, so the errors counted below come from the manager's
        // destruction.
        mark = Mark();
    }
    ASSERT_EQ(report->failures.size(), 1) << report->failures.join('\n').toStdString();
    EXPECT_TRUE(report->failures.first().startsWith("Failed to save session manifest")) << report->failures.first().toStdString();
    EXPECT_TRUE(LevelSince(mark, "ERROR").contains(report->failures.first()));
    EXPECT_TRUE(IsPresent(SharedPath())) << "the shared manifest is saved although the session save failed";

    // The same report serves the second half, so without clearing it the count of 1 below would
    // include the earlier failure.
    report->failures.clear();
    {
        const std::unique_ptr<DataManager> run = Loaded();
        run->SetSaveReport(report);
        // Uses another folder, since "sessions" is now a plain file. This time the session can be
        // saved and the shared manifest cannot.
        run->InitSession(sessionId, sessionFolder.Join("other"));
        // The folder of the database also holds shared.json. With a plain file in its place the
        // path cannot be created, whatever rights the process has.
        ASSERT_TRUE(QDir(databaseFolder).removeRecursively());
        WriteFileAt(databaseFolder, "in the way");
        mark = Mark();
    }
    ASSERT_EQ(report->failures.size(), 1) << report->failures.join('\n').toStdString();
    EXPECT_TRUE(report->failures.first().startsWith(QString("Failed to save shared manifest '%1'").arg(SharedPath())))
        << report->failures.first().toStdString();
    EXPECT_TRUE(LevelSince(mark, "ERROR").contains(report->failures.first()));
    // A session opened with the same id and folder yields the path that the run had to write to.
    const StowkeeperCommon::Session saved(sessionId, sessionFolder.Join("other"));
    EXPECT_TRUE(IsPresent(saved.GetPath())) << "the session is saved although the shared manifest save failed";
}

TEST_F(SharedManifestTest, AnUnreadableFileThatCannotBeKeptAsideIsNeverOverwritten)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to prepare a folder that the run may read but not change";
    }
    const QString folder = QFileInfo(SharedPath()).absolutePath();
    const QByteArray corrupt = "not json at all";
    WriteFileAt(SharedPath(), corrupt);
    // The user run may read the folder but not rename in it.
    MakeWorldUsable(package.Root().toLocal8Bit().constData());
    MakeWorldUsable(package.Home().toLocal8Bit().constData());
    // Others may list and enter the folder but not write to it, and renaming an entry needs write
    // access to its folder. The file itself stays readable, so the child finds it corrupt but
    // cannot move it aside.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                      QFile::ExeOther);
    QFile::setPermissions(SharedPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    auto manifest = BackEndManifest();
    DataModel::RoleDependentData<QString> database;
    // Both roles point to the folder prepared by root. Otherwise the child, running as a user,
    // would look in the per-user location and never meet the corrupt file. The paths are absolute,
    // so no variables are needed.
    database.SetPerMachine(QDir(folder).filePath("stowkeeper.db"));
    database.SetPerUser(QDir(folder).filePath("stowkeeper.db"));
    manifest->SetDatabaseLocation(database);

    // The result code tells which step went wrong in the child: 1 if no replacement manifest was
    // offered, 2 if the report does not hold exactly one failed save, 0 if both are as expected.
    const int result = RunUnprivileged([&] {
        const auto report = std::make_shared<DataManager::SaveReport>();
        {
            // The inner scope makes the save attempt happen before the report is examined.
            DataManager run;
            run.SetSaveReport(report);
            run.stowkeeperManifest = manifest;
            run.InitStowkeeperInstance(QString());
            run.LoadSharedManifest();
            // The run still gets a new manifest to work with. Saving it is what must be refused,
            // since that would destroy the content that could not be kept aside.
            if (!run.sharedManifest || run.sharedManifest->GetId() != "zolva.installer.shared") {
                return 1;
            }
        }
        if (report->failures.size() != 1 || !report->failures.first().startsWith("Failed to save shared manifest")) {
            return 2;
        }
        return 0;
    });
    EXPECT_EQ(result, 0);
    // Checked from the parent: the original bytes are unchanged, and no partial ".corrupt" copy
    // was left.
    EXPECT_EQ(ReadFile(SharedPath()), corrupt);
    EXPECT_FALSE(IsPresent(SharedPath() + ".corrupt"));
    const QStringList errors = LevelSince(0, "ERROR");
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                            [](const QString& e) { return e.contains("cannot be kept aside"); }))
        << errors.join('\n').toStdString();
}

TEST_F(DataManagerTest, SessionOpenedForTheRunIsSavedWhenTheRunEnds)
{
    const TempTree folder;
    const QString sessions = folder.Join("sessions");
    const QString id = "zolva.sessionmanifest.7";
    {
        DataManager run;
        // The folder does not exist beforehand; naming it is enough for the session to be saved
        // there later.
        run.InitSession(id, sessions);
        ASSERT_TRUE(run.session);
        DataModel::DeferredCustomAction action;
        action.SetId("after");
        action.SetFileName("/opt/tool/after.sh");
        run.session->Append(action);
        EXPECT_FALSE(IsPresent(run.session->GetPath())) << "written only when the run ends";
    }
    // Opening with the same id and folder reads back what the run wrote. The file name is the id
    // followed by ",v=1.0.json", so a different id would lead to a different, empty session.
    const StowkeeperCommon::Session reopened(id, sessions);
    EXPECT_EQ(QFileInfo(reopened.GetPath()).fileName(), "zolva.sessionmanifest.7,v=1.0.json");
    ASSERT_EQ(reopened.GetDeferredCustomActions().size(), 1);
    EXPECT_EQ(reopened.GetDeferredCustomActions().first().GetFileName(), "/opt/tool/after.sh");
}

} // namespace
