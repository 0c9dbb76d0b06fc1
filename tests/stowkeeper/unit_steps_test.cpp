/*
 * Runs the install, repair and remove steps against real packages built on disk and checks the
 * files, the log and the exceptions they leave. Most tests describe a package with Package or
 * ExePackage and hand it to Prepare, which fills the shared data manager; the steps then get
 * nothing but a pointer to that manager. Two tests skip Prepare and set only a manifest type, to
 * reach the paths where a step ends up with no unit. Log checks take a mark first and look only at
 * lines written after it, so the mark must come before the call under test.
 */
#include "stowkeeper/sequence/unit_steps.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "datamodel/enum_texts.h"
#include "datamodel/package/unified_package_manifest.h"
#include "metavariables/meta_variables_manager.h"
#include "stowkeeper/data_manager.h"
#include "stowkeeper/installunits/file_list_naming.h"
#include "tests/stowkeeper/unit_test_support.h"
#include "tests/support/environment_override.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <memory>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Stowkeeper::DataManager;
using Stowkeeper::RealAction;
using Stowkeeper::Sequence::UnitInstallStep;
using Stowkeeper::Sequence::UnitRemoveStep;
using Stowkeeper::Sequence::UnitRepairStep;

namespace {

const QList<TestFile> archiveFiles{{"bin/tool", "#!/bin/sh\n", true}, {"share/readme.txt", "read me", false}};

// The id, version and language are fixed here because CacheFolder spells out the folder name they
// lead to; change them together.
TestUnifiedPackage Package(const QString& type, const QList<TestPayload>& payloads)
{
    TestUnifiedPackage package;
    package.id = "zolva.unit";
    package.version = "1.0";
    package.language = "en-us";
    package.type = type;
    package.payloads = payloads;
    return package;
}

// The install, remove and repair program: records its first argument in
// <second argument>/calls.txt; the install exits with 5.
TestUnifiedPackage ExePackage(const QStringList& installArguments = {"--install", "[InstallDir]"})
{
    // Exit code 5 is listed both as success and as reboot required, so an installation that did
    // its work still ends in the reboot report. For --remove and --repair the test in the script
    // is false and it goes on to exit 0.
    TestUnifiedPackage package = Package(
        "exe", {TestPayload::Script("setup.sh", "mkdir -p \"$2\"\necho \"$1\" >> \"$2/calls.txt\"\n"
                                                "[ \"$1\" = --install ] && exit 5\nexit 0\n")});
    package.installParameters = TestCommand{"[Payload]/setup.sh", installArguments};
    package.removeParameters = TestCommand{"[Payload]/setup.sh", {"--remove", "[InstallDir]"}};
    package.repairParameters = TestCommand{"[Payload]/setup.sh", {"--repair", "[InstallDir]"}};
    package.successExitCodes = {0, 5};
    package.rebootRequiredExitCodes = {5};
    return package;
}

// A run's data manager for the one unified package of a test package: the
// back end's manifest and default instance in the package's HOME, the
// package manifest, its component record and an installation folder.
class UnitStepsTest : public LogLinesTest {
protected:
    static void SetUpTestSuite() { TrustTestRoot(); }

    // The order matters: the package must exist before HOME can point into it, and HOME must be
    // set before the instance is initialized. The action is set to Install because a rollback
    // under another action leaves the installed files alone.
    void Prepare(const TestUnifiedPackage& unified)
    {
        TestPackageDescription description;
        description.packages = {unified};
        package = std::make_unique<TestPackage>(description);
        home = std::make_unique<EnvironmentOverride>("HOME", package->Home().toUtf8().constData());
        data.LoadStowkeeperManifest(package->StowkeeperManifestPath());
        data.InitStowkeeperInstance(QString());
        data.LoadUnifiedPackageManifest(package->ManifestPath(unified.id));
        data.componentData.SetId(unified.id);
        data.componentData.Set("version", unified.version);
        data.componentData.Set("language", unified.language);
        data.componentData.Set("type", unified.type);
        // The folder lies in a tree of its own, apart from the package and its HOME, so a snapshot
        // of that tree shows just what a step installed or left behind.
        installDir = QDir(target.Path()).filePath("installed");
        data.SetInstallDir("zolva.dir", installDir);
        data.realAction = RealAction::Install;
    }


