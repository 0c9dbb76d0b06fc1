// The silent run against a scripted facade: the order of its requests, what
// it writes for the user and its exit code for every way a run ends.
#include "core/core_constants.h"
#include "core/version.h"
#include "installclient/package/product_ui_model.h"
#include "installclient/proxy.h"
#include "core/utils/single_instance.h"
#include "installer/install_executor_silent.h"
#include "tests/installer/scripted_installer.h"
#include "tests/support/log_test_support.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace ZolvaInstaller::Testing {
namespace silent_executor_test {
namespace {

using InstallClient::InstallExecutor;
using InstallClient::InstallExecutorSilent;
using Parser = InstallExecutor::Parser;
using Status = InstallClient::ExecutionStatus;
using Script = std::function<void(ScriptedInstaller&)>;

class SilentRun : public ScriptedFacadeTest<ScriptedInstaller> {
protected:
    // Runs the silent executor on "--silent" and the arguments; the facade's
    // calls are kept in `calls`.
    int Run(const QStringList& arguments, int statisticsWaitMs = 7000)
    {
        auto parser = std::make_unique<Parser>();
        EXPECT_TRUE(parser->Parse(QStringList{"installer", "--silent"} + arguments));
        QString error;
        EXPECT_TRUE(parser->Validate(error)) << error.toStdString();
        InstallExecutorSilent executor(std::move(parser), 0, nullptr);
        executor.SetStatisticsWait(statisticsWaitMs);
        executor.Initialize();
        const int code = executor.Run();
        calls = current->calls;
        return code;
    }

    bool Printed(const QString& text) const { return Logged().contains(text); }
    QStringList CallsOf(const QString& name) const { return CallsNamed(calls, name); }

