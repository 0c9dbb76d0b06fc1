// The graphical run in-process, offscreen with the software renderer, over
// a scripted facade and the real window: the way to the main window, the
// exit code, the wait for the usage event and the user-action lock.
#include "core/core_exception.h"
#include "installer/install_executor_gui.h"
#include "tests/support/fake_installer.h"
#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <variant>

namespace ZolvaInstaller::Testing {
namespace {

using InstallClient::ExecutionStatus;
using InstallClient::InstallExecutor;
using InstallClient::InstallExecutorGUI;
using Parser = InstallExecutor::Parser;
using Core::ReturnCode;
using InstallClient::ComponentBaseInfo;
using InstallClient::Index;

// The sources GetWindowSource is compared with. A run that has chosen neither window yet has an
// empty source, which is why some cases expect "".
const QString splashWindow = "qrc:/qml/Splashscreen.qml";
const QString mainWindow = "qrc:/qml/MainWindow.qml";

// The facade of a graphical run: what the start-up asks of it is scripted.
class GuiFacade : public FakeInstaller {
public:
    // What LoadConfigurationManifests answers. With AdminRightsRequired the run ends with 4 before
    // it loads any window.
    ReturnCode configuration = ReturnCode::Success;
    // When false, LoadPackage throws after the base has handled the call, so the executor meets
    // the failure as an exception and not as a return value.
    bool packageLoads = true;
    // The splash picture; empty: the installer has none.
    QString splash;
    // A product named on the command line becomes the active one.
    bool productFound = true;
    // The download cache and whether it may move; the requests to move it.
    QString downloadCache = "/var/cache/zolva";
    // The answer to a request to move the cache. It does not touch downloadCache, so
    // GetDownloadCacheLocation keeps naming the first location even after a granted move.
    bool downloadCacheMoves = true;
    QStringList downloadCacheRequests;
    QStringList icons;
    bool installerCacheLoads = true;

    using FakeInstaller::SetActiveProduct;

    // The base runs first, then the scripted code replaces its answer; a test that needs a failing
    // start sets `configuration` in its script.
    ReturnCode LoadConfigurationManifests(bool perMachine) override
    {
        FakeInstaller::LoadConfigurationManifests(perMachine);
        return configuration;
    }
    void LoadPackage(const QString& path) override
    {
        FakeInstaller::LoadPackage(path);
        if (!packageLoads) {
            throw Core::CoreException("no package manifest in " + path);
        }
    }
    std::pair<QString, int> GetSplashScreen() const override { return {splash, 100}; }
    // The base is called before the throw because this class counts no calls itself: CallCount,
    // which the start-up tests read, is the base's.
    void LoadInstallerCache() override
    {
        FakeInstaller::LoadInstallerCache();
        if (!installerCacheLoads) {
            throw Core::CoreException("the installer cache is unreadable");
        }
    }
    QString GetDownloadCacheLocation() const override { return downloadCache; }
    // Refused requests are recorded too, so a test can tell a request that was turned down from
    // one that was not made.
    bool SetDownloadCacheLocation(const QString& path) override
    {
        downloadCacheRequests << path;
        return downloadCacheMoves;
    }
    QStringList GetInstallerIcon() const override { return icons; }
    // The products asked to become the active one: "id version language".
    QStringList activeAsked;