    // What the steps themselves logged at a level since the mark, without the
    // variable managers' own lines.
    QStringList StepLines(qsizetype mark, const QString& level) const
    {
        QStringList lines = LevelSince(mark, level);
        lines.removeIf([](const QString& line) { return line.startsWith("<MetaVariablesManager>"); });
        return lines;
    }

    QString CacheFolder() const
    {
        // Written out by hand as id, v= and l= parts, so the tests compare the steps' folder with
        // a fixed name and not with the result of the same code.
        return QDir(data.GetUnifiedPackagesCachePath()).filePath("zolva.unit,v=1.0,l=en-us");
    }

    // Members are destroyed in reverse order: the data manager goes first, and the HOME override
    // goes before the package whose folder it names.
    std::unique_ptr<TestPackage> package;
    std::unique_ptr<EnvironmentOverride> home;
    TempTree target;
    QString installDir;
    DataManager data;
};

TEST_F(UnitStepsTest, ArchiveInstallUsesTheFirstArchivePayloadAndItsRollbackRemovesWhatItExtracted)
{
    // The type is zip, yet the first payload with an archive suffix is a tgz in upper case. It
    // must be chosen, which shows that the order of the payloads decides, not the exact type, and
    // that the case of the suffix does not matter.
    Prepare(Package("zip", {TestPayload::Plain("readme.txt", "not an archive"), TestPayload::Tgz("data.TGZ", archiveFiles),
                            TestPayload::Zip("more.zip", {{"more/other.txt", "other", false}})}));
    const TreeSnapshot before = SnapshotTree(target.Path());

    UnitInstallStep step(&data);
    EXPECT_EQ(step.GetName(), "InstallInstallUnit");
    EXPECT_TRUE(step.IsRollbackOnFailure());
    EXPECT_FALSE(step.IsFailOnIgnoredRollback());
    step.Execute();

    EXPECT_EQ(ReadFile(installDir + "/share/readme.txt"), "read me");
    EXPECT_TRUE(QFileInfo(installDir + "/bin/tool").isExecutable());
    // Had more.zip been extracted as well, its entry more/other.txt would have created this
    // folder.
    EXPECT_FALSE(IsPresent(installDir + "/more")) << "only the first archive payload is used";
    EXPECT_EQ(data.packageVariables->GetValue(Core::unifiedPackagesCacheVariableName).toString(), CacheFolder());
    EXPECT_TRUE(IsPresent(InstallUnits::FileListCacheFor(CacheFolder(), installDir)));

    // The action is read when Rollback runs, not when the step was executed. The skipped rollback
    // must also leave the step able to undo the installation once the action is Install again.
    data.realAction = RealAction::Repair;
    step.Rollback();
    EXPECT_TRUE(IsPresent(installDir + "/share/readme.txt")) << "only an installation is rolled back";
    data.realAction = RealAction::Install;
    step.Rollback();
    EXPECT_EQ(SnapshotTree(target.Path()), before);
}

TEST_F(UnitStepsTest, CupPackageIsInstalledRepairedAndRemovedByTheThreeSteps)
{
    // The mapping replaces the leading root folder: root/doc/a.txt is installed as doc/a.txt below
    // the installation folder.
    Prepare(Package("cup", {TestPayload::Plain("notes.txt", "n"),
                            TestPayload::Cup("content.cup", {{"root/bin/tool", "one", true}, {"root/doc/a.txt", "a", false}},
                                             {{"root", "[InstallDir]"}})}));
    // The step is a temporary and is gone after this line, so the repair and remove steps can rely
    // only on the data manager and on what is stored on disk.
    UnitInstallStep(&data).Execute();
    EXPECT_EQ(ReadFile(installDir + "/doc/a.txt"), "a");

    // One file is deleted so that the repair has something to restore; it is back before the
    // removal, which makes the later check for its absence meaningful.
    QFile::remove(installDir + "/doc/a.txt");
    UnitRepairStep repair(&data);
    EXPECT_EQ(repair.GetName(), "RepairInstallUnit");
    repair.Execute();
    EXPECT_EQ(ReadFile(installDir + "/doc/a.txt"), "a");

    UnitRemoveStep remove(&data);
    EXPECT_EQ(remove.GetName(), "UninstallInstallUnit");
    remove.Execute();
    EXPECT_FALSE(IsPresent(installDir + "/doc/a.txt"));
    EXPECT_FALSE(IsPresent(installDir + "/bin/tool"));

    const qsizetype mark = Mark();
    remove.Rollback();
    repair.Rollback();
    EXPECT_EQ(LevelSince(mark, "MESSAGE"), (QStringList{"No specific rollback functionality for UninstallInstallUnit",
                                                        "No specific rollback functionality for RepairInstallUnit"}));
}

// The message is expected twice: as the reason of the exception, and as the one ERROR line when
// errors are ignored.
struct MissingPayloadCase {
    const char* name;
    QString type;
    QList<TestPayload> payloads;
    QString message;
};

// GoogleTest finds this function by the type's namespace and prints the case's name instead of the
// bytes of the object.
void PrintTo(const MissingPayloadCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture already derives from a GoogleTest class, so just the parameter interface is added.
class MissingPayloadTest : public UnitStepsTest, public ::testing::WithParamInterface<MissingPayloadCase> {};

TEST_P(MissingPayloadTest, FailsOrUnderIgnoreErrorsLogsAndLeavesNoUnit)
{
    const MissingPayloadCase& c = GetParam();
    Prepare(Package(c.type, c.payloads));
    UnitInstallStep failing(&data);
    EXPECT_EQ(ReasonOf([&] { failing.Execute(); }), c.message);
    EXPECT_FALSE(IsPresent(installDir));

    data.SetIgnoreInstallationErrors(true);
    UnitInstallStep ignored(&data);
    const qsizetype mark = Mark();
    ignored.Execute();
    ignored.Rollback();
    EXPECT_EQ(LevelSince(mark, "ERROR"), QStringList{c.message});
    EXPECT_EQ(StepLines(mark, "MESSAGE"), QStringList{"Install unit is not initialized, no rollback required."});
}

// The suffix of pkg.tar.gz is gz, which is neither zip nor tgz, so the file is passed over
// although its content is a tgz. In the second case a valid zip does not stand in for the cup
// file. The name also becomes part of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingPayloadTest,
    ::testing::Values(
        MissingPayloadCase{"DoubleSuffixIsNoArchive", "tgz", {TestPayload::Tgz("pkg.tar.gz", archiveFiles)},
                           "Failed to initialize archive install unit (types 'zip', 'tgz')."},
        MissingPayloadCase{"CupWithoutCupPayload", "cup", {TestPayload::Zip("content.zip", archiveFiles)},
                           "Failed to find file with 'cup' extension in Payload."}),
    [](const ::testing::TestParamInfo<MissingPayloadCase>& info) { return std::string(info.param.name); });

TEST_F(UnitStepsTest, TypesWithoutUnitDoNothingAndLogNothing)
{
    for (const char* type : {"msi", "rpm", "component"}) {
        // A new data manager for each type keeps one pass from influencing the next.
        DataManager run;
        auto manifest = std::make_shared<DataModel::UnifiedPackageManifest>();
        manifest->SetType(DataModel::ManifestTypeMapper::FromString(type));
        run.unifiedPackageManifest = manifest;
        // With the variable set, the steps cannot stop at the unresolved [Payload] failure, so the
        // type alone decides the outcome.
        run.packageVariables->SetVariable(Core::payloadVariableName, "/nowhere");
        run.realAction = RealAction::Install;
        UnitInstallStep step(&run);
        const qsizetype mark = Mark();
        step.Execute();
        QStringList lines = LinesSince(mark);
        // The tag is searched for anywhere in the line here, while StepLines expects it at the
        // start.
        lines.removeIf([](const QString& line) { return line.contains(" <MetaVariablesManager> "); });
        EXPECT_TRUE(lines.isEmpty()) << type << ": " << lines.join('\n').toStdString();
        step.Rollback();
        // The mark is still the one from before Execute, which logged nothing, so this single line
        // comes from the rollback.
        EXPECT_EQ(StepLines(mark, "MESSAGE"), QStringList{"Install unit is not initialized, no rollback required."})
            << type;
    }
}

TEST_F(UnitStepsTest, UnresolvablePayloadFolderFailsOrIsLoggedOnce)
{
    // The data manager has a manifest type but no payload variable, since Prepare is not called.
    auto manifest = std::make_shared<DataModel::UnifiedPackageManifest>();
    manifest->SetType(DataModel::ManifestType::zip);
    data.unifiedPackageManifest = manifest;
    EXPECT_EQ(ReasonOf([&] { UnitRemoveStep(&data).Execute(); }), "Failed to resolve [Payload] variable.");

    data.SetIgnoreInstallationErrors(true);
    const qsizetype mark = Mark();
    UnitInstallStep step(&data);
    step.Execute();
    EXPECT_EQ(LevelSince(mark, "ERROR"), QStringList{"Failed to resolve [Payload] variable."});
    step.Rollback();
    // Other MESSAGE lines are allowed here, so the check asks only that this one is among them.
    EXPECT_TRUE(LevelSince(mark, "MESSAGE").contains("Install unit is not initialized, no rollback required."));
}

TEST_F(UnitStepsTest, ExecutableRebootResultPassesOnOrIsIgnoredAndTheRollbackRunsTheRemoveProgram)
{
    Prepare(ExePackage());
    UnitInstallStep step(&data);
    try {
        step.Execute();
        FAIL() << "the reboot-required exit code was not reported";
    } catch (const Core::RebootRequiredException&) {
    }
    EXPECT_EQ(ReadFile(installDir + "/calls.txt"), "--install\n");

    // The first step left one --install line in calls.txt; the file is not cleared, so later
    // checks count on from there.
    data.SetIgnoreInstallationErrors(true);
    UnitInstallStep ignored(&data);
    const qsizetype mark = Mark();
    ignored.Execute();
    const QStringList errors = LevelSince(mark, "ERROR");
    ASSERT_EQ(errors.size(), 1) << LinesSince(mark).join('\n').toStdString();
    EXPECT_TRUE(errors.first().startsWith("Fail to install unit, ignore exception ")) << errors.first().toStdString();
    // The prefix alone would pass the check above; the greater length proves that a reason follows
    // it.
    EXPECT_GT(errors.first().size(), QString("Fail to install unit, ignore exception ").size()) << "with the reason";

    // The ignored reboot result does not drop the unit, so the rollback still runs the remove
    // program, adding --remove after the two --install lines.
    ignored.Rollback();
    EXPECT_EQ(ReadFile(installDir + "/calls.txt"), "--install\n--install\n--remove\n");
}

TEST_F(UnitStepsTest, UnresolvableProgramArgumentsAreNamedByTheStepsParameterList)
{
    // Each program gets one argument that resolves as it stands and one that cannot be resolved.
    TestUnifiedPackage unresolvable = ExePackage({"--install", "[NoSuchVariable]"});
    unresolvable.removeParameters->parameters = QStringList{"--remove", "[NoSuchVariable]"};
    unresolvable.repairParameters->parameters = QStringList{"--repair", "[NoSuchVariable]"};
    Prepare(unresolvable);
    // The message names the parameter list of the step and then gives the arguments unresolved,
    // joined by a space, so the three steps can be told apart in a log.
    EXPECT_EQ(ReasonOf([&] { UnitInstallStep(&data).Execute(); }),
              "Failed to resolve installParameters: --install [NoSuchVariable]");
    EXPECT_FALSE(IsPresent(installDir + "/calls.txt"));

    EXPECT_EQ(ReasonOf([&] { UnitRemoveStep(&data).Execute(); }),
              "Failed to resolve removeParameters: --remove [NoSuchVariable]");
    EXPECT_EQ(ReasonOf([&] { UnitRepairStep(&data).Execute(); }),
              "Failed to resolve repairParameters: --repair [NoSuchVariable]");
}

} // namespace