    QStringList calls;
};

const QStringList installArguments{"--eula", "accept", "--package-path", "/packages/suite", "--product-id", "P"};

TEST_F(SilentRun, AnInstallationRunsTheWholeChainAndEndsWithZero)
{
    EXPECT_EQ(Run(installArguments + QStringList{"--install-dir", "/opt/x"}), 0);
    EXPECT_EQ(calls,
              QStringList({"LoadConfigurationManifests per-user", "LoadPackage /packages/suite", "LoadInstallerCache",
                           "SetActiveProduct P   1", "LoadProductUnifiedPackages", "SetInstallationLocation /opt/x",
                           "CheckPrerequisitesAfterComponentSelection", "CheckPrerequisitesBeforeInstall",
                           "StartInstallation", "emit installationCompleted 1"}));
    EXPECT_TRUE(Printed("[SilentMessageStartInstallation]"));
    EXPECT_TRUE(Printed("[SilentMessageInstalledLocation|Path[/opt/zolva/suite]]"));
    EXPECT_TRUE(Printed("[SilentMessageInstallationSuccessfullyCompleted]"));
}

// Each action tells its own start and its own successful end, and no
// other's.
TEST_F(SilentRun, EachActionSaysItsOwnStartAndEnd)
{
    const QStringList starts{"[SilentMessageStartInstallation]", "[SilentMessageStartModification]",
                             "[SilentMessageStartRepair]", "[SilentMessageStartRemoval]",
                             "[SilentMessageStartDownload]"};
    const QStringList ends{"[SilentMessageInstallationSuccessfullyCompleted]",
                           "[SilentMessageModificationSuccessfullyCompleted]",
                           "[SilentMessageRepairSuccessfullyCompleted]",
                           "[SilentMessageUninstallationSuccessfullyCompleted]",
                           "[SilentMessageDownloadSuccessfullyCompleted]"};
    const struct {
        QStringList arguments;
        qsizetype texts; // the index of the start and end texts
    } cases[] = {
        {installArguments, 0},
        {{"--action", "modify", "--product-id", "P"}, 1},
        {{"--action", "repair", "--product-id", "P"}, 2},
        {{"--action", "remove", "--product-id", "P"}, 3},
        {{"--action", "downloadonly", "--package-path", "/packages/suite", "--product-id", "P"}, 4},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.arguments.join(' ').toStdString());
        const qsizetype mark = Logged().size();
        script = [](ScriptedInstaller& facade) {
            facade.AddInstalledProduct({"P", Core::Version("1.0"), ""}, "Suite");
        };
        ASSERT_EQ(Run(one.arguments), 0) << Logged().mid(mark).join('\n').toStdString();
        const QStringList printed = Logged().mid(mark);
        for (qsizetype i = 0; i < starts.size(); ++i) {
            EXPECT_EQ(printed.contains(starts.at(i)), i == one.texts) << starts.at(i).toStdString();
            EXPECT_EQ(printed.contains(ends.at(i)), i == one.texts) << ends.at(i).toStdString();
        }
    }
}

TEST_F(SilentRun, TheLicenceIsAcceptedBeforeAnythingIsLoadedForAnInstallationOnly)
{
    for (const QStringList& eula : {QStringList(), QStringList{"--eula", "decline"}}) {
        EXPECT_EQ(Run(QStringList{"--package-path", "/p", "--product-id", "P"} + eula), 3);
        EXPECT_TRUE(CallsOf("LoadPackage").isEmpty());
        EXPECT_TRUE(CallsOf("SetActiveProduct").isEmpty());
    }
    EXPECT_TRUE(Printed("[SilentErrorDescriptionEULANotAccepted]"));

    script = [](ScriptedInstaller& facade) { facade.AddInstalledProduct({"P", Core::Version("1.0"), ""}, "Suite"); };
    EXPECT_EQ(Run({"--action", "remove", "--product-id", "P"}), 0);
    EXPECT_EQ(CallsOf("SetActiveProduct"), QStringList{"SetActiveProduct P " + Core::Version("1.0").ToString() + "  4"})
        << "the one installed version is taken";
    EXPECT_TRUE(Printed("[SilentMessageUninstallationSuccessfullyCompleted]"));
}

// What every executor applies when it is initialised: the instance, the
// proxy (without its scheme, credentials only when given), the address
// replacements in their order and the switch to ignore errors.
TEST_F(SilentRun, TheSharedOptionsAreAppliedOnInitialisation)
{
    const struct {
        QStringList arguments;
        QString instance;
        QString instanceLine;
        QString host;
        quint16 port;
        // The proxy address handed on to the back end.
        QString childProxy;
        QStringList calls;
    } cases[] = {
        {{}, "", "'default' location instance", "", 0, "", {}},
        {{"--instance", "second", "--proxy", "http://alice:s3cret@127.0.0.1:3128", "--ignore-errors"},
         "second",
         "'second' location instance",
         "127.0.0.1",
         3128,
         "http://alice:s3cret@127.0.0.1:3128",
         {"SetIgnoreErrors"}},
        {{"--proxy", "proxy.example:8080", "--download-url-replacement", "http://a/*http://b/*http://c/*http://d/"},
         "",
         "'default' location instance",
         "proxy.example",
         8080,
         "http://proxy.example:8080",
         {"SetReplaceUrl", "SetReplaceUrl"}},
    };
    for (const auto& one : cases) {
        InstallClient::Proxy proxy(nullptr);
        script = [&proxy](ScriptedInstaller& facade) { facade.answers.proxy = &proxy; };
        auto parser = std::make_unique<Parser>();
        ASSERT_TRUE(parser->Parse(QStringList{"installer", "--silent"} + one.arguments));
        QString error;
        ASSERT_TRUE(parser->Validate(error)) << error.toStdString();
        InstallExecutorSilent executor(std::move(parser), 0, nullptr);
        executor.Initialize();

        EXPECT_EQ(current->instance, std::optional<QString>(one.instance));
        EXPECT_TRUE(Logged().contains("Installer object has been created with the " + one.instanceLine));
        EXPECT_EQ(proxy.GetHost(), one.host);
        EXPECT_EQ(proxy.GetPort(), one.port);
        EXPECT_EQ(proxy.GetEnvironment().value("http_proxy"), one.childProxy);
        EXPECT_EQ(current->CallNames().filter("Set"), one.calls) << one.arguments.join(' ').toStdString();
        if (one.calls.contains("SetReplaceUrl")) {
            const QList<FakeCall> recorded = current->Calls();
            QStringList pairs;
            for (const FakeCall& call : recorded) {
                if (call.name == "SetReplaceUrl") {
                    pairs << call.arguments.at(0).toString() + " " + call.arguments.at(1).toString();
                }
            }
            EXPECT_EQ(pairs, QStringList({"http://a/ http://b/", "http://c/ http://d/"}));
        }
    }
    EXPECT_TRUE(Logged().contains("Installation client version: " + InstallClient::GetInstallerClientVersion().ToString()));
}

// The options read before anything is loaded: the action, the consent and
// the download cache, which is changed only when it differs after cleaning.
TEST_F(SilentRun, TheOptionsBeforeLoadingReachTheFacade)
{
    const struct {
        QStringList arguments;
        std::function<void(ScriptedInstaller&)> script;
        // The calls before the package is loaded, after the configuration.
        QStringList calls;
        QString printed;
    } cases[] = {
        {{"--zolva-sw-improvement-program-consent", "accept"}, {}, {"SetYopaConsentStatus 1"}, ""},
        {{"--zolva-sw-improvement-program-consent", "no"}, {}, {"SetYopaConsentStatus 2"}, ""},
        {{"--download-cache", "/var/cache/zolva//downloads/"}, {}, {}, ""},
        {{"--download-cache", "/srv/downloads"},
         {},
         {"SetDownloadCacheLocation /srv/downloads"},
         "[SilentMessageDownloadCacheLocationChanged|Path[/srv/downloads]]"},
        {{"--download-cache", "/srv/downloads"},
         [](ScriptedInstaller& facade) { facade.downloadCacheLocked = true; },
         {"SetDownloadCacheLocation /srv/downloads"},
         "[SilentMessageDownloadCacheLocationIsLocked|Path[/srv/downloads]|LockedPath[/var/cache/zolva/downloads]]"},
    };
    for (const auto& one : cases) {
        script = [&one](ScriptedInstaller& facade) {
            if (one.script) {
                one.script(facade);
            }
        };
        EXPECT_EQ(Run(installArguments + QStringList{"--action", "install"} + one.arguments), 0)
            << one.arguments.join(' ').toStdString();
        const qsizetype loaded = calls.indexOf("LoadPackage /packages/suite");
        ASSERT_GE(loaded, 0);
        QStringList before = calls.mid(0, loaded);
        before.removeAll("LoadConfigurationManifests per-user");
        EXPECT_EQ(before, one.calls) << one.arguments.join(' ').toStdString();
        if (!one.printed.isEmpty()) {
            EXPECT_TRUE(Printed(one.printed)) << one.arguments.join(' ').toStdString();
        }
    }
    EXPECT_FALSE(Logged().contains("<Installer> Install mode is not set or incorrect. Set mode to 'install'"));

    EXPECT_EQ(Run({"--eula", "accept", "--product-id", "P"}), 0);
    EXPECT_TRUE(Logged().contains("<Installer> Install mode is not set or incorrect. Set mode to 'install'"));
    EXPECT_EQ(CallsOf("SetActiveProduct"), QStringList{"SetActiveProduct P   1"}) << "without an action it installs";
}

struct FailureCase {
    const char* name;
    QStringList arguments;
    Script script;
    int code;
    QString printed;
    // A request that must not have been made.
    QString notCalled;
};

class SilentFailure : public SilentRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SilentFailure, EndsWithItsCodeAndGoesNoFurther)
{
    script = GetParam().script;
    EXPECT_EQ(Run(GetParam().arguments, 100), GetParam().code);
    EXPECT_TRUE(Printed(GetParam().printed)) << Logged().join('\n').toStdString();
    EXPECT_TRUE(CallsOf(GetParam().notCalled).isEmpty()) << calls.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SilentFailure,
    ::testing::Values(
        FailureCase{"PackageNotLoaded", installArguments, [](ScriptedInstaller& f) { f.packageLoads = false; }, 1,
                    "[SilentMessageFailLoadPackage|Path[/packages/suite]]", "LoadInstallerCache"},
        FailureCase{"GraphNotLoaded", installArguments, [](ScriptedInstaller& f) { f.graphLoads = false; }, 1,
                    "[SilentMessageFailLoadPackages]", "CheckPrerequisitesAfterComponentSelection"},
        FailureCase{"UnknownComponent", installArguments + QStringList{"--components", "a:zz"},
                    [](ScriptedInstaller&) {}, 3, "[SilentMessageFailSelectComponentsList|Reason[zz]]",
                    "CheckPrerequisitesAfterComponentSelection"},
        FailureCase{
            "CriticalPrerequisiteOfTheProduct", installArguments,
            [](ScriptedInstaller& f) {
                f.criticalForProduct = {{{"disk", DataModel::PreRequisiteType::critical}, "No space", "Free 2 GB"}};
            },
            1, "Free 2 GB", "StartInstallation"},
        FailureCase{"CriticalPrerequisiteBeforeInstall", installArguments,
                    [](ScriptedInstaller& f) {
                        f.critical = {{{"running", DataModel::PreRequisiteType::critical}, "Close it", ""}};
                    },
                    1, "[SilentMessageFailPrerequisites]", "StartInstallation"},
        FailureCase{
            "InstallationDirectoryRefused", installArguments + QStringList{"--install-dir", "/opt/x"},
            [](ScriptedInstaller& f) { f.locationAnswer = InstallClient::SetLocationStatus::FailedNoDirectory; }, 1,
            "[SilentMessageFailSetInstallationDirectoryNoDirectory|Path[/opt/x]]",
            "CheckPrerequisitesAfterComponentSelection"},
        FailureCase{"InstallationFailed", installArguments,
                    [](ScriptedInstaller& f) { f.installationStatus = Status::Fail; }, 1,
                    "[SilentMessageCompletedWithCode|Reason[1]]", "SetInstallationLocation"},
        FailureCase{"AlreadyInstalled", installArguments, [](ScriptedInstaller& f) { f.activeProductAnswer = 1; }, 1,
                    "[SilentErrorDescriptionActiveProductAlreadyInstalled|ProductId[P]]",
                    "LoadProductUnifiedPackages"},
        // A product the installer knows is named by its title and version.
        FailureCase{"AlreadyInstalledByName", installArguments + QStringList{"--product-ver", "1.0"},
                    [](ScriptedInstaller& f) {
                        f.activeProductAnswer = 1;
                        f.answers.productsBaseInfo = {{{"Q", Core::Version("1.0"), ""}, "Other", true},
                                                      {{"P", Core::Version("2.0"), ""}, "Suite", true},
                                                      {{"P", Core::Version("1.0"), "en-us"}, "Suite", true}};
                    },
                    1, "[SilentErrorDescriptionActiveProductAlreadyInstalled|ProductId[Suite 1.0]]",
                    "LoadProductUnifiedPackages"},
        FailureCase{"NotInstalledByName", QStringList{"--action", "repair", "--product-id", "P", "--product-ver", "2.0"},
                    [](ScriptedInstaller& f) {
                        f.activeProductAnswer = 2;
                        f.answers.productsBaseInfo = {{{"P", Core::Version("2.0"), ""}, "Suite", false}};
                    },
                    1, "[SilentErrorDescriptionActiveProductIsNotInstalledRepair|ProductId[Suite 2.0]]",
                    "LoadProductUnifiedPackages"},
        FailureCase{"NotFound",
                    QStringList{"--action", "remove", "--product-id", "P", "--product-ver", "3.0", "--product-lang",
                                "de-de", "--package-path", "/packages/suite"},
                    [](ScriptedInstaller& f) {
                        f.activeProductAnswer = 3;
                        f.answers.productsBaseInfo = {{{"P", Core::Version("2.0"), ""}, "Suite", true}};
                    },
                    1, "[SilentErrorDescriptionActiveProductIsNotFound|ProductId[P 3.0 (de-de)]]",
                    "LoadProductUnifiedPackages"},
        // Without a package only the installed products were looked at: the
        // refusal names the option that gives one.
        FailureCase{"NotFoundWithoutPackage",
                    QStringList{"--eula", "accept", "--product-id", "P", "--product-ver", "3.0"},
                    [](ScriptedInstaller& f) {
                        f.activeProductAnswer = 3;
                        f.answers.productsBaseInfo = {{{"P", Core::Version("2.0"), ""}, "Suite", true}};
                    },
                    1, "[SilentErrorDescriptionActiveProductIsNotFoundWithoutPackage|ProductId[P 3.0]]",
                    "LoadProductUnifiedPackages"},
        FailureCase{"AdminRightsRequired", installArguments,
                    [](ScriptedInstaller& f) { f.configuration = Core::ReturnCode::AdminRightsRequired; }, 4,
                    "[SilentErrorDescriptionAdminRights]", "LoadPackage"},
        FailureCase{"NoProduct", QStringList{"--eula", "accept"}, [](ScriptedInstaller&) {}, 3,
                    "[SilentErrorDescriptionProductIDIsNotSet]", "SetActiveProduct"},
        FailureCase{"AmbiguousVersions", QStringList{"--action", "repair", "--product-id", "P"},
                    [](ScriptedInstaller& f) {
                        f.AddInstalledProduct({"P", Core::Version("1.0"), ""}, "Suite");
                        f.AddInstalledProduct({"P", Core::Version("2.0"), "en-us"}, "Suite");
                        f.AddInstalledProduct({"P", Core::Version("2.0"), ""}, "Suite");
                    },
                    1, "        " + Core::Version("2.0").ToString(), "SetActiveProduct"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every answer to the requested installation folder but Changed ends the run
// with 1 and says why, naming the folder.
TEST_F(SilentRun, ARefusedInstallationFolderIsNamedWithItsReason)
{
    using Location = InstallClient::SetLocationStatus;
    const struct {
        Location answer;
        QString lockingProduct;
        QString printed;
    } cases[] = {
        {Location::Skipped, "", "[SilentMessageFailSetInstallationDirectoryInternalError|Path[/opt/x]]"},
        {Location::FailedInternalError, "", "[SilentMessageFailSetInstallationDirectoryInternalError|Path[/opt/x]]"},
        {Location::FailedDirectoryLocked, "",
         "[SilentMessageFailSetInstallationDirectoryLockedGeneral|Path[/opt/x]|LockedPath[/opt/zolva/suite]]"},
        {Location::FailedDirectoryLocked, "Zolva Suite 2023",
         "[SilentMessageFailSetInstallationDirectoryLockedByProduct|Path[/opt/x]|LockedPath[/opt/zolva/suite]|Product["
         "Zolva Suite 2023]]"},
        {Location::FailedInsufficientPermissions, "",
         "[SilentMessageFailSetInstallationDirectoryInsufficientPermissions|Path[/opt/x]]"},
        {Location::NotAllowedSymbolsInPath, "",
         "[SilentMessageFailSetInstallationDirectoryNotAllowedSymbolsInPath|Path[/opt/x]|RestrictedSymbolsMessage[no "
         "'*' please]]"},
        {Location::FailedDirectoryOccupied, "",
         "[SilentMessageFailSetInstallationDirectoryOccupiedByInstance|Path[/opt/x]]"},
    };
    for (const auto& one : cases) {
        script = [&one](ScriptedInstaller& facade) {
            facade.locationAnswer = one.answer;
            facade.lockingProduct = one.lockingProduct;
        };
        EXPECT_EQ(Run(installArguments + QStringList{"--install-dir", "/opt/x"}, 100), 1) << one.printed.toStdString();
        EXPECT_TRUE(Printed(one.printed)) << Logged().join('\n').toStdString();
        EXPECT_TRUE(CallsOf("CheckPrerequisitesAfterComponentSelection").isEmpty()) << one.printed.toStdString();
    }
}

// An update run checks for an update of the active product, downloads it
// and starts it; the licence of the update is accepted for it when the
// command line did not say so.
TEST_F(SilentRun, AnUpdateIsStartedOnlyWhenOneIsFoundAndDownloaded)
{
    const InstallClient::Index product{"P", Core::Version("1.0"), ""};
    const QStringList update{"--action", "update", "--product-id", "P", "--product-ver", "1.0"};
    const struct {
        const char* name;
        QStringList arguments;
        std::function<void(ScriptedInstaller&)> script;
        int code;
        QStringList printed;
        // The calls after the update check, in order.
        QStringList after;
    } cases[] = {
        {"NoUpdate", update, [](ScriptedInstaller&) {}, 2, {"[SilentMessageNoUpdatesFound]", "[SilentMessageLogFolder|Path["}, {}},
        {"OnlyAnotherProductHasOne", update,
         [](ScriptedInstaller& facade) { facade.updates.insert({"Q", Core::Version("1.0"), ""}, {}); }, 2,
         {"[SilentMessageNoUpdatesFound]"}, {}},
        {"CheckFailed", update, [](ScriptedInstaller& facade) { facade.updateCheckStatus = Status::Fail; }, 1,
         {"[SilentMessageCheckUpdateFailed]", "[SilentMessageCompletedWithCode|Reason[1]]"}, {}},
        {"Found", update, [&product](ScriptedInstaller& facade) { facade.updates.insert(product, {}); }, 0,
         {"[SilentMessageCheckUpdateStarted]", "[SilentMessageDownloadUpdate]",
          "[SilentMessageInstallUpdateSuccessfullyStarted]"},
         {"StartProductUpdateDownload P", "emit installationCompleted 1",
          "InstallProductUpdate --silent --eula accept async"}},
        {"FoundWithTheLicenceGiven", update + QStringList{"--eula", "accept"},
         [&product](ScriptedInstaller& facade) { facade.updates.insert(product, {}); }, 0,
         {"[SilentMessageInstallUpdateSuccessfullyStarted]"},
         {"StartProductUpdateDownload P", "emit installationCompleted 1",
          "InstallProductUpdate --silent --eula accept async"}},
        {"DownloadFailed", update,
         [&product](ScriptedInstaller& facade) {
             facade.updates.insert(product, {});
             facade.installationStatus = Status::Fail;
         },
         1, {"[SilentMessageCompletedWithCode|Reason[1]]"},
         {"StartProductUpdateDownload P", "emit installationCompleted 3"}},
        {"LaunchFailed", update,
         [&product](ScriptedInstaller& facade) {
             facade.updates.insert(product, {});
             facade.updateLaunch = Status::Fail;
         },
         1, {"[SilentMessageCompletedWithCode|Reason[1]]"},
         {"StartProductUpdateDownload P", "emit installationCompleted 1",
          "InstallProductUpdate --silent --eula accept async"}},
    };
    for (const auto& one : cases) {
        script = [&one, &product](ScriptedInstaller& facade) {
            facade.SetActiveProduct(product, "Suite");
            one.script(facade);
        };
        EXPECT_EQ(Run(one.arguments, 100), one.code) << one.name;
        for (const QString& text : one.printed) {
            EXPECT_TRUE(Logged().filter(text).size() > 0) << one.name << ": " << text.toStdString();
        }
        const qsizetype checked = calls.indexOf("StartProductUpdateCheck");
        ASSERT_GE(checked, 0) << one.name;
        EXPECT_EQ(calls.mid(checked + 1), one.after) << one.name;
        EXPECT_TRUE(CallsOf("CheckPrerequisitesAfterComponentSelection").isEmpty()) << one.name;
    }
}

// Prerequisite results are printed once per title and description, title
// before description; warnings let the run go on, a critical result ends it
// with 1, a usage event of a cancel and the error summary.
TEST_F(SilentRun, PrerequisiteResultsArePrintedOnceAndOnlyCriticalOnesStopTheRun)
{
    using Type = DataModel::PreRequisiteType;
    const QList<ScriptedInstaller::Result> warnings{{{"space", Type::warning}, "Little space", "Free 1 GB"},
                                                    {{"space2", Type::warning}, "Little space", "Free 1 GB"},
                                                    {{"net", Type::warning}, "", "Slow network"}};
    script = [&warnings](ScriptedInstaller& facade) { facade.warnings = warnings; };
    EXPECT_EQ(Run(installArguments), 0);
    for (const QString& line : QStringList{"Little space", "Free 1 GB", "Slow network"}) {
        // Both checks of the run print the warnings of the latest check.
        EXPECT_EQ(Logged().count(line), 2) << line.toStdString();
    }
    EXPECT_LT(Logged().indexOf("Little space"), Logged().indexOf("Free 1 GB"));
    EXPECT_EQ(CallsOf("StartInstallation").size(), 1);
    EXPECT_FALSE(Printed("[SilentMessageFailPrerequisites]"));

    script = [&warnings](ScriptedInstaller& facade) {
        facade.warnings = warnings;
        facade.critical = {{{"running", Type::critical}, "Close Zolva Studio", "It is running"},
                           {{"running2", Type::critical}, "Close Zolva Studio", "It is running"}};
    };
    EXPECT_EQ(Run(installArguments, 100), 1);
    EXPECT_EQ(Logged().count("Close Zolva Studio"), 1);
    EXPECT_EQ(Logged().count("Free 1 GB"), 2) << "warnings are not printed beside critical results";
    EXPECT_TRUE(Printed("[SilentMessageFailPrerequisites]"));
    EXPECT_EQ(CallsOf("SendStatistics"), QStringList{"SendStatistics 5"});
    EXPECT_TRUE(CallsOf("StartInstallation").isEmpty());
    EXPECT_EQ(Logged().filter("[SilentMessageLogFolder|Path[").size(), 1)
        << "the error summary comes instead of the log folder";
}

// A failure while the installation runs: the facade undoes what ran, and
// the run ends only when it reports the end, with 1 whatever that end says.
TEST_F(SilentRun, ADownloadFailureRollsBackBeforeTheRunEnds)
{
    for (const auto installation :
         {ScriptedInstaller::Installation::LosesConnection, ScriptedInstaller::Installation::FailsDownload}) {
        script = [installation](ScriptedInstaller& facade) {
            facade.installation = installation;
            facade.rollbackStatus = Status::Success;
        };
        EXPECT_EQ(Run(installArguments), 1);
        const qsizetype started = calls.indexOf("StartInstallation");
        ASSERT_GE(started, 0);
        EXPECT_EQ(calls.mid(started + 1),
                  QStringList({"SendStatistics 5", "StartRollback", "emit installationCompleted 1"}));
    }
    EXPECT_TRUE(Printed("[SilentMessageConnectionError]"));
    EXPECT_TRUE(Printed("[CLIRetryDownloadConfirmationText]"));
    EXPECT_TRUE(Printed("http://127.0.0.1:1/payload.bin: 404"));
    EXPECT_FALSE(Printed("[SilentMessageInstallationSuccessfullyCompleted]"));
}

TEST_F(SilentRun, TheComponentsOptionSelectsThroughTheFacade)
{
    const struct {
        QString value;
        QStringList selection;
    } cases[] = {
        {"all", {"SelectAllComponents sync"}},
        {"default", {}},
        {"a:b", {"SelectComponentsByList a:b"}},
        {"a:b:", {"SelectComponentsByList a:b"}},
        {"all:c:-b", {"SelectAllComponents sync", "AddComponentsByList c"}},
        {"default:+c", {"AddComponentsByList c"}},
    };
    for (const auto& one : cases) {
        EXPECT_EQ(Run(installArguments + QStringList{"--components", one.value}), 0) << one.value.toStdString();
        QStringList selection =
            CallsOf("SelectAllComponents") + CallsOf("SelectComponentsByList") + CallsOf("AddComponentsByList");
        EXPECT_EQ(selection, one.selection) << one.value.toStdString();
    }
}

TEST_F(SilentRun, IntegrationPropertiesReachTheFacade)
{
    const QString v2017 = Core::Version("2017").ToString();
    const QString v2019 = Core::Version("2019").ToString();
    const QString v2022 = Core::Version("2022").ToString();
    const struct {
        QStringList properties;
        QStringList calls;
    } cases[] = {
        {{"NEED_VS2019_INTEGRATION=1", "NEED_VS2017_INTEGRATION=0", "NEED_VS2022_INTEGRATION=true"},
         {"SetVisualStudioVersionSelected " + v2017 + " 0", "SetVisualStudioVersionSelected " + v2019 + " 1"}},
        {{"NEED_VS2022_BuildTools_INTEGRATION=1", "NEED_VS2019_BuildTools_INTEGRATION=0"},
         {"SetVisualStudioBuildToolsVersionSelected " + v2019 + " 0",
          "SetVisualStudioBuildToolsVersionSelected " + v2022 + " 1"}},
        {{"EclipseSource=custom", "EclipsePath=/opt/eclipse/eclipse"},
         {"SetEclipseSource 1", "SetEclipsePath /opt/eclipse/eclipse"}},
        {{"EclipseSource=Embedded", "EclipsePath=/ignored"}, {"SetEclipseSource 2"}},
        {{"EclipseSource=custom"}, {"SetEclipseSource 1"}},
        {{"XcodePath=/Applications/Xcode.app", "EclipseSource=none"},
         {"SetEclipseSource 0", "SetXCodePath /Applications/Xcode.app", "SetXCodeSource 1"}},
    };
    for (const auto& one : cases) {
        QStringList arguments = installArguments;
        for (const QString& property : one.properties) {
            arguments << "--property" << property;
        }
        EXPECT_EQ(Run(arguments), 0);
        QStringList integration;
        for (const QString& call : calls) {
            if (call.startsWith("SetVisualStudio") || call.startsWith("SetEclipse") || call.startsWith("SetXCode")) {
                integration << call;
            }
        }
        EXPECT_EQ(integration, one.calls) << one.properties.join(' ').toStdString();
    }
    EXPECT_TRUE(Logged().contains("Path to external Eclipse is not specified."));
}

// Only a run that removed the product, with the installer's lock held, asks
// the facade for the self-removal; the run is over by then, so one that
// cannot start is logged and changes nothing of the run's result.
TEST_F(SilentRun, OnlyASuccessfulRemovalUnderTheLockAsksForTheSelfRemoval)
{
    const struct {
        const char* name;
        QStringList arguments;
        Status status;
        bool locked;
        int code;
        bool asked;
    } cases[] = {
        {"install", installArguments, Status::Success, true, 0, false},
        {"removal", {"--action", "remove", "--product-id", "P"}, Status::Success, true, 0, true},
        {"removal with fails", {"--action", "remove", "--product-id", "P"}, Status::SuccessWithFail, true, 0, true},
        {"removal without the lock", {"--action", "remove", "--product-id", "P"}, Status::Success, false, 0, false},
        {"failed removal", {"--action", "remove", "--product-id", "P"}, Status::Fail, true, 1, false},
        {"cancelled removal", {"--action", "remove", "--product-id", "P"}, Status::Cancel, true, 1, false},
        {"repair", {"--action", "repair", "--product-id", "P"}, Status::Success, true, 0, false},
        // A modification may remove the product; whether anything still
        // refers to the installer is the facade's answer.
        {"modification", {"--action", "modify", "--product-id", "P"}, Status::Success, true, 0, true},
    };
    const QString lockName = QString(".self-removal-test-lock-%1").arg(QCoreApplication::applicationPid());
    Core::Utils::SingleInstance lock(lockName);
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        if (one.locked) {
            ASSERT_TRUE(lock.EnsureSingle());
            ASSERT_TRUE(lock.IsHeld());
        } else {
            lock.Release();
        }
        script = [&](ScriptedInstaller& facade) { facade.installationStatus = one.status; };
        auto parser = std::make_unique<Parser>();
        ASSERT_TRUE(parser->Parse(QStringList{"installer", "--silent"} + one.arguments));
        InstallExecutorSilent executor(std::move(parser), 0, nullptr);
        executor.SetInstallerLock(&lock);
        executor.Initialize();
        EXPECT_EQ(executor.Run(), one.code);
        EXPECT_NO_THROW(executor.SelfRemove());
        EXPECT_EQ(CallsNamed(current->calls, "GetSelfRemover").size(), one.asked ? 1 : 0);
    }
    lock.Release();
    QFile::remove(lock.GetLockFilePath());
    EXPECT_TRUE(Logged().contains("<Installer> The self-removal was not started: <Installer>: GetSelfRemover is not "
                                  "available yet."));
    EXPECT_TRUE(Logged().contains(
        "<Installer> The installer stays: this process does not hold the installer's single-instance lock."));
}

TEST_F(SilentRun, WithoutAnyReportOfStatisticsTheRunStillEnds)
{
    script = [](ScriptedInstaller& facade) { facade.reportsStatistics = false; };
    EXPECT_EQ(Run(installArguments, 50), 0);
    EXPECT_TRUE(Logged().contains("Statistics wait timeout expired"));
}

// A run that ends without a usage event on its way ends at once, whatever
// the longest wait for one is: a failure to select the components and an
// update run that finds no update send none.
TEST_F(SilentRun, ARunWithNothingBeingSentEndsWithoutWaiting)
{
    const QStringList update{"--action", "update", "--product-id", "P", "--product-ver", "1.0"};
    const struct {
        const char* name;
        QStringList arguments;
        int code;
    } cases[] = {
        {"UnknownComponent", installArguments + QStringList{"--components", "zolva.nothing"}, 3},
        {"NoUpdate", update, 2},
    };
    for (const auto& one : cases) {
        script = [](ScriptedInstaller& facade) { facade.SetActiveProduct({"P", Core::Version("1.0"), ""}, "Suite"); };
        // A wait that ran its course would hold the test far beyond its time limit.
        EXPECT_EQ(Run(one.arguments, 24 * 60 * 60 * 1000), one.code) << one.name;
        EXPECT_TRUE(CallsOf("SendStatistics").isEmpty()) << one.name;
        EXPECT_TRUE(Logged().contains("No statistics are being sent")) << one.name;
        EXPECT_FALSE(Logged().contains("Statistics wait timeout expired")) << one.name;
    }
}

// Statistics that are done before the run's end is handled still end the
// run at once: the run does not sit out the wait for them.
TEST_F(SilentRun, StatisticsReportedBeforeTheEndDoNotHoldTheRun)
{
    script = [](ScriptedInstaller& facade) { facade.reportsStatisticsAtOnce = true; };
    EXPECT_EQ(Run(installArguments), 0);
    EXPECT_TRUE(Logged().contains("Application silent : processing statistics is finished"));
    EXPECT_FALSE(Logged().contains("Statistics wait timeout expired"));
}

} // namespace
}  // namespace silent_executor_test
} // namespace ZolvaInstaller::Testing