    // Declaring this overload would hide the base's SetActiveProduct that takes an index, which is
    // called below and by a test; the using declaration above keeps it visible. The request is
    // recorded before the outcome is decided, so a product that is not found is still listed.
    int SetActiveProduct(const QString& id, const QString& version, const QString& language) override
    {
        // An empty language leaves a trailing space, for example "zolva.tools 3.0 ", and the
        // expected strings must carry it.
        activeAsked << QStringList{id, version, language}.join(' ');
        FakeInstaller::SetActiveProduct(id, version, language);
        // The product becomes active only in the found case; otherwise the facade makes none
        // active here and answers with a code other than 0.
        if (productFound) {
            SetActiveProduct({id, Core::Version(version), language}, id);
        }
        return productFound ? 0 : 3;
    }
};

// What the window showed when the event loop had just started.
struct AtLoopStart {
    // Empty means that neither the splash nor the main window was chosen when the loop began, as
    // when a product is still being loaded without a splash.
    QString windowSource;
    bool splashShown = false;
    // Starts at -1 so that a sample that was not taken differs from a sample that counted no
    // loads.
    int installerCacheLoads = -1;
};

// One thing the page logic or the installation does while the window runs.
struct Status {
    // A plain number and not an ExecutionStatus, so that a case can also send a value outside the
    // known ones, such as 6.
    int value;
};
// Goes through SetExitCode, the other way to change the exit code besides the facade's
// installationCompleted signal.
struct PageSetsCode {
    ReturnCode code;
};
using Step = std::variant<Status, PageSetsCode>;

// Runs a real executor over a GuiFacade that the installer factory makes. A test sets `script`
// before Run, because the factory applies it as soon as the facade is made; what the run shows is
// gathered in the fields below.
class GuiRun : public MainLogTest {
protected:
    // Qt reads this variable to turn off its disk cache of compiled QML, so a run neither uses nor
    // leaves cached files. It is set before the first test of each suite, ahead of any QML being
    // loaded.
    static void SetUpTestSuite() { qputenv("QML_DISABLE_DISK_CACHE", "1"); }

    void SetUp() override
    {
        MainLogTest::SetUp();
        // The executor owns what the factory returns, so the raw pointer is kept first for the
        // tests to script and emit through. The script runs before the executor sees the facade,
        // which makes even its first calls follow the script.
        InstallExecutor::SetInstallerFactory([this](const QString&) {
            auto made = std::make_unique<GuiFacade>();
            facade = made.get();
            script(*made);
            return made;
        });
    }
    void TearDown() override
    {
        // The factory captures this fixture, so it must be gone before the fixture is; left in
        // place, it would write into a destroyed object when a later executor asked for an
        // installer.
        InstallExecutor::SetInstallerFactory(nullptr);
        MainLogTest::TearDown();
    }

    // Gives an executor without a facade: the factory is first asked in Initialize. Tests of the
    // lock, the icon and the window source use it in that state.
    std::unique_ptr<InstallExecutorGUI> MakeExecutor(const QStringList& arguments)
    {
        auto parser = std::make_unique<Parser>();
        // The first entry stands where the program's name is on a command line. These are EXPECT
        // checks because ASSERT needs a function that returns void.
        EXPECT_TRUE(parser->Parse(QStringList{"installer"} + arguments));
        QString error;
        EXPECT_TRUE(parser->Validate(error)) << error.toStdString();
        auto executor = std::make_unique<InstallExecutorGUI>(std::move(parser), 0, nullptr);
        // Chosen before Initialize and Run, so that the renderer is settled before this executor
        // shows a window.
        executor->UseSceneGraphBackendSoftware();
        return executor;
    }

    // A whole run: `onMainWindow` runs in the event loop once the main
    // window is there, then the loop ends with `loopCode`; unless
    // `statisticsByTest`, the usage event is reported sent first.
    int Run(const QStringList& arguments, const std::function<void(InstallExecutorGUI&)>& onMainWindow = {},
            int loopCode = 0, bool statisticsByTest = false)
    {
        const std::unique_ptr<InstallExecutorGUI> executor = MakeExecutor(arguments);
        // Must come before the connections below are used: it makes the facade that their handlers
        // reach through `facade`.
        executor->Initialize();
        // The handlers capture locals by reference. That holds because the executor is their
        // context object and Run, which blocks, returns before those locals go.
        QObject::connect(executor.get(), &InstallExecutorGUI::windowSourceChanged, executor.get(), [&] {
            sources << executor->GetWindowSource();
            if (executor->GetWindowSource() != mainWindow) {
                return;
            }
            // Read at the moment the main window is announced, since the executor is gone once
            // this function returns.
            packageValid = executor->property("IsPackageValid").toBool();
            // Deferred to the event loop because the main window can be announced before the loop
            // starts, as in the case without splash and product. QCoreApplication::exit has no
            // effect without a running loop, so a direct call would leave the run without an end.
            QTimer::singleShot(0, executor.get(), [&] {
                if (onMainWindow) {
                    onMainWindow(*executor);
                }
                // Without this report the executor would wait for the usage event until its time
                // limit, making each such run seconds longer.
                if (!statisticsByTest) {
                    emit facade->StatisticsSendingFinished();
                }
                QCoreApplication::exit(loopCode);
            });
        });
        // Queued before Run, so it fires as the loop starts and shows what the start-up had done
        // by then: with a splash the installer cache is still unloaded, without one it has usually
        // been loaded.
        QTimer::singleShot(0, executor.get(), [&] {
            atLoopStart.windowSource = executor->GetWindowSource();
            atLoopStart.installerCacheLoads = facade->CallCount("LoadInstallerCache");
            for (QWindow* window : QGuiApplication::topLevelWindows()) {
                // The window must be visible as well as present. The flag is gathered over all
                // top-level windows, so their order does not matter.
                atLoopStart.splashShown |= window->objectName() == "__splashscreen_window__" && window->isVisible();
            }
        });
        return executor->Run();
    }

