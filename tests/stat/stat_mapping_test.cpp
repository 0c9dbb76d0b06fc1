/*
 * Checks how install fields become a statistics event, without sending anything. VexMapAnonymous
 * turns the named fields into a map of event fields, one of which is a JSON message, and VexPoster
 * wraps that map into the JSON body of the request. The tests parse both texts back and compare
 * values, so escaping is covered as well. Further tests cover the built-in settings and the
 * process-wide field register.
 */
#include "stat/single_register.h"
#include "stat/stat_settings.h"
#include "stat/vex_map_anonymous.h"
#include "stat/vex_poster.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller::Core::Stat;

TEST(CombinedInstallStatusTest, PartsAddUp)
{
    // The number is a sum: install adds 4096, online 256 and anything else there 512, gui 0,
    // silent 16, success 1 and fail 3. Thus fail, silent, offline and remove give 3 + 16 + 512 +
    // 16384 = 16915. Unknown words, including known ones in other capitals, add 0: "SUCCESS" with
    // "modify" and no online text gives 512 + 8192 = 8704.
    const struct {
        const char* status;
        const char* uiMode;
        const char* online;
        const char* mode;
        const char* expected;
    } cases[] = {
        {"success", "gui", "online", "install", "4353"},
        {"success", "gui", "offline", "install", "4609"},
        {"fail", "silent", "offline", "remove", "16915"},
        {"cancel", "cli", "online", "update", "24866"},
        {"success", "Silent", "online", "install", "4353"},
        {"", "", "", "", "512"},
        {"SUCCESS", "gui", "", "modify", "8704"},
        {"fail", "gui", "online", "repair", "12547"},
        {"success", "gui", "online", "download", "20737"},
        {"success", "gui", "online", "none", "257"},
        {"success", "gui", "online", "consoleWriter", "257"},
        {"success", "gui", "online", "Install", "257"},
        {"success", "gui", "online", "no-such-mode", "257"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VexMapAnonymous::GetCombinedInstallStatus(c.status, c.uiMode, c.online, c.mode), c.expected)
            << c.status << " " << c.uiMode << " " << c.online << " " << c.mode;
    }
}

// Uses EXPECT because ASSERT needs a function that returns void. On broken JSON the returned
// object is empty, so the caller's value checks tend to fail too.
QJsonObject ParseObject(const QString& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    return document.object();
}

TEST(VexMapAnonymousTest, EmptyFieldsStillGiveEveryMappedField)
{
    VexMapAnonymous mapper;
    const QMap<QString, QString> mapped = mapper.Map({});
    // QMap returns its keys in ascending order, so the list can be compared as a whole.
    EXPECT_EQ(mapped.keys(), QStringList({"EventId", "EventKey", "EventTime", "Id", "Message", "ProductId"}));
    EXPECT_EQ(mapped.value("EventId"), "install-min");
    EXPECT_EQ(mapped.value("EventKey"), StatSettings::Built().eventKey);
    EXPECT_EQ(mapped.value("EventTime"), "");
    EXPECT_EQ(mapped.value("Id"), "");
    // The form is "[", Platform, "] ", ProductName, so two empty fields leave the brackets and a
    // space.
    EXPECT_EQ(mapped.value("ProductId"), "[] ");
    const QJsonObject message = ParseObject(mapped.value("Message"));
    EXPECT_EQ(message.value("product_name").toString(), "[] ");
    // Matches the row of empty texts in the status table: only the 512 for "not online" remains.
    EXPECT_EQ(message.value("install_status").toString(), "512");
    EXPECT_EQ(message.value("lic_type").toString(), "");
    EXPECT_EQ(message.value("support_code").toString(), "");
    EXPECT_EQ(message.value("product_tag").toString(), "");
}

