// The usage event after a run, posted to the local test server that stands
// in for the statistics service, with a probe that asks no name server.
#include "stat/data_source.h"
#include "stat/single_register.h"
#include "stat/vex_poster.h"
#include "tests/installclient/facade/texts_fixture.h"
#include "tests/support/http_test_server.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace ZolvaInstaller;
using Core::InstallMode;
using InstallClient::ExecutionStatus;
using InstallClient::IInstaller;
using InstallClient::Installer;
using InstallClient::YopaConsentStatus;
using Testing::EnvironmentOverride;
using Testing::HttpFault;

namespace {

// Both the normal answer and the dropped connection are registered under this path, so it has to
// match the one the statistics are posted to.
const QByteArray servicePath = "/orchestrator/api/yopadata/RecordYopaData";

// The order in which one facade reported the start and the end of sending.
class SendingRecord {
public:
    // The handlers keep a pointer to this record while their connections last as long as the
    // facade. The record must therefore stay alive until the sending has ended, which is what
    // waiting on Ended ensures.
    explicit SendingRecord(Installer& installer) : finished(&installer, &IInstaller::StatisticsSendingFinished)
    {
        QObject::connect(&installer, &IInstaller::StatisticsSendingStarted, &installer,
                         [this] { events << "started"; });
        QObject::connect(&installer, &IInstaller::StatisticsSendingFinished, &installer,
                         [this] { events << "finished"; });
    }
    // Waits for the end when it has not come yet.
    bool Ended() { return events.contains("finished") || finished.wait(20000); }

    // Keeps repeats as well as order: a second end would show as started, finished, finished.
    QStringList events;

private:
    // Used only for waiting. It notices just the emissions that come during the wait, so Ended
    // looks at the events first; an end that came inside SendStatistics would otherwise cost the
    // full 20 seconds.
    QSignalSpy finished;
};

class StatisticsTest : public Testing::FacadeWithProductTest {
protected:
    void SetUp() override
    {
        FacadeWithProductTest::SetUp();
        // An empty JSON object is answer enough for the sending to finish with result 0.
        server.Serve(servicePath, "{}");
        // The origin is taken from the poster's own target, so the replacement in MakeSender
        // matches whatever address the build uses. Only scheme and host are kept; the path stays
        // in the request.
        const QUrl service(Core::Stat::VexPoster::TargetUrl());
        serviceOrigin = service.scheme() + "://" + service.host();
    }

    // A facade whose statistics reach the test server as if from outside
    // the maker's network.
    std::unique_ptr<Installer> MakeSender(InstallMode mode, YopaConsentStatus consent)
    {
        auto installer = MakeInstallerWithProduct(mode);
        // Swaps the origin for the test server's and leaves the path, so the post arrives at the
        // path served in SetUp.
        installer->SetReplaceUrl(serviceOrigin, server.Url(""));
        installer->SetStatisticsSourceProbe(Outside());
        // Given to the facade directly, so a yes or no here does not depend on a stored answer;
        // Unknown does look at the file.
        installer->SetYopaConsentStatus(consent);
        return installer;
    }

    // Two functions: the first gives a name, the second the addresses for a name. Both answer at
    // once with values reserved for documentation and tests, so no name server is involved.
    static Core::Stat::SourceProbe Outside()
    {
        return {[] { return QString("example.test"); },
                [](const QString&) { return QList<QHostAddress>{QHostAddress("192.0.2.7")}; }};
    }

    // Sends and waits for the end; the record of both signals.
    static QStringList Send(Installer& installer, ExecutionStatus status)
    {
        // Connected before the call, because the start may be reported while SendStatistics is
        // still running.
        SendingRecord record(installer);
        installer.SendStatistics(status);
        // An expectation and not an assertion, since a fatal assertion cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(record.Ended());
        return record.events;
    }

    // Counts since the server was created; cases that share a test add up.
    qsizetype Posts() const { return server.Requests("POST").size(); }