    static void Apply(InstallExecutorGUI& executor, GuiFacade& facade, const QList<Step>& steps)
    {
        // The order of the list matters: a later step overrides the code an earlier one set.
        for (const Step& step : steps) {
            if (const auto* status = std::get_if<Status>(&step)) {
                emit facade.installationCompleted(ExecutionStatus(status->value));
            } else {
                // std::get throws if the step is neither kind, so a new alternative of Step needs
                // its own branch here.
                executor.SetExitCode(std::get<PageSetsCode>(step).code);
            }
        }
    }

    // Counts entries equal to the whole text, not entries that contain it; the contains checks on
    // Logged() match in the same way, so a message must be given in full.
    int TimesLogged(const QString& text) const { return static_cast<int>(Logged().count(text)); }

    // Called without a check for every facade, so it must hold something callable; the default
    // changes nothing.
    std::function<void(GuiFacade&)> script = [](GuiFacade&) {};
    // Null until the factory has run, that is until Initialize.
    GuiFacade* facade = nullptr;
    QStringList sources;
    AtLoopStart atLoopStart;
    bool packageValid = false;
};

struct StartCase {
    const char* name;
    QStringList arguments;
    std::function<void(GuiFacade&)> script;
    // Given in the order window source, splash shown, installer cache loads: {mainWindow, false,
    // 1} is a run without splash that loaded the cache once before the loop.
    AtLoopStart expected;
    bool packageValid;
    // Times "Cannot disconnect product ready signal ..." is logged.
    int disconnectWarnings;
    // The first page's verdict: cancel (2), or an error (1) on the failure
    // page of an invalid package.
    int code;
};

class StartUp : public GuiRun, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUp, LeadsToTheMainWindowOnce)
{
    // An empty function in the case keeps the fixture's default script, because calling an empty
    // std::function would throw.
    if (GetParam().script) {
        script = GetParam().script;
    }
    EXPECT_EQ(Run(GetParam().arguments), GetParam().code);
    // The splash source is not among the announced ones, even in the cases that show it; those are
    // seen through atLoopStart instead.
    EXPECT_EQ(sources, QStringList{mainWindow}) << "the main window is announced once";
    EXPECT_EQ(atLoopStart.windowSource, GetParam().expected.windowSource) << Logged().join('\n').toStdString();
    EXPECT_EQ(atLoopStart.splashShown, GetParam().expected.splashShown);
    EXPECT_EQ(atLoopStart.installerCacheLoads, GetParam().expected.installerCacheLoads);
    EXPECT_EQ(packageValid, GetParam().packageValid);
    EXPECT_EQ(TimesLogged("Cannot disconnect product ready signal from loading installer window"),
              GetParam().disconnectWarnings);
}

const QString splashPicture = "qrc:/img/zolva-logo-206x120.png";

// A failure still leads to the main window, with an invalid package and code 1. PackageNotLoaded
// stops before the installer cache, so it counts 0 loads, while GraphNotLoaded fails after it and
// counts 1. A product that is not found leaves the package valid and ends with 2.
INSTANTIATE_TEST_SUITE_P(Cases, StartUp,
                         ::testing::Values(
                             // The installer cache is loaded only once the splash window is up.
                             StartCase{"SplashScreen",
                                       {"--product-id", "zolva.suite", "--product-ver", "2024.1"},
                                       [](GuiFacade& f) { f.splash = splashPicture; },
                                       {splashWindow, true, 0},
                                       true,
                                       0,
                                       2},
                             StartCase{"NoSplashNoProduct", {}, {}, {mainWindow, false, 1}, true, 1, 2},
                             StartCase{"NoSplashAProduct",
                                       {"--product-id", "zolva.suite", "--product-ver", "2024.1"},
                                       {},
                                       {"", false, 1},
                                       true,
                                       0,
                                       2},
                             StartCase{"ProductNotFound",
                                       {"--product-id", "zolva.none"},
                                       [](GuiFacade& f) { f.productFound = false; },
                                       {mainWindow, false, 1},
                                       true,
                                       1,
                                       2},
                             StartCase{"PackageNotLoaded",
                                       {"--package-path", "/no/package"},
                                       [](GuiFacade& f) { f.packageLoads = false; },
                                       {mainWindow, false, 0},
                                       false,
                                       1,
                                       1},
                             StartCase{"GraphNotLoaded",
                                       {"--product-id", "zolva.suite", "--product-ver", "2024.1"},
                                       [](GuiFacade& f) { f.answers.loadSucceeds = false; },
                                       {"", false, 1},
                                       false,
                                       0,
                                       1},
                             // In the event loop, after the splash screen.
                             StartCase{"InstallerCacheNotLoaded",
                                       {"--product-id", "zolva.suite", "--product-ver", "2024.1"},
                                       [](GuiFacade& f) {
                                           // The splash moves the loading into the event loop, so
                                           // the sample at its start still sees 0 loads and the
                                           // splash; the exception comes later and must be handled
                                           // there.
                                           f.splash = splashPicture;
                                           f.installerCacheLoads = false;
                                       },
                                       {splashWindow, true, 0},
                                       false,
                                       1,
                                       1}),
                         [](const auto& info) { return std::string(info.param.name); });

// No main window means that nothing here calls exit, so the run has to return by itself before it
// enters the event loop. The 4 is the code of AdminRightsRequired.
TEST_F(GuiRun, ConfigurationThatDoesNotLoadEndsTheRunWithoutAWindow)
{
    script = [](GuiFacade& f) { f.configuration = ReturnCode::AdminRightsRequired; };
    EXPECT_EQ(Run({}), 4);
    EXPECT_TRUE(Logged().contains("Install executor could not load stowkeeper manifest, exiting."));
    EXPECT_FALSE(Logged().contains("Loading qml..."));
    EXPECT_TRUE(sources.isEmpty());
}

struct ExitCase {
    const char* name;
    QList<Step> steps;
    int code;
};

class ExitCode : public GuiRun, public ::testing::WithParamInterface<ExitCase> {};

// The main window's first page sets cancel (2); what happens afterwards
// wins, the last change counting.
TEST_P(ExitCode, IsTheLastOneSet)
{
    // The steps run after the main window is announced. OutOfRangeKeepsTheCode goes from 2 to 3 by
    // the page, then status 6 changes nothing and 3 is returned.
    EXPECT_EQ(Run({}, [this](InstallExecutorGUI& executor) { Apply(executor, *facade, GetParam().steps); }),
              GetParam().code);
}

// SuccessWithFail counts as success. The out-of-range case sets 3 first because neither the first
// page's 2 nor the 1 of a failure could then pass for a kept code.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExitCode,
    ::testing::Values(
        ExitCase{"Unknown", {Status{0}}, 1}, ExitCase{"Success", {Status{1}}, 0}, ExitCase{"Rollback", {Status{2}}, 1},
        ExitCase{"Fail", {Status{3}}, 1}, ExitCase{"SuccessWithFail", {Status{4}}, 0},
        ExitCase{"Cancel", {Status{5}}, 2},
        ExitCase{"OutOfRangeKeepsTheCode", {PageSetsCode{ReturnCode::InvalidCommandLine}, Status{6}}, 3},
        ExitCase{"PageOverridesTheInstallation", {Status{1}, PageSetsCode{ReturnCode::AdminRightsRequired}}, 4},
        ExitCase{"InstallationOverridesThePage", {PageSetsCode{ReturnCode::Success}, Status{5}}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuiRun, AnOutOfRangeStatusIsReportedAndIgnored)
{
    Run({}, [this](InstallExecutorGUI& executor) { Apply(executor, *facade, {Status{6}}); });
    EXPECT_TRUE(Logged().contains("Sequence returned execution code 6. Not setting any exit code to executor."));
}

TEST_F(GuiRun, AnEventLoopThatFailsEndsWithOneWhateverTheCode)
{
    // Status 1 alone would give 0 and the loop ends with 5; the expected 1 is neither, so it can
    // come only from the failed loop.
    EXPECT_EQ(Run(
                  {}, [this](InstallExecutorGUI& executor) { Apply(executor, *facade, {Status{1}}); }, 5),
              1);
    EXPECT_TRUE(Logged().contains("Qt application finished with code 5"));
}

struct StatisticsCase {
    // The last case's -1 matches neither comparison in the test, so no report is sent and the wait
    // has to expire.
    const char* name;
    // When the facade reports the usage event sent: 0 in the event loop,
    // 1 after it, -1 never.
    int reported;
    bool waitExpires;
};

class StatisticsWait : public GuiRun, public ::testing::WithParamInterface<StatisticsCase> {};

TEST_P(StatisticsWait, EndsWhenTheUsageEventIsSentOrAfterSevenSeconds)
{
    QElapsedTimer sinceLoop;
    // Run is told to leave the report to this handler. The facade is the context of the connection
    // to the application, which outlives the test, so the connection goes when the facade does.
    const auto onMainWindow = [this, &sinceLoop](InstallExecutorGUI&) {
        if (GetParam().reported == 0) {
            emit facade->StatisticsSendingFinished();
        }
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, facade, [this, &sinceLoop] {
            // aboutToQuit marks the end of the loop, so the time measured covers what follows it
            // and not the start-up.
            sinceLoop.start();
            if (GetParam().reported == 1) {
                // The zero timer puts the report after the loop has ended. It can arrive only if
                // the executor handles events while it waits, which this case thereby checks.
                QTimer::singleShot(0, facade, [this] { emit facade->StatisticsSendingFinished(); });
            }
        });
    };
    EXPECT_EQ(Run({}, onMainWindow, 0, true), 2);
    // Taken after Run has returned, so it includes destroying the executor; the 1500 ms added to
    // the limit below leave room for that.
    const qint64 waited = sinceLoop.elapsed();
    EXPECT_EQ(Logged().contains("Statistics wait timeout expired"), GetParam().waitExpires);
    if (GetParam().waitExpires) {
        EXPECT_LT(waited, 7000 + 1500) << "the wait is bounded by 7 s";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StatisticsWait,
                         ::testing::Values(StatisticsCase{"SentDuringTheRun", 0, false},
                                           StatisticsCase{"SentAfterTheRun", 1, false},
                                           StatisticsCase{"NeverSent", -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuiRun, TheUserActionLockHasOneHolderAtATime)
{
    // The lock needs no facade, so the executor is not initialized.
    const std::unique_ptr<InstallExecutorGUI> executor = MakeExecutor({});
    EXPECT_TRUE(executor->AcquireUserActionLock("InstallButton"));
    EXPECT_FALSE(executor->AcquireUserActionLock("RemoveButton"));
    EXPECT_TRUE(
        Logged().contains("Cannot acquire user action lock for 'RemoveButton': 'InstallButton' is still in progress."));
    executor->ReleaseUserActionLock();
    EXPECT_TRUE(Logged().contains("User action lock is released for 'InstallButton'"));
    // The whole log is compared, so a message of any wording from the second release would fail
    // the test.
    const QStringList beforeSecondRelease = Logged();
    executor->ReleaseUserActionLock();
    EXPECT_EQ(Logged(), beforeSecondRelease) << "releasing a free lock logs nothing";

    // The next two calls show that the empty name took nothing: RepairButton gets the lock, and
    // InstallButton is then refused because RepairButton holds it.
    EXPECT_TRUE(executor->AcquireUserActionLock("")) << "an empty name is granted";
    EXPECT_TRUE(executor->AcquireUserActionLock("RepairButton")) << "and leaves the lock free";
    EXPECT_FALSE(executor->AcquireUserActionLock("InstallButton"));
}

struct DownloadCacheCase {
    const char* name;
    QString requested;
    bool moves;
    // The request that reaches the facade; empty: none.
    QString request;
    // The exact log entry to look for; empty means that the log is not checked.
    QString logged;
};

class DownloadCache : public GuiRun, public ::testing::WithParamInterface<DownloadCacheCase> {};

// The location is compared cleaned and letter case counting; a locked
// cache keeps the run going with the current one.
TEST_P(DownloadCache, MovesOnlyWhenAnotherOneIsAskedFor)
{
    script = [](GuiFacade& f) { f.downloadCacheMoves = GetParam().moves; };
    // A refused move ends with the same 2 as a granted one, so a locked cache is not an error of
    // the run.
    EXPECT_EQ(Run({"--download-cache", GetParam().requested}), 2);
    // The full list is compared, so a request made twice would fail as well.
    EXPECT_EQ(facade->downloadCacheRequests,
              GetParam().request.isEmpty() ? QStringList() : QStringList{GetParam().request});
    if (!GetParam().logged.isEmpty()) {
        EXPECT_TRUE(Logged().contains(GetParam().logged)) << Logged().join('\n').toStdString();
    }
}

// "/var/cache/./zolva/" cleans to "/var/cache/zolva", the current location, so no request is made.
// "/var/cache/Zolva" differs by one letter's case and is requested.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadCache,
    ::testing::Values(DownloadCacheCase{"SameOnceCleaned", "/var/cache/./zolva/", true, "", ""},
                      DownloadCacheCase{"Another", "/srv/downloads", true, "/srv/downloads",
                                        "Changed location of download cache to '/srv/downloads'"},
                      DownloadCacheCase{"OtherLetterCase", "/var/cache/Zolva", true, "/var/cache/Zolva",
                                        "Changed location of download cache to '/var/cache/Zolva'"},
                      DownloadCacheCase{"Locked", "/srv/downloads", false, "/srv/downloads",
                                        "Cannot change location of download cache to '/srv/downloads', because it "
                                        "is locked to '/var/cache/zolva'."}),
    [](const auto& info) { return std::string(info.param.name); });

// The program's own icon until the installer names its icons.
TEST_F(GuiRun, TheInstallersIconsReplaceTheProgramsIcon)
{
    // This executor is not initialized and so has no facade to name icons: the icon seen next is
    // there from its construction.
    const std::unique_ptr<InstallExecutorGUI> executor = MakeExecutor({});
    EXPECT_TRUE(QGuiApplication::windowIcon().availableSizes().contains(QSize(1024, 1024)));

    // Must live until Run is over, because the icon is given to the executor as a path and the
    // file goes with the tree.
    TempTree pictures;
    const QString icon = pictures.Join("icon-40.png");
    QImage picture(40, 40, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(icon));
    // Set before Run, which makes a second executor and with it the facade this script applies to.
    script = [icon](GuiFacade& f) { f.icons = {icon}; };
    Run({});
    // Equality, where the first check used contains: the 40 by 40 picture has to replace the
    // earlier sizes, not join them.
    EXPECT_EQ(QGuiApplication::windowIcon().availableSizes(), QList<QSize>{QSize(40, 40)});
}

TEST_F(GuiRun, AProductIsSpecifiedOnlyWhileTheFacadeHasAnActiveOne)
{
    const std::unique_ptr<InstallExecutorGUI> executor = MakeExecutor({});
    EXPECT_FALSE(executor->property("IsProductSpecified").toBool()) << "no facade yet";
    // Makes the facade, which has no active product yet, so the property stays false for another
    // reason than before.
    executor->Initialize();
    EXPECT_FALSE(executor->property("IsProductSpecified").toBool());
    // Changes the facade behind the executor's back; the property must follow it at the next read
    // and not keep an earlier answer.
    facade->SetActiveProduct({"zolva.suite", Core::Version("2024.1"), ""}, "Suite");
    EXPECT_TRUE(executor->property("IsProductSpecified").toBool());
}

// Started with a package and no product named, the window offers the
// package's product when it holds only one (its first page is that
// product's); with more it cannot choose, and a product named on the command
// line is the one offered.
struct OfferedProductCase {
    const char* name;
    QStringList arguments;
    QList<Index> packageProducts;
    // The expected requests in order, each as "id version language"; empty when the window is to
    // offer no product.
    QStringList asked;
};

// GoogleTest finds this through the case's type, so it must stay in the same namespace. Without it
// a failure would print the raw bytes of the case.
void PrintTo(const OfferedProductCase& c, std::ostream* out)
{
    *out << c.name;
}

class OfferedProduct : public GuiRun, public ::testing::WithParamInterface<OfferedProductCase> {};

TEST_P(OfferedProduct, IsTheOneProductOfThePackageOrTheNamedOne)
{
    const OfferedProductCase& c = GetParam();
    script = [&](GuiFacade& f) {
        // These become the products the facade reports for its package; the executor has to count
        // them to decide whether there is one to offer.
        for (const Index& product : c.packageProducts) {
            f.answers.productsBaseInfo.append(ComponentBaseInfo(product, "Title", false));
        }
    };
    QStringList asked;
    // The requests are copied while the event loop runs, when the facade surely exists.
    Run(c.arguments, [&](InstallExecutorGUI&) { asked = facade->activeAsked; });
    EXPECT_EQ(asked, c.asked);
    // The product's graph is loaded before the window shows it.
    EXPECT_EQ(atLoopStart.windowSource, c.asked.isEmpty() ? mainWindow : QString());
}

const Index suite{"zolva.suite", Core::Version("2024.1"), ""};
// Differs from `suite` in the language alone, which is enough to make it a second product to
// choose from.
const Index suiteInGerman{"zolva.suite", Core::Version("2024.1"), "de-de"};
const Index tools{"zolva.tools", Core::Version("3.0"), ""};

// How the facade is asked for `product`.
QString Asked(const Index& product)
{
    // Joins the parts as GuiFacade does when it records a request, so an empty language gives
    // "zolva.suite 2024.1 " with the trailing space on both sides.
    return QStringList{std::get<0>(product), std::get<1>(product).ToString(), std::get<2>(product)}.join(' ');
}

// NoPackageGiven has a single product and still offers none, because no package path was given.
// TheNamedProduct asks once, for zolva.tools, although the package's single product is the suite:
// the named one is not followed by a second offer.
INSTANTIATE_TEST_SUITE_P(
    Cases, OfferedProduct,
    ::testing::Values(
        OfferedProductCase{"OneProduct", {"--package-path", "/pkg"}, {suite}, {Asked(suite)}},
        OfferedProductCase{
            "OneProductInALanguage", {"--package-path", "/pkg"}, {suiteInGerman}, {Asked(suiteInGerman)}},
        OfferedProductCase{"TwoProducts", {"--package-path", "/pkg"}, {suite, tools}, {}},
        OfferedProductCase{"TwoLanguagesOfOneProduct", {"--package-path", "/pkg"}, {suite, suiteInGerman}, {}},
        OfferedProductCase{"NoPackageGiven", {}, {suite}, {}},
        OfferedProductCase{"TheNamedProduct",
                           {"--package-path", "/pkg", "--product-id", "zolva.tools", "--product-ver", "3.0"},
                           {suite},
                           {"zolva.tools 3.0 "}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GuiRun, WritingTheSameWindowSourceAnnouncesNothing)
{
    const std::unique_ptr<InstallExecutorGUI> executor = MakeExecutor({});
    // Attached before the first write, so it would catch both signals; the first write changes the
    // empty source and is the one counted.
    QSignalSpy changes(executor.get(), &InstallExecutorGUI::windowSourceChanged);
    // Written by property name, as QML does. A name that is not declared would become a dynamic
    // property and emit no windowSourceChanged, so the count also shows that the name is right.
    executor->setProperty("WindowSource", mainWindow);
    executor->setProperty("WindowSource", mainWindow);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(executor->property("WindowSource").toString(), mainWindow);
}

} // namespace
} // namespace ZolvaInstaller::Testing
