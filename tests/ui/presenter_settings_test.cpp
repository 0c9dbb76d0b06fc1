// The presenter's settings pages: IDE integration, folders, links, texts and
// the proxy.
#include "tests/ui/presenter_fixture.h"

#include "core/version_range.h"
#include "installclient/proxy.h"
#include "tests/installclient/operations/proxy_recording_download_manager.h"
#include "tests/support/temp_tree.h"
#include "ui/user_visible_strings.h"

#include <QDir>

namespace ZolvaInstaller::InstallClient::UI::Testing {
namespace {

using DataModel::IDEType;

// The tests set the answers of fake, call presenter, and check the returned value, the emitted
// signals, or the calls and log lines left behind. Google Test builds a new fixture object for
// each test, but the table loops below run all their rows on one presenter, so a row must set
// every input it depends on.
class PresenterSettingsTest : public PresenterTest {};

// Which IDE step the wizard gets: none in update mode, none for an Eclipse
// whose integration the package fixes, a normal one for anything else.
TEST_F(PresenterSettingsTest, IdePageStateFollowsTheIdesOfTheProduct)
{
    // The rows are paired so that one input decides the result. An unmodifiable Eclipse alone
    // gives None, while the same Eclipse next to Xcode gives Normal, because only Eclipse drops
    // out. The update row has two IDEs and a modifiable Eclipse, which leaves the mode as the one
    // reason for its None.
    const struct {
        const char* name;
        InstallMode mode;
        QList<IDEType> types;
        bool eclipseModifiable;
        PageState state;
    } cases[] = {
        {"no IDE", InstallMode::Install, {}, true, PageState::None},
        {"Eclipse", InstallMode::Install, {IDEType::Eclipse}, true, PageState::Normal},
        {"fixed Eclipse", InstallMode::Modify, {IDEType::Eclipse}, false, PageState::None},
        {"Xcode only", InstallMode::Install, {IDEType::Xcode}, false, PageState::Normal},
        {"fixed Eclipse and Xcode", InstallMode::Install, {IDEType::Eclipse, IDEType::Xcode}, false, PageState::Normal},
        {"Visual Studio", InstallMode::Repair, {IDEType::VisualStudio}, false, PageState::Normal},
        {"update", InstallMode::Update, {IDEType::Eclipse, IDEType::Xcode}, true, PageState::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.SetMode(c.mode);
        fake.answers.ideTypes = c.types;
        fake.answers.eclipseModifiable = c.eclipseModifiable;
        EXPECT_EQ(presenter->IDEPageState(), c.state);
        // The yes-or-no query must agree with the page state in each row, so a page is never shown
        // for an integration reported as unavailable, or the reverse.
        EXPECT_EQ(presenter->IsIDEIntegrationAvailable(), c.state != PageState::None);
    }
}

TEST_F(PresenterSettingsTest, PageSequenceCarriesTheIdeStepAndIsLogged)
{
    fake.answers.ideTypes = {IDEType::Xcode};
    // Taken just before the call, so the search below sees only the lines logged from here on and
    // not those from the set-up.
    const qsizetype mark = Mark();
    presenter->ConfigurePageSequenceFromDashboard(InstallMode::Modify);

    QList<InstallerPage> pages;
    const QAbstractItemModel* steps = presenter->GetSteps()->sourceModel();
    for (int row = 0; row < steps->rowCount(); ++row) {
        // GetPage is not part of QAbstractItemModel, hence the cast. It is unchecked, so the
        // source model must really be a StepsModel. Reading the source model gives the rows as
        // generated, before the outer model can filter or reorder them.
        pages.append(static_cast<StepsModel*>(presenter->GetSteps()->sourceModel())->GetPage(row));
    }
    EXPECT_TRUE(pages.contains(InstallerPage::IdeIntegration));
    // filter keeps the lines that contain the text, so a size of 1 demands a single such message.
    // The opening bracket in the text also pins Dashboard as the first page of the sequence.
    EXPECT_TRUE(LevelSince(mark, "MESSAGE").filter("Generated page sequence: [Dashboard,").size() == 1)
        << LinesSince(mark).join('\n').toStdString();
}

TEST_F(PresenterSettingsTest, ModeWithoutSequenceKeepsTheSequence)
{
    presenter->ConfigurePageSequenceFromDashboard(InstallMode::Repair);
    const int rows = presenter->GetSteps()->sourceModel()->rowCount();
    // Without rows to begin with, the comparison at the end would hold as 0 == 0 and show nothing
    // about a kept sequence.
    ASSERT_GT(rows, 0);

    // Install has no sequence when it comes from the dashboard, so the steps built for Repair have
    // to survive this call.
    presenter->ConfigurePageSequenceFromDashboard(InstallMode::Install);

    EXPECT_EQ(presenter->GetSteps()->sourceModel()->rowCount(), rows);
}

TEST_F(PresenterSettingsTest, RecommendedInstallationFlagChangesOnlyWhenItDiffers)
{
    QSignalSpy changed(presenter.get(), &DataPresenter::isRecommendedInstallationChanged);
    presenter->ConfigurePageSequenceFromWelcome(InstallMode::Install, false);
    // Repeating the same call must not signal again: two calls give one change. The flag becomes
    // true although false is passed, so the second argument is not the value of the flag.
    presenter->ConfigurePageSequenceFromWelcome(InstallMode::Install, false);
    EXPECT_TRUE(presenter->GetRecommendedInstallation());
    EXPECT_EQ(changed.count(), 1);

    presenter->ConfigurePageSequenceFromDashboard(InstallMode::Repair);
    EXPECT_FALSE(presenter->GetRecommendedInstallation());
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(PresenterSettingsTest, SupportedVisualStudioVersionsAreJoinedWithTheConjunction)
{
    const QString conjunction = UserVisibleStrings::Translate(UserVisibleStrings::ConjunctionOr);
    // Comparing with a null QString also accepts an empty one, since Qt treats the two as equal.
    EXPECT_EQ(presenter->GetSupportedVisualStudioVersionsText(), QString());

    fake.answers.completeVisualStudio = {Core::Version("2019")};
    // The leading space belongs to the returned text, so a caller can append it directly to a
    // word. A single version gets no conjunction.
    EXPECT_EQ(presenter->GetSupportedVisualStudioVersionsText(), " 2019");

    fake.answers.missingVisualStudio = {Core::Version("2022")};
    fake.answers.incompleteVisualStudio = {Core::Version("2017")};
    // Versions from the complete, missing and incomplete answers are merged and sorted. 2019, 2022
    // and 2017 come out as 2017, 2019, 2022, with a comma between the earlier ones and the
    // conjunction before the last.
    EXPECT_EQ(presenter->GetSupportedVisualStudioVersionsText(), QString(" 2017, 2019 %1 2022").arg(conjunction));
}

TEST_F(PresenterSettingsTest, SupportedVersionRangesAreAList)
{
    // The range includes 13.0 and excludes 15.0. The expected text is built with
    // ToHumanReadableString, so this test fixes the list markup and leaves the wording of a range
    // to VersionRange.
    fake.answers.xcodeVersions = {Core::VersionRange("[13.0,15.0)")};
    EXPECT_EQ(presenter->GetSupportedXcodeVersions(),
              QString("<ul><li>%1</li></ul>").arg(Core::VersionRange("[13.0,15.0)").ToHumanReadableString()));
    EXPECT_TRUE(presenter->IsXCodeSupported());
    // With no ranges the text is an empty list and not an empty string, so testing the text for
    // emptiness does not tell whether Eclipse is supported. IsEclipseSupported does.
    EXPECT_EQ(presenter->GetSupportedEclipseVersions(), "<ul></ul>");
    EXPECT_FALSE(presenter->IsEclipseSupported());
}

// Both folders take a file address or a plain path.
TEST_F(PresenterSettingsTest, IdeFoldersArePassedAsLocalPaths)
{
    // The first two rows must end in the same path. The third has a space, which has to reach the
    // installer unchanged.
    const struct {
        QString value;
        QString path;
    } cases[] = {
        {"file:///Applications/Xcode.app", "/Applications/Xcode.app"},
        {"/Applications/Xcode.app", "/Applications/Xcode.app"},
        {"/opt/eclipse dir/eclipse", "/opt/eclipse dir/eclipse"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        presenter->SetXCodePath(c.value);
        presenter->SetEclipsePath(c.value);
        // The whole argument list is compared, so this also checks that the path is the only
        // argument.
        EXPECT_EQ(fake.LastArguments("SetXCodePath"), QVariantList{c.path});
        EXPECT_EQ(fake.LastArguments("SetEclipsePath"), QVariantList{c.path});
    }
}

TEST_F(PresenterSettingsTest, RejectedFolderIsTheErrorUntilThePathOrSourceChanges)
{
    QSignalSpy selection(presenter.get(), &DataPresenter::ideSelectionChanged);
    QSignalSpy rejected(presenter.get(), &DataPresenter::eclipsePathRejected);

    emit fake.eclipsePathRejected("Not an Eclipse folder");
    EXPECT_EQ(presenter->GetCustomEclipseError(), "Not an Eclipse folder");
    EXPECT_EQ(rejected.count(), 1);
    emit fake.xcodePathRejected("Not an Xcode");
    EXPECT_EQ(presenter->GetCustomXcodeError(), "Not an Xcode");

    // A change on the Eclipse side clears only the Eclipse error. The Xcode error stays until its
    // own path changes.
    emit fake.eclipseSourceChanged();
    EXPECT_TRUE(presenter->GetCustomEclipseError().isEmpty());
    EXPECT_EQ(presenter->GetCustomXcodeError(), "Not an Xcode");
    emit fake.xcodePathChanged();
    EXPECT_TRUE(presenter->GetCustomXcodeError().isEmpty());
    // One signal for each of the four events above: two rejections, one source change and one path
    // change.
    EXPECT_EQ(selection.count(), 4);

    selection.clear();
    presenter->ClearIDEErrors();
    // Both errors were already empty here, yet clearing still signals twice, so listeners must
    // accept a notification without a visible change.
    EXPECT_EQ(selection.count(), 2);
}

TEST_F(PresenterSettingsTest, IdeSelectionIsValidUnlessACustomFolderIsMissing)
{
    // One bad side is enough to fail: the second row has a proper Xcode folder and is still
    // invalid because the custom Eclipse folder is empty. An empty path does no harm when the
    // source is embedded or none.
    const struct {
        const char* name;
        DataModel::EclipseSource eclipseSource;
        QString eclipsePath;
        DataModel::XCodeSource xcodeSource;
        QString xcodePath;
        bool valid;
    } cases[] = {
        {"embedded Eclipse", DataModel::EclipseSource::embedded, "", DataModel::XCodeSource::none, "", true},
        {"custom Eclipse without folder", DataModel::EclipseSource::custom, "", DataModel::XCodeSource::custom,
         "/Applications/Xcode.app", false},
        {"custom Eclipse with folder", DataModel::EclipseSource::custom, "/opt/eclipse", DataModel::XCodeSource::none,
         "", true},
        {"custom Xcode without folder", DataModel::EclipseSource::none, "", DataModel::XCodeSource::custom, "", false},
    };
    // A non-empty list is what makes an IDE supported, so the rows run with both IDEs supported.
    // Neither range has an upper bound.
    fake.answers.eclipseVersions = {Core::VersionRange("[4.20,)")};
    fake.answers.xcodeVersions = {Core::VersionRange("[13.0,)")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.answers.eclipseSource = c.eclipseSource;
        fake.answers.eclipsePath = c.eclipsePath;
        fake.answers.xcodeSource = c.xcodeSource;
        fake.answers.xcodePath = c.xcodePath;
        EXPECT_EQ(presenter->IsValidIDESelection(), c.valid);
    }
}

TEST_F(PresenterSettingsTest, LeavingTheComponentPageFinishesTheIdeCheckOnce)
{
    fake.answers.ideTypes = {IDEType::Eclipse};
    // The fake holds back its answer until EmitIdeIntegrationUpdated, which lets two requests be
    // pending at the same time.
    fake.answers.holdIdeAnswer = true;
    QSignalSpy finished(presenter.get(), &DataPresenter::checkIdeFinished);

    presenter->OnComponentSelectionMade();
    presenter->OnComponentSelectionMade();
    fake.EmitIdeIntegrationUpdated();
    // wait counts only signals that arrive after it starts, so checkIdeFinished has to come
    // through the event loop here and not directly from the emit above.
    ASSERT_TRUE(finished.wait(5000));
    // Anything still queued is delivered before counting; otherwise a second finish could arrive
    // after the check and go unnoticed.
    DeliverQueued();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0), QVariantList{true});
    // Both requests reach the installer, although only one finish is reported for them.
    EXPECT_EQ(fake.CallCount("UpdateIDEIntegrationAfterComponentSelection"), 2);

    // The connection served one answer; a later one is not taken.
    fake.EmitIdeIntegrationUpdated();
    DeliverQueued();
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(PresenterSettingsTest, WithoutIdesTheCheckFinishesAtOnce)
{
    fake.SetPrerequisiteResults(Sequence::afterComponentSelection, Severity::warning, {Result("ram", "Memory")});
    presenter->CheckPrerequisitesAfterComponentSelection();
    QSignalSpy failed(presenter.get(), &DataPresenter::prerequisitesCheckFailed);
    // The prerequisite check answers through the event loop, so its warning must have arrived
    // before the component page is left.
    ASSERT_TRUE(failed.wait(5000));
    // Created only now, so that it counts nothing from the prerequisite check and the single
    // signal below belongs to OnComponentSelectionMade.
    QSignalSpy finished(presenter.get(), &DataPresenter::checkIdeFinished);

    presenter->OnComponentSelectionMade();

    // There is no wait before this line: without IDEs the signal must be emitted during the call
    // itself. Its argument is false here, and true where an IDE update took place.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0), QVariantList{false});
    EXPECT_EQ(fake.CallCount("UpdateIDEIntegrationAfterComponentSelection"), 0);
}

TEST_F(PresenterSettingsTest, LocationsTakeFileAddressesAndPlainPaths)
{
    presenter->SetInstallationLocation("file:///opt/zolva tools");
    EXPECT_EQ(fake.LastArguments("SetInstallationLocation"), QVariantList{"/opt/zolva tools"});
    presenter->SetDownloadLocation("/var/tmp/downloads");
    EXPECT_EQ(fake.LastArguments("SetDownloadLocation"), QVariantList{"/var/tmp/downloads"});
    // The result of the installer is handed through, so the check compares with the prepared
    // answer and not with a fixed value.
    EXPECT_TRUE(presenter->SaveEulaAs("file:///tmp/licence.txt") == fake.answers.saveEulaResult);
    EXPECT_EQ(fake.LastArguments("SaveEulaAs"), QVariantList{"/tmp/licence.txt"});
}

// A folder that already holds files is refused before the installer is
// asked, naming a few of them, so that another one can be chosen; a new or
// empty folder, one holding only the user logs an earlier installation
// left, and the current location go to the installer.
TEST_F(PresenterSettingsTest, AFolderHoldingFilesIsRefusedBeforeTheInstallerIsAsked)
{
    TempTree tree;
    // The current location gets a file too, so it is accepted for being the current one and not
    // for being empty.
    fake.answers.installationLocation = tree.MakeDir("current");
    tree.WriteFile("current/kept.txt", "the product's");
    tree.WriteFile("notes/todo.txt", "the user's");
    tree.WriteFile("many/.hidden", "x");
    // With the hidden file this makes four entries. The message names the first three in order,
    // '.hidden', 'a' and 'b', and replaces the fourth by dots, so hidden files count as content.
    for (const char* name : {"many/a", "many/b", "many/c"}) {
        tree.WriteFile(name, "x");
    }
    tree.MakeDir("empty");
    tree.WriteFile("logged/logs/zolva.log", "an earlier installation's");
    // A plain file called logs, in contrast to the logs folder above. The name alone must not make
    // a folder acceptable.
    tree.WriteFile("loglike/logs", "a file of the user's named so");
    const struct {
        const char* folder;
        bool refused;
        const char* named;
    } cases[] = {
        {"notes", true, "'todo.txt'"},
        {"many", true, "'.hidden', 'a', 'b', ..."},
        {"loglike", true, "'logs'"},
        {"empty", false, ""},
        {"new/folder", false, ""},
        {"logged", false, ""},
        {"current", false, ""},
    };
    QSignalSpy processed(presenter.get(), &DataPresenter::installationLocationProcessed);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        processed.clear();
        // The fake keeps counting over all rows, so each row compares with the count just before
        // its call: one more when accepted, the same when refused.
        const int asked = fake.CallCount("SetInstallationLocation");
        const QString path = tree.Join(c.folder);
        presenter->SetInstallationLocation(path);
        EXPECT_EQ(fake.CallCount("SetInstallationLocation"), asked + (c.refused ? 0 : 1));
        // This must be an ASSERT, because first() below needs an element in the list. An accepted
        // folder gives no signal from the presenter during the call.
        ASSERT_EQ(processed.size(), c.refused ? 1 : 0);
        if (c.refused) {
            EXPECT_EQ(processed.first().at(0).value<SetLocationStatus>(), SetLocationStatus::FailedDirectoryHoldsFiles);
            // The signal carries the status, the location that stays in force, the refused path
            // and the names found, in that order.
            EXPECT_EQ(processed.first().at(1).toString(), tree.Join("current"));
            EXPECT_EQ(processed.first().at(2).toString(), path);
            EXPECT_EQ(processed.first().at(3).toString(), c.named);
        }
    }
    EXPECT_EQ(ReadFile(tree.Join("notes/todo.txt")), "the user's");
}

TEST_F(PresenterSettingsTest, FileDialogStartsInTheNearestExistingFolder)
{
    TempTree tree;
    const QString existing = tree.MakeDir("tools");
    // Only tools exists, so the search has to climb three levels, past c, b and a.
    fake.answers.installationLocation = existing + "/a/b/c";
    // Neither downloads nor new exists, so this one climbs to the root of the tree. The two
    // answers lead to different folders, which shows that Install mode uses the installation
    // location and Download mode the download location.
    fake.answers.downloadLocation = tree.Path() + "/downloads/new";

    fake.SetMode(InstallMode::None);
    EXPECT_TRUE(presenter->GetFileDialogDefaultFolder().isEmpty());
    fake.SetMode(InstallMode::Install);
    EXPECT_EQ(presenter->GetFileDialogDefaultFolder(), QUrl::fromLocalFile(existing));
    fake.SetMode(InstallMode::Download);
    EXPECT_EQ(presenter->GetFileDialogDefaultFolder(), QUrl::fromLocalFile(tree.Path()));
}

TEST_F(PresenterSettingsTest, InstallationLocationErrorIsAWarningAndEmpty)
{
    // From here the fake throws, and the presenter has to turn the exception into an empty text
    // and a log line.
    fake.SetFailing(true);
    const qsizetype mark = Mark();
    EXPECT_TRUE(presenter->GetInstallationLocation().isEmpty());
    // Comparing the whole list demands exactly one warning with this text.
    EXPECT_EQ(LevelSince(mark, "WARNING"),
              QStringList{"GetInstallationLocation from installer engine has thrown an exception: <FakeInstaller>: "
                          "GetActiveProductInstallationLocation fails."});
}

TEST_F(PresenterSettingsTest, TextsAndVersion)
{
    EXPECT_TRUE(presenter->GetInstallerVersion().isEmpty()) << "no version";
    fake.answers.installerVersion = Core::Version("3.1.4");
    EXPECT_EQ(presenter->GetInstallerVersion(), "3.1.4");

    fake.answers.eulaText = "Licence";
    EXPECT_EQ(presenter->GetEULAText(), "Licence");
    // The licence text is still set in the fake, so the empty result comes from the missing
    // product alone.
    fake.ClearActiveProduct();
    EXPECT_TRUE(presenter->GetEULAText().isEmpty()) << "no active product";

    // No product is active any more at this point, and both values are still derived from the file
    // name: the extension is rtf, and the save path is the home folder plus licence.rtf.
    fake.answers.eulaFilename = "/opt/product/licence.rtf";
    EXPECT_EQ(presenter->GetEulaFileExtension(), "rtf");
    EXPECT_EQ(presenter->GetEulaDefaultSavePath(), QDir::homePath() + "/licence.rtf");

    QSignalSpy accepted(presenter.get(), &DataPresenter::eulaAcceptedChanged);
    presenter->SetEulaAccepted(true);
    presenter->SetEulaAccepted(true);
    // Unlike the recommended flag, this signal comes with every call, even when the value stays
    // true.
    EXPECT_EQ(accepted.count(), 2);
}

TEST_F(PresenterSettingsTest, InstanceIdIsEmptyForTheDefaultInstance)
{
    EXPECT_TRUE(presenter->GetCurrentInstanceId().isEmpty());
    fake.answers.instance = std::make_shared<Core::Utils::BaseInstance>("second");
    EXPECT_EQ(presenter->GetCurrentInstanceId(), "second");
}

class PresenterLinkTest : public PresenterTest {
protected:
    // An empty remote or localFile stands for a guide that lacks that side. Callers keep the
    // returned pointer for as long as they pass the raw one to the presenter.
    std::shared_ptr<ProductUIModel> ProductWithGuide(const QString& remote, const QString& localFile)
    {
        DataModel::LinkResource link;
        link.SetId("gettingstarted");
        link.SetTitle("Getting started");
        link.SetUrl(remote);
        link.SetFileName(localFile);
        return fake.AddInstalledProduct(productIndex, "Product One", {link});
    }
};

TEST_F(PresenterLinkTest, GuideIsTheRemoteLinkWhenReachableElseTheLocalOne)
{
    const QString remote = "https://docs.example.com/start";
    const QString local = "/opt/product/start.html";
    auto both = ProductWithGuide(remote, local);
    auto remoteOnly = ProductWithGuide(remote, "");

    fake.answers.connectionCheckResult = true;
    EXPECT_EQ(presenter->GetInfoLink(both.get()), QUrl(remote));
    // The check gets the address of the guide itself, so reachability is judged by the link and
    // not by some general host.
    EXPECT_EQ(fake.LastArguments("ReturnInternetConnectionCheckResult"), (QVariantList{remote, 1000}));

    // Offline, the product with both links switches to its local file, while the one without a
    // file keeps the remote address.
    fake.answers.connectionCheckResult = false;
    EXPECT_EQ(presenter->GetInfoLink(both.get()), QUrl::fromLocalFile(local));
    EXPECT_EQ(presenter->GetInfoLink(remoteOnly.get()), QUrl(remote)) << "unreachable still beats nothing";
    EXPECT_TRUE(presenter->HasInfoLink(remoteOnly.get()));
    EXPECT_TRUE(presenter->GetInfoLink(nullptr).isEmpty());
    EXPECT_FALSE(presenter->HasInfoLink(nullptr));
}

TEST_F(PresenterLinkTest, LogLinkAndInstallLocation)
{
    auto product = ProductWithGuide("", "");
    fake.answers.userLogLocation = "/tmp/zolva/user.log";
    fake.answers.productLocation = "/opt/product";
    EXPECT_EQ(presenter->GetLogLink(product.get()), QUrl::fromLocalFile("/tmp/zolva/user.log"));
    // The log is looked up by product id and version together, so another version of the same
    // product would be a different key.
    EXPECT_EQ(fake.LastArguments("GetUserLogFileLocation"), QVariantList{"product.one,v=2.0"});
    EXPECT_EQ(presenter->GetInstallLocation(product.get()), "/opt/product");
    EXPECT_TRUE(presenter->GetLogLink(nullptr).isEmpty());
    EXPECT_TRUE(presenter->GetInstallLocation(nullptr).isEmpty());
}

class PresenterProxyTest : public PresenterTest {
protected:
    // The presenter looks for the proxy in its constructor, as PresenterWithoutProxyTest shows, so
    // the proxy has to be among the answers before the presenter is built; setting it in a test
    // body would be too late.
    void PrepareFake() override
    {
        PresenterTest::PrepareFake();
        fake.answers.proxy = &proxy;
    }

    // Must stay declared before proxy, which is constructed with its address. Members are built in
    // this order and destroyed in reverse.
    ZolvaInstaller::Testing::ProxyRecordingDownloadManager downloads;
    Proxy proxy{&downloads};
};

TEST_F(PresenterProxyTest, CustomProxyKeepsTheCredentialsOnlyInTheProxy)
{
    QSignalSpy mode(presenter.get(), &DataPresenter::proxyModeChanged);
    presenter->SetProxyMode(ProxyConfiguration::CustomProxy);
    presenter->SetProxyServer("proxy.example.com");
    presenter->SetProxyPort(3128);
    presenter->SetProxyLogin("alice");
    presenter->SetProxyPassword("s3cret-pw");
    // Taken after the setters, so the search for leaked credentials covers the lines logged from
    // SetProxyFromUI on.
    const qsizetype mark = Mark();

    presenter->SetProxyFromUI();

    // Once the settings are applied, the form forgets login and password. The checks below find
    // them in the download manager and the environment of the proxy, while server and port remain
    // readable in the form.
    EXPECT_TRUE(presenter->GetProxyLogin().isEmpty());
    EXPECT_TRUE(presenter->GetProxyPassword().isEmpty());
    ASSERT_EQ(downloads.proxyCalls.size(), 1);
    EXPECT_EQ(downloads.proxyCalls.at(0),
              std::make_tuple(QString("proxy.example.com"), quint16(3128), QString("alice"), QString("s3cret-pw")));
    EXPECT_TRUE(proxy.GetEnvironment().value("https_proxy").contains("alice:s3cret-pw@"));
    EXPECT_EQ(proxy.GetConfiguration(), ProxyConfiguration::CustomProxy);
    EXPECT_EQ(mode.count(), 1) << "reloaded from the proxy object";
    EXPECT_EQ(presenter->GetProxyServer(), "proxy.example.com");
    EXPECT_EQ(presenter->GetProxyPort(), 3128);
    const QString logged = LinesSince(mark).join('\n');
    EXPECT_TRUE(logged.contains("Setting custom proxy. Server=proxy.example.com Port=3128"));
    // The log may name server and port but neither credential, so each is searched for separately.
    EXPECT_FALSE(logged.contains("alice"));
    EXPECT_FALSE(logged.contains("s3cret-pw"));
}

TEST_F(PresenterProxyTest, PortOutsideTheRangeIsRefused)
{
    // One value above 65535, the highest port, and two below 1. The download manager takes a
    // quint16, in which 70000 would wrap to 4464 and -1 to 65535, so the range has to be checked
    // before the conversion.
    for (int port : {70000, 0, -1}) {
        SCOPED_TRACE(port);
        presenter->SetProxyMode(ProxyConfiguration::CustomProxy);
        presenter->SetProxyServer("proxy.example.com");
        presenter->SetProxyPort(port);
        presenter->SetProxyLogin("alice");
        const qsizetype mark = Mark();

        presenter->SetProxyFromUI();

        // The mark is renewed in each round, so every bad port must log exactly one error of its
        // own.
        EXPECT_EQ(LevelSince(mark, "ERROR").size(), 1);
        // This list is not cleared between rounds and must stay empty over all three ports.
        EXPECT_TRUE(downloads.proxyCalls.isEmpty());
        EXPECT_EQ(proxy.GetConfiguration(), ProxyConfiguration::SystemProxy);
        EXPECT_EQ(presenter->GetProxyLogin(), "alice") << "the form stays for a correction";
    }
}

TEST_F(PresenterProxyTest, SystemAndNoProxySwitchTheDownloadManager)
{
    QSignalSpy changed(&proxy, &Proxy::ProxyChanged);
    // NoProxy comes first because the proxy starts out as SystemProxy. Going there and back makes
    // two real changes, which the count of 2 at the end relies on.
    presenter->SetProxyMode(ProxyConfiguration::NoProxy);
    presenter->SetProxyFromUI();
    EXPECT_EQ(downloads.resetCalls, 1);
    EXPECT_EQ(proxy.GetConfiguration(), ProxyConfiguration::NoProxy);
    EXPECT_EQ(presenter->GetProxyMode(), ProxyConfiguration::NoProxy);

    presenter->SetProxyMode(ProxyConfiguration::SystemProxy);
    presenter->SetProxyFromUI();
    EXPECT_EQ(downloads.systemProxyCalls, QList<bool>{true});
    EXPECT_EQ(proxy.GetConfiguration(), ProxyConfiguration::SystemProxy);
    EXPECT_EQ(changed.count(), 2);
}

// Not based on PresenterTest, since the construction of the presenter without a proxy is itself
// under test and has to happen inside the test body.
class PresenterWithoutProxyTest : public LogLinesTest {};

TEST_F(PresenterWithoutProxyTest, ConstructsWithAWarningAndKeepsSystemProxy)
{
    FakeInstaller installer;
    // Set before the presenter exists, so that the lines logged by its constructor are included.
    const qsizetype mark = Mark();
    DataPresenter presenter(&installer);

    // contains on the list compares whole entries, so the complete message must match and not just
    // a part of it.
    EXPECT_TRUE(LevelSince(mark, "WARNING").contains("Proxy object is null. Cannot connect to its signals."));
    EXPECT_TRUE(LevelSince(mark, "ERROR").contains("Cannot update proxy - proxy object is empty"));
    EXPECT_EQ(presenter.GetProxyMode(), ProxyConfiguration::SystemProxy);
    presenter.SetProxyFromUI();
    // This message differs from the constructor's error, so the same mark still shows that the
    // call logged it.
    EXPECT_TRUE(LevelSince(mark, "ERROR").contains("Empty proxy object. Cannot set proxy parameters"));
}

} // namespace
} // namespace ZolvaInstaller::InstallClient::UI::Testing