// Values with quotes and backslashes stay values: the message and the body
// are JSON that parses back to the same texts.
TEST(VexMapAnonymousTest, QuotesAndBackslashesStayText)
{
    // The licence text is a, backslash, quote, b. Inserted without escaping, it would read as an
    // escaped quote and come back without its backslash.
    const QMap<QString, QString> fields = {
        {"Platform", "Mac"},        {"ProductName", "Studio \"Pro\" C:\\tools 2.1"},
        {"PackageId", "pkg,v=2.1"}, {"InstallStatus", "success"},
        {"UIMode", "gui"},          {"OnlineFlag", "online"},
        {"InstallMode", "install"}, {"LicenseType", "a\\\"b"},
    };
    VexMapAnonymous mapper;
    const QMap<QString, QString> mapped = mapper.Map(fields);
    EXPECT_EQ(mapped.value("ProductId"), "[Mac] Studio \"Pro\" C:\\tools 2.1");
    EXPECT_EQ(mapped.value("Id"), "pkg,v=2.1");
    // Message is itself JSON carried as text, and the body escapes it once more, so the two levels
    // are parsed separately.
    const QJsonObject message = ParseObject(mapped.value("Message"));
    EXPECT_EQ(message.value("product_name").toString(), "[Mac] Studio \"Pro\" C:\\tools 2.1");
    EXPECT_EQ(message.value("lic_type").toString(), "a\\\"b");
    EXPECT_EQ(message.value("install_status").toString(), "4353");

    VexPoster poster;
    const QString body = poster.BuildRequest(mapped);
    const QJsonObject event = ParseObject(body).value("Event").toObject();
    const QJsonArray context = event.value("ContextData").toArray();
    // Five of the six mapped fields: EventTime is a member of the event and gets no element here.
    ASSERT_EQ(context.size(), 5);
    QStringList keys;
    for (const auto& element : context) {
        const QJsonObject pair = element.toObject();
        keys << pair.value("key").toString();
        EXPECT_EQ(pair.value("value").toString(), mapped.value(pair.value("key").toString()));
    }
    EXPECT_EQ(keys, QStringList({"EventId", "EventKey", "Id", "Message", "ProductId"}));
}

TEST(VexPosterTest, BodyHasTheEventMembersInOrder)
{
    VexMapAnonymous mapper;
    const QString body = VexPoster().BuildRequest(mapper.Map({{"PackageId", "p1"}}));
    const QJsonObject root = ParseObject(body);
    EXPECT_EQ(root.keys(), QStringList({"Event"}));
    const QJsonObject event = root.value("Event").toObject();
    const StatSettings& settings = StatSettings::Built();
    EXPECT_EQ(event.value("EventId").toString(), settings.eventTypeId);
    EXPECT_EQ(event.value("EventTime").toString(), "");
    EXPECT_EQ(event.value("EventKey").toString(), settings.eventKey);
    EXPECT_EQ(event.value("DomainId").toString(), settings.domainId);
    EXPECT_EQ(event.value("SessionId").toString(), "00000000-0000-0000-0000-000000000001");
    EXPECT_TRUE(event.value("ContextData").isArray());
    // The order is read from the raw text, since QJsonObject sorts its keys. Starting at -1 makes
    // a missing first member fail, because indexOf then returns -1 too. The colon in each pattern
    // keeps it from matching a name that is used as a value.
    qsizetype previous = -1;
    for (const char* member :
         {"\"EventId\":", "\"EventTime\":", "\"EventKey\":", "\"ContextData\":", "\"DomainId\":", "\"SessionId\":"}) {
        const qsizetype at = body.indexOf(member);
        EXPECT_GT(at, previous) << member;
        previous = at;
    }
    EXPECT_FALSE(body.contains("\"key\": \"EventTime\"")) << "no element for EventTime";
}

TEST(StatSettingsTest, BuildSettingsHaveTheirForms)
{
    const StatSettings& settings = StatSettings::Built();
    const QRegularExpression guid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    EXPECT_TRUE(guid.match(settings.eventTypeId).hasMatch()) << settings.eventTypeId.toStdString();
    EXPECT_TRUE(guid.match(settings.domainId).hasMatch()) << settings.domainId.toStdString();
    EXPECT_EQ(settings.eventKey.size(), 24);
    for (const QString& url : {settings.releaseUrl, settings.debugUrl}) {
        EXPECT_TRUE(url.startsWith("https://")) << url.toStdString();
        EXPECT_TRUE(
            url.endsWith("/orchestrator/api/yopadata/RecordYopaData?deviceId=00000000-0000-0000-0000-000000000001"));
    }
    EXPECT_NE(settings.releaseUrl, settings.debugUrl);
    // The key is cut out and nothing takes its place, while the text around it stays.
    EXPECT_EQ(HideEventKey("key=" + settings.eventKey + "."), "key=.");
}

TEST(SingleRegisterTest, FieldsAreSetAndReplaced)
{
    SingleRegister& fields = SingleRegister::Get();
    // One instance serves the whole process, so the fields set below stay set for later tests in
    // the same run.
    EXPECT_EQ(&fields, &SingleRegister::Get());
    fields.RegField("UIMode", "gui");
    fields.RegField("OnlineFlag", "offline");
    fields.RegField("OnlineFlag", "online");
    EXPECT_EQ(fields.GetFields().value("UIMode"), "gui");
    EXPECT_EQ(fields.GetFields().value("OnlineFlag"), "online");
    EXPECT_EQ(fields.GetFields().keys().count("OnlineFlag"), 1);
}

} // namespace