    // A null value unsets the variable. These members are set up before SetUp runs, so switches or
    // proxies in the developer's environment neither stop the sending nor divert it from the test
    // server.
    EnvironmentOverride noTest{"ZOLVA_STATISTICS_TEST", nullptr};
    EnvironmentOverride noDisable{"ZOLVA_STATISTICS_DISABLE", nullptr};
    EnvironmentOverride noSuppression{"ZOLVA_SUPPRESS_INTERNET_CONNECTION", nullptr};
    EnvironmentOverride noHttpProxy{"http_proxy", nullptr};
    EnvironmentOverride noHttpsProxy{"https_proxy", nullptr};
    EnvironmentOverride noAllProxy{"all_proxy", nullptr};
    Testing::HttpTestServer server;
    QString serviceOrigin;
};

const QStringList startedThenFinished{"started", "finished"};

TEST_F(StatisticsTest, WithConsentOneEventWithTheEightFieldsIsPosted)
{
    const auto installer = MakeSender(InstallMode::Install, YopaConsentStatus::Yes);
    // A run that succeeded with failures is reported as "success", as the InstallStatus field
    // below shows.
    EXPECT_EQ(Send(*installer, ExecutionStatus::SuccessWithFail), startedThenFinished);
    ASSERT_EQ(Posts(), 1);

    // The register is shared by the whole process, so it shows the fields of the latest send,
    // whichever facade made it.
    const QMap<QString, QString>& fields = Core::Stat::SingleRegister::Get().GetFields();
    EXPECT_EQ(fields.value("ProductName"), "Zolva Suite 2024.1");
    EXPECT_EQ(fields.value("InstallStatus"), "success");
    EXPECT_EQ(fields.value("Platform"), "Mac");
    EXPECT_EQ(fields.value("PackageId"), "zolva.suite,v=2024.1,l=en-us");
    EXPECT_EQ(fields.value("InstallMode"), "install");
    // Both checks are needed: value also gives an empty string for a key that is absent, so only
    // contains proves that the field is there.
    for (const char* empty : {"ProductTag", "LicenseType", "SupportCode"}) {
        EXPECT_TRUE(fields.contains(empty)) << empty;
        EXPECT_EQ(fields.value(empty), QString()) << empty;
    }
    const QString body = QString::fromUtf8(server.Requests("POST").first().body);
    EXPECT_TRUE(body.contains("zolva.suite,v=2024.1,l=en-us")) << body.toStdString();
    // The posted product id is the platform in brackets followed by the product name.
    EXPECT_TRUE(body.contains("[Mac] Zolva Suite 2024.1")) << body.toStdString();
    EXPECT_TRUE(Logged().contains("SendStatistics: sending anonymous statistics finished with result 0"));

    // The listing went to both logs, without the event key.
    const QString separator(100, '-');
    for (const QStringList& lines : {UserLogged(), Logged()}) {
        const qsizetype start = lines.indexOf("Anonymous statistics fields: ");
        // At least 1, because the separator is read from the line before; a missing heading would
        // give -1.
        ASSERT_GE(start, 1);
        EXPECT_EQ(lines.at(start - 1), separator);
        EXPECT_EQ(lines.at(start + 1), "    EventId = 'install-min'");
        EXPECT_EQ(lines.at(start + 3), "    Id = 'zolva.suite,v=2024.1,l=en-us'");
        EXPECT_EQ(lines.at(start + 5), "    ProductId = '[Mac] Zolva Suite 2024.1'");
        // Five field lines stand between the heading and this separator, at offsets 1 to 5. The
        // block from the heading to the last field is thus the six lines searched for the key
        // below.
        EXPECT_EQ(lines.at(start + 6), separator);
        EXPECT_FALSE(lines.mid(start, 6).join('\n').contains("EventKey"));
    }
}

// Consent is refused here, yet the fields are filled in all the same, so the texts can be checked
// without a post.
TEST_F(StatisticsTest, TheStatusTextFollowsTheOutcome)
{
    const auto installer = MakeSender(InstallMode::Remove, YopaConsentStatus::No);
    // Six outcomes share three texts: a rollback counts as a failure, and an unknown outcome gives
    // an empty text.
    const std::vector<std::pair<ExecutionStatus, QString>> outcomes{
        {ExecutionStatus::Success, "success"}, {ExecutionStatus::SuccessWithFail, "success"},
        {ExecutionStatus::Rollback, "fail"},   {ExecutionStatus::Fail, "fail"},
        {ExecutionStatus::Cancel, "cancel"},   {ExecutionStatus::Unknown, ""},
    };
    for (const auto& [status, text] : outcomes) {
        Send(*installer, status);
        EXPECT_EQ(Core::Stat::SingleRegister::Get().GetFields().value("InstallStatus"), text);
        EXPECT_EQ(Core::Stat::SingleRegister::Get().GetFields().value("InstallMode"), "remove");
    }
}

TEST_F(StatisticsTest, WithoutConsentNothingIsPostedButTheFieldsAreListed)
{
    // Unknown reads the stored answer first: a missing file is a no, and
    // "x" stays unknown. Neither sends.
    struct Case {
        const char* name;
        YopaConsentStatus consent;
        QByteArray stored; // empty: no file
        YopaConsentStatus after;
    };
    // The first case stores "1" beside an explicit no, to show that the facade's own answer wins
    // over the file.
    const Case cases[] = {
        {"no", YopaConsentStatus::No, "1", YopaConsentStatus::No},
        {"unknown, no file", YopaConsentStatus::Unknown, "", YopaConsentStatus::No},
        {"unknown, unreadable answer", YopaConsentStatus::Unknown, "x", YopaConsentStatus::Unknown},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case starts without the file, so the answer stored for the one before cannot be
        // read again.
        QFile::remove(ConsentFile());
        if (!test.stored.isEmpty()) {
            Testing::WriteFileAt(ConsentFile(), test.stored);
        }
        // Both logs keep growing across the cases, so their lengths are noted before the facade is
        // made and only later lines are searched.
        const qsizetype userLines = UserLogged().size();
        const qsizetype mainLines = Logged().size();
        const auto installer = MakeSender(InstallMode::Install, test.consent);
        EXPECT_EQ(Send(*installer, ExecutionStatus::Success), startedThenFinished);
        // With no file the unknown answer turns into a no; with an answer that cannot be read it
        // stays unknown.
        EXPECT_EQ(installer->GetYopaConsentStatus(), test.after);
        EXPECT_EQ(Core::Stat::SingleRegister::Get().GetFields().value("PackageId"), "zolva.suite,v=2024.1,l=en-us");
        for (const QStringList& lines : {UserLogged().mid(userLines), Logged().mid(mainLines)}) {
            EXPECT_TRUE(lines.contains("Anonymous statistics fields: "));
            EXPECT_TRUE(lines.contains("    Id = 'zolva.suite,v=2024.1,l=en-us'"));
            EXPECT_TRUE(lines.contains("SendStatistics: Anonymous statistics was not sent: no consent"));
        }
    }
    // Had any of them posted, it would be on the server before this one.
    const auto consenting = MakeSender(InstallMode::Install, YopaConsentStatus::Yes);
    Send(*consenting, ExecutionStatus::Success);
    // Three cases without consent add 0 and the last send adds 1.
    EXPECT_EQ(Posts(), 1);
}

// Whatever stops the sending, a listener gets one start and one end and can rely on the end to go
// on. The cases differ in where the sending stops, and the log line proves it was the intended
// place.
TEST_F(StatisticsTest, EveryPathReportsStartedThenFinishedOnce)
{
    struct Case {
        const char* name;
        InstallMode mode;
        bool product;
        const char* suppress;
        const char* disable;
        bool serverDrops;
        QString line;
    };
    const std::vector<Case> cases{
        {"no product", InstallMode::Install, false, nullptr, nullptr, false, "SendStatistics: activeProduct is NULL"},
        {"internet suppressed", InstallMode::Install, true, "1", nullptr, false,
         "Sending statistics is cancelled due to Internet connection is suppressed"},
        {"mode none", InstallMode::None, true, nullptr, nullptr, false,
         "SendStatistics: Anonymous statistics was not sent: ExternalSource=1, RegularMode=0"},
        {"console writer", InstallMode::ConsoleWriter, true, nullptr, nullptr, false,
         "SendStatistics: Anonymous statistics was not sent: ExternalSource=1, RegularMode=0"},
        {"disabled by the environment", InstallMode::Install, true, nullptr, "1", false,
         "Statistics is not sending due to ZOLVA_STATISTICS_DISABLE is set to 1"},
        {"server closes the connection", InstallMode::Repair, true, nullptr, nullptr, true,
         "SendStatistics: sending anonymous statistics finished with result "},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A null entry unsets the variable for the case, so each case has only its own switch
        // turned on.
        EnvironmentOverride suppress("ZOLVA_SUPPRESS_INTERNET_CONNECTION", test.suppress);
        EnvironmentOverride disable("ZOLVA_STATISTICS_DISABLE", test.disable);
        server.ClearFaults();
        if (test.serverDrops) {
            // The server takes the request and closes the connection without answering, so the
            // post is counted but the sending fails.
            server.AddFault(servicePath, HttpFault::Make(HttpFault::Kind::DropAfter, 0));
        }
        const auto installer = MakeSender(test.mode, YopaConsentStatus::Yes);
        if (!test.product) {
            // MakeSender always loads a product, so the case without one takes it away again.
            installer->SetActiveProduct(nullptr);
        }
        const qsizetype before = Logged().size();
        SendingRecord record(*installer);
        installer->SendStatistics(ExecutionStatus::Success);
        ASSERT_TRUE(record.Ended());
        // Whatever the event loop still holds for this call adds no second end.
        QCoreApplication::processEvents();
        EXPECT_EQ(record.events, startedThenFinished);
        const QStringList lines = Logged().mid(before);
        bool found = false;
        for (const QString& line : lines) {
            // Only the beginning is compared, because the last case ends in a result number that
            // is not fixed. The check below merely rules out 0, the result of a successful send.
            found = found || line.startsWith(test.line);
        }
        EXPECT_TRUE(found) << test.line.toStdString();
        if (test.serverDrops) {
            EXPECT_FALSE(lines.contains("SendStatistics: sending anonymous statistics finished with result 0"));
        }
    }
    EXPECT_EQ(Posts(), 1); // only the dropped one reached the server
}

TEST_F(StatisticsTest, WithoutAnEnglishResourceTheProductNameIsOneBlank)
{
    // Changed before the facade is made, as that is when the product is loaded. German is now the
    // only language left.
    Testing::EditProductDisplay(package, [](QJsonObject& display) {
        display.insert("localized",
                       QJsonArray{QJsonObject{{"language", "de-de"}, {"title", "Zolva Paket"}, {"version", "2024.1"}}});
    });
    const auto installer = MakeSender(InstallMode::Modify, YopaConsentStatus::No);
    Send(*installer, ExecutionStatus::Success);
    // The German title is not used as a replacement; the name is a single blank and not an empty
    // string.
    EXPECT_EQ(Core::Stat::SingleRegister::Get().GetFields().value("ProductName"), " ");
    EXPECT_EQ(Core::Stat::SingleRegister::Get().GetFields().value("InstallMode"), "modify");
}

TEST_F(StatisticsTest, ThePlatformIsTheBuildSettingMacByDefault)
{
    // The same value appears as the Platform field and in the brackets of the posted product id.
    EXPECT_EQ(Core::Stat::GetPlatform(), "Mac");
}

TEST_F(StatisticsTest, TheEndOfARunSendsThenStoresTheConsent)
{
    // Nothing stored and nothing asked: the run counts as a no, sends
    // nothing, and leaves "0" behind.
    const auto installer = MakeSender(InstallMode::Install, YopaConsentStatus::Unknown);
    SendingRecord record(*installer);
    // Emitted by hand, so no run is needed: what is tested is the facade's reaction to its own
    // signal.
    emit installer->installationCompleted(ExecutionStatus::Success);
    EXPECT_TRUE(record.events.isEmpty()); // the reactions are queued
    // Delivers only the queued calls addressed to this facade, which is enough to set the
    // reactions going.
    QCoreApplication::sendPostedEvents(installer.get(), QEvent::MetaCall);
    ASSERT_TRUE(record.Ended());
    EXPECT_EQ(record.events, startedThenFinished);
    // The stored answer and the facade's own status agree afterwards, so the next run finds a
    // plain no.
    EXPECT_EQ(Testing::ReadFile(ConsentFile()), "0");
    EXPECT_EQ(installer->GetYopaConsentStatus(), YopaConsentStatus::No);
    EXPECT_EQ(Posts(), 0);
}

// The source check asks a name server; one that does not answer holds
// neither the facade's thread nor the end of the sending past its budget,
// and with the statistics switched off it is not asked at all.
TEST_F(StatisticsTest, ANameServerThatDoesNotAnswerHoldsNeitherTheThreadNorTheEnd)
{
    // Held by a shared pointer that the lookup copies, because a blocked lookup can outlast the
    // facade and the loop pass that started it.
    struct Probe {
        QSemaphore release;
        std::atomic<int> asked{0};
        std::atomic<bool> answered{false};
    };
    const auto probe = std::make_shared<Probe>();
    const Core::Stat::SourceProbe silent{[] { return QString("example.test"); },
                                         [probe](const QString&) {
                                             ++probe->asked;
                                             // Long enough that a caller waiting for it shows.
                                             probe->release.tryAcquire(1, 60000);
                                             // Set only after the wait, so as long as it is false
                                             // the lookup has not answered.
                                             probe->answered = true;
                                             return QList<QHostAddress>{QHostAddress("192.0.2.7")};
                                         }};
    // The disabled pass has to come first, since the counter is never reset: it must still be 0
    // there and reaches 1 in the second pass. The cast gives both entries one type, which the list
    // needs.
    for (const char* disable : {"1", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(disable ? "statistics disabled" : "statistics enabled");
        EnvironmentOverride disabled("ZOLVA_STATISTICS_DISABLE", disable);
        const auto installer = MakeSender(InstallMode::Install, YopaConsentStatus::Yes);
        installer->SetStatisticsSourceProbe(silent);
        // Far shorter than the 60 seconds the lookup may block, so an end that arrives in time can
        // only come from the budget running out.
        installer->SetStatisticsSourceBudget(200);
        const qsizetype before = Logged().size();
        SendingRecord record(*installer);

        installer->SendStatistics(ExecutionStatus::Success);
        // Back on this thread while the name server is still silent.
        EXPECT_FALSE(probe->answered.load());
        ASSERT_TRUE(record.Ended());
        EXPECT_FALSE(probe->answered.load()) << "the end came within the budget, not with the answer";
        EXPECT_EQ(record.events, startedThenFinished);
        if (disable) {
            EXPECT_EQ(probe->asked.load(), 0);
        } else {
            // The lookup runs on another thread and may begin later than the call, so its counter
            // is waited for and not read once.
            EXPECT_TRUE(Testing::WaitUntil([&] { return probe->asked.load() == 1; }, 20000));
            EXPECT_TRUE(Logged().mid(before).contains(
                "SendStatistics: Anonymous statistics was not sent: the network source was not known within 200 ms"));
        }
    }
    // One permit is enough: only the enabled pass asked, so one lookup is waiting.
    probe->release.release();
    ASSERT_TRUE(Testing::WaitUntil([&] { return probe->answered.load(); }, 20000));
    // A late answer adds nothing.
    QCoreApplication::processEvents();
    // Consent was given and the late address is the one that lets other tests send, yet nothing is
    // posted once the end has been reported.
    EXPECT_EQ(Posts(), 0);
}

} // namespace
