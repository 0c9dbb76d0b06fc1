// The update check against channel and package manifests published on the
// test server: what it fetches, which newer version it chooses and what it
// reports.
#include "tests/installclient/update/update_check_fixture.h"
#include "tests/support/wait_until.h"

#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

using namespace ZolvaInstaller;
using InstallClient::ExecutionStatus;
using Testing::CheckOutcome;
using Testing::TestProductEntry;
using Testing::TestReference;
using Testing::TestServedManifest;
using Testing::Titles;

namespace {

class ProductUpdateCheckTest : public Testing::UpdateCheckTest {};

TEST_F(ProductUpdateCheckTest, ProductsSharingAChannelFetchItOnceIntoOneFolder)
{
    // One package manifest offers both languages, so the two products can each find their update
    // without a second package being fetched.
    const TestServedManifest package = PublishPackage("/packages/2.0.json", {Offered("2.0"), Offered("2.0", "de-de")});
    const TestServedManifest channel = PublishChannel("/channels/main.json", {Entry("2.0", package)});
    InstallProduct("english", "1.0", {ChannelInclude(channel)});
    InstallProduct("german", "1.0", {ChannelInclude(channel)}, "de-de");

    const CheckOutcome outcome = RunCheck();

    EXPECT_EQ(outcome.status, ExecutionStatus::Success);
    EXPECT_EQ(Titles(outcome.result),
              (QMap<QString, QString>{{"zolva.product,v=1.0", "2.0"}, {"zolva.product,v=1.0,l=de-de", "2.0 de-de"}}));
    // Two products ask for the same four files, yet each file may be requested only once.
    for (const QString& path : QStringList{"/channels/main.json", "/channels/main.json.sig", "/packages/2.0.json",
                                           "/packages/2.0.json.sig"}) {
        EXPECT_EQ(Gets(path), 1) << path.toStdString();
    }
    const QStringList folders = Testing::ChannelFolders(LogFolder());
    ASSERT_EQ(folders.size(), 1) << "the second product shares the first one's folder";
    EXPECT_EQ(Testing::ReadFile(folders.first() + "/channel.json"), channel.content);
    EXPECT_EQ(Testing::ReadFile(folders.first() + "/channel.json.sig"), channel.signature);
    EXPECT_EQ(Testing::ReadFile(folders.first() + "/packagemanifest.json"), package.content);
    // The "over" events come once per stage, not once per product, and the channel stage ends
    // before the package stage does, because the package urls are read from the channel manifests.
    EXPECT_EQ(outcome.events,
              (QStringList{"progress 1", "channel over", "package over", "progress 0", "finished Success"}));
    const QStringList logged = Logged();
    // Sharing the fetch must not hide a product from the log: the line is written for both, with
    // the same channel url.
    for (const QString& product : QStringList{"zolva.product,v=1.0", "zolva.product,v=1.0,l=de-de"}) {
        EXPECT_TRUE(
            logged.contains(QString("<ProductUpdateChecker::Start> Add channelmanifest with url '%1' for product '%2'.")
                                .arg(channel.url, product)));
    }
}

// Whoever tells the user about waits hears of every file of a check as it
// is asked for and once it has ended, also of one the server refuses: none
// is left waited for after the check.
TEST_F(ProductUpdateCheckTest, EveryFetchOfACheckIsToldAsItStartsAndEnds)
{
    const TestServedManifest package = PublishPackage("/packages/2.0.json", {Offered("2.0")});
    const TestServedManifest channel = PublishChannel("/channels/main.json", {Entry("2.0", package)});
    // Only the GET of the package signature is refused, so the other three files arrive as usual
    // and this one must still be told as ended.
    server.AddFault("/packages/2.0.json.sig", Testing::HttpFault::WithStatus(404).ForMethod("GET"));
    InstallProduct("installed", "1.0", {ChannelInclude(channel)});
    QStringList started;
    QStringList ended;
    QObject::connect(checker.get(), &InstallClient::ProductUpdateChecker::FetchStarted,
                     [&started](const QString& url) { started << url; });
    // The end handler reads the list the start handler fills, so an end told before its start is
    // caught at that moment and not only in the totals afterwards.
    QObject::connect(checker.get(), &InstallClient::ProductUpdateChecker::FetchEnded, [&](const QString& url) {
        EXPECT_TRUE(started.contains(url)) << url.toStdString() << " ended before it started";
        ended << url;
    });

    const CheckOutcome outcome = RunCheck();

    ASSERT_FALSE(outcome.events.isEmpty());
    // The order of the fetches and repeated tellings of one url are not under test. Sorting puts
    // "/channels/" before "/packages/" and a manifest before its ".sig", which is the order of the
    // expected list.
    std::sort(started.begin(), started.end());
    started.removeDuplicates();
    EXPECT_EQ(started, (QStringList{channel.url, channel.signatureUrl, package.url, package.signatureUrl}));
    for (const QString& url : std::as_const(started)) {
        EXPECT_TRUE(ended.contains(url)) << url.toStdString() << " is still told as waited for";
    }
}

// One channel entry: a published package manifest of package "zolva.pkg"
// (or another id or type) offering products of "zolva.product".
struct Published {
    // Version of the package as the channel lists it. It is compared with installed package
    // versions, while the products in the offered list carry their own versions, which may differ.
    QString version;
    QList<TestProductEntry> offered;
    QString type = "packagemanifest";
    QString id = "zolva.pkg";
};

// A row describes one channel shared by the row's installed products. The title of the expected
// update tells which offered entry was chosen, so titles within a row must differ wherever the
// choice matters.
struct SelectionCase {
    const char* name;
    // Installed package and product versions, "<version>[:<language>]".
    QStringList installed;
    // Version range put on the channel include; left empty, the include sets no limit. "[1.0,3.0)"
    // admits 2.0 but not 3.0.
    QString range;
    // The order counts: it becomes the order of the channel's entries, and the first of two equal
    // versions wins.
    QList<Published> channel;
    // Installed product -> title of its update.
    QMap<QString, QString> updates;
};

// Takes a title of its own so that two entries with the same version can be told apart in the
// result, as in FirstOfEqualVersionsStays. The type lets a row offer something that is no product.
TestProductEntry Titled(const QString& version, const QString& title, const QString& type = "product")
{
    return TestProductEntry{"zolva.product", version, {}, type, title};
}

// The title is the version, followed by the language if there is one: "3.0" or "1.5 de-de".
// Expected updates can therefore be written as versions.
TestProductEntry Product(const QString& version, const QString& language = {})
{
    return TestProductEntry{"zolva.product", version, language, "product",
                            version + (language.isEmpty() ? QString() : " " + language)};
}

class UpdateSelectionTest : public Testing::UpdateCheckTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(UpdateSelectionTest, ChoosesTheNewerVersionAsTheTableSays)
{
    const SelectionCase& c = GetParam();
    QList<TestReference> entries;
    // The index gives every entry a path of its own, so entries with equal versions do not
    // overwrite each other on the server.
    for (qsizetype i = 0; i < c.channel.size(); ++i) {
        const Published& published = c.channel.at(i);
        const TestServedManifest package = PublishPackage(QString("/packages/%1.json").arg(i), published.offered);
        // Type and id of the row go only into the channel entry, which is where entries of another
        // id or type are to be passed over.
        entries << Entry(published.version, package, published.type, published.id);
    }
    const TestServedManifest channel = PublishChannel("/channel.json", entries);
    for (qsizetype i = 0; i < c.installed.size(); ++i) {
        // "2.0:de-de" splits into version and language. "1.0" has no second part, and value(1)
        // then yields an empty string where an index access would be out of range.
        const QStringList parts = c.installed.at(i).split(':');
        InstallProduct(QString("installed%1").arg(i), parts.first(), {ChannelInclude(channel, c.range)},
                       parts.value(1));
    }

    const CheckOutcome outcome = RunCheck();

    // Finding no update is a success as well, so the status is the same for the rows that expect
    // an empty map.
    EXPECT_EQ(outcome.status, ExecutionStatus::Success);
    EXPECT_EQ(Titles(outcome.result), c.updates);
}

// The highest package version wins wherever it is listed, and 2.0 and 2.0.0 count as equal.
// Baselines are kept per language: German 2.0 does not stop the English 1.0 from being updated to
// 1.5, while German 1.5 is no update for German 2.0. Inside a package the first newer product is
// taken, not the highest: of a component 5.0 and products 0.5, 3.0 and 4.0, the component has the
// wrong type, 0.5 is older, and 3.0 ends the search before 4.0.
INSTANTIATE_TEST_SUITE_P(
    Versions, UpdateSelectionTest,
    ::testing::Values(
        SelectionCase{"RangeOfTheIncludeCapsTheChoice",
                      {"1.0"},
                      "[1.0,3.0)",
                      {{"2.0", {Product("2.0")}}, {"3.0", {Product("3.0")}}},
                      {{"zolva.product,v=1.0", "2.0"}}},
        SelectionCase{"HighestListedFirstWins",
                      {"1.0"},
                      {},
                      {{"3.0", {Product("3.0")}}, {"2.0", {Product("2.0")}}},
                      {{"zolva.product,v=1.0", "3.0"}}},
        SelectionCase{"HighestListedLastWins",
                      {"1.0"},
                      {},
                      {{"2.0", {Product("2.0")}}, {"3.0", {Product("3.0")}}},
                      {{"zolva.product,v=1.0", "3.0"}}},
        SelectionCase{"FirstOfEqualVersionsStays",
                      {"1.0"},
                      {},
                      {{"2.0", {Titled("2.0", "first")}}, {"2.0.0", {Titled("2.0", "second")}}},
                      {{"zolva.product,v=1.0", "first"}}},
        SelectionCase{"OtherIdsAndTypesAreIgnored",
                      {"1.0"},
                      {},
                      {{"9.0", {Product("9.0")}, "packagemanifest", "zolva.other"},
                       {"8.0", {Product("8.0")}, "contentmanifest"},
                       {"2.0", {Product("2.0")}}},
                      {{"zolva.product,v=1.0", "2.0"}}},
        SelectionCase{
            "NothingAboveTheInstalledPackage", {"2.0"}, {}, {{"2.0", {Product("3.0")}}, {"1.5", {Product("3.0")}}}, {}},
        SelectionCase{"HighestInstalledVersionIsTheBaseline", {"1.0", "2.0"}, {}, {{"2.5", {Product("1.5")}}}, {}},
        SelectionCase{"NewerThanEveryInstalledVersionIsRecordedForAll",
                      {"1.0", "2.0"},
                      {},
                      {{"3.0", {Product("3.0")}}},
                      {{"zolva.product,v=1.0", "3.0"}, {"zolva.product,v=2.0", "3.0"}}},
        SelectionCase{"AnotherLanguageDoesNotRaiseTheBaseline",
                      {"1.0", "2.0:de-de"},
                      {},
                      {{"3.0", {Product("1.5"), Product("1.5", "de-de")}}},
                      {{"zolva.product,v=1.0", "1.5"}}},
        SelectionCase{
            "FirstNewerProductEntryOfThePackageWins",
            {"1.0"},
            {},
            {{"2.0", {Titled("5.0", "component", "component"), Product("0.5"), Product("3.0"), Product("4.0")}}},
            {{"zolva.product,v=1.0", "3.0"}}}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

struct DamageCase {
    const char* name;
    bool truncated; // else empty
    // Whether the include lists checksums for the channel files; without them the signature is
    // what the manifest is checked against.
    bool withChecksums;
};

class DamagedChannelTest : public Testing::UpdateCheckTest, public ::testing::WithParamInterface<DamageCase> {};

// The two products depend on different channels that name the same package, so the intact channel
// still leads to an update while the other one fails.
TEST_P(DamagedChannelTest, FailsOnlyTheProductsOfThatChannel)
{
    const DamageCase& c = GetParam();
    const TestServedManifest package = PublishPackage("/packages/2.0.json", {Offered("2.0"), Offered("2.0", "de-de")});
    const TestServedManifest good = PublishChannel("/good.json", {Entry("2.0", package)});
    const TestServedManifest bad = PublishChannel("/bad.json", {Entry("2.0", package)});
    // Only the manifest's content is replaced, after publishing. The signature, and the checksums
    // if listed, still describe the whole manifest, so neither the empty nor the halved copy
    // matches them.
    server.Serve("/bad.json", c.truncated ? bad.content.left(bad.content.size() / 2) : QByteArray());
    InstallProduct("english", "1.0", {ChannelInclude(good, {}, c.withChecksums)});
    InstallProduct("german", "1.0", {ChannelInclude(bad, {}, c.withChecksums)}, "de-de");
    // Taken before the check so that the error count below covers this run only.
    const qsizetype mark = Mark();

    const CheckOutcome outcome = RunCheck();

    // The update found stays known; the damaged channel makes it a check
    // that did not check everything.
    EXPECT_EQ(outcome.status, ExecutionStatus::SuccessWithFail);
    // The German product is missing although the package offers it a 2.0: its own channel was the
    // only way to that package.
    EXPECT_EQ(Titles(outcome.result), (QMap<QString, QString>{{"zolva.product,v=1.0", "2.0"}}));
    int loadErrors = 0;
    for (const QString& line : LevelSince(mark, "ERROR")) {
        loadErrors += line.startsWith("<ProductUpdateChecker::ChannelManifestsAnalysis> Channel manifest loading "
                                      "failed: ")
                          ? 1
                          : 0;
    }
    // One damaged channel is reported once; the intact channel must add no loading error of its
    // own.
    EXPECT_EQ(loadErrors, 1);
    // Two channels were fetched into the log folder, so the one file left is the intact channel's.
    EXPECT_EQ(Testing::FilesNamed(LogFolder(), "channel.json").size(), 1) << "the damaged copy is deleted";
}

INSTANTIATE_TEST_SUITE_P(Channels, DamagedChannelTest,
                         ::testing::Values(DamageCase{"EmptyWithChecksums", false, true},
                                           DamageCase{"EmptySignatureOnly", false, false},
                                           DamageCase{"TruncatedWithChecksums", true, true},
                                           DamageCase{"TruncatedSignatureOnly", true, false}),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// A channel manifest or signature whose fetch breaks its bounds is cut off
// before it is written whole, and the check ends without the update it
// would have offered. A manifest may be as long as its include lists it, else
// as long as any manifest that loads; a signature 1 MiB; and each must keep
// the checker's pace (a byte every 200 ms would hold the check for minutes).
struct FetchBoundsCase {
    const char* name;
    bool sizeListed;        // the include lists the channel manifest's size
    qint64 manifestPadding; // bytes served beyond the channel manifest
    qint64 signatureBytes;  // > 0: the signature served this long instead
    bool drip;              // the manifest comes a byte every 200 ms
    const char* cutOffLine; // how the download layer's error starts: "{url}" the file's, "{size}" the listed size
};

class FetchBoundsTest : public Testing::UpdateCheckTest, public ::testing::WithParamInterface<FetchBoundsCase> {};

// The rows share one flow: publish an intact channel, replace or slow down one of its files, run
// the check, then look for the matching error line and for what is left on disk.
TEST_P(FetchBoundsTest, IsCutOffAtItsBoundAndTheCheckEndsWithoutTheUpdate)
{
    const FetchBoundsCase& c = GetParam();
    const TestServedManifest package = PublishPackage("/packages/2.0.json", {Offered("2.0")});
    const TestServedManifest channel = PublishChannel("/channel.json", {Entry("2.0", package)});
    // The padding makes the served file longer than the published one, while the include below
    // still lists the original length.
    if (c.manifestPadding > 0) {
        server.Serve(channel.path.toUtf8(), channel.content + QByteArray(c.manifestPadding, ' '));
    }
    if (c.signatureBytes > 0) {
        // The server is addressed by path, but the signature is known here by its full url, so the
        // path is taken out of it.
        server.Serve(QUrl(channel.signatureUrl).path().toUtf8(), QByteArray(c.signatureBytes, 'x'));
    }
    if (c.drip) {
        // One byte every 200 ms is about 5 bytes a second, far below the 1024 bytes a second set
        // on the checker further down. The length stays within its bound, so only the pace can end
        // this transfer.
        server.AddFault(channel.path.toUtf8(),
                        Testing::HttpFault::Make(Testing::HttpFault::Kind::Drip, 1, 200).ForMethod("GET"));
    }
    // Listed checksums would let the manifest in without its signature.
    TestReference include = ChannelInclude(channel, {}, c.signatureBytes == 0);
    // Set from the original content, not from what is served, so that padding breaks the listed
    // bound.
    if (c.sizeListed) {
        include.size = channel.content.size();
    }
    InstallProduct("installed", "1.0", {include});
    // A slow server gets one second to send a kilobyte.
    checker->SetUpdateDownloadPace(1024, 1000);
    const qsizetype mark = Mark();

    const CheckOutcome outcome = RunCheck();
    server.ClearFaults();

    // The check fails without the update, whether the download as a whole
    // failed (told as a connection error) or only the file cut off.
    EXPECT_EQ(outcome.status, ExecutionStatus::Fail) << outcome.events.join('\n').toStdString();
    EXPECT_TRUE(outcome.result.isEmpty());
    // The expected line is built from the row: the url is that of the file cut off, and the size
    // is filled in only where the row has the placeholder. Rows with a fixed number pass through
    // the second replacement unchanged.
    const QString cutOff = "ERROR " + QString(c.cutOffLine)
                                          .replace("{url}", c.signatureBytes > 0 ? channel.signatureUrl : channel.url)
                                          .replace("{size}", QString::number(channel.content.size()));
    const QStringList lines = LinesSince(mark);
    // Only the start of the line is compared, because the message for a slow transfer goes on with
    // the point it had reached.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.startsWith(cutOff); }))
        << cutOff.toStdString() << "\n" << lines.join('\n').toStdString();
    // Nothing of the file cut off is kept, nor anything longer than a bound.
    const QString cutOffFile = c.signatureBytes > 0 ? "channel.json.sig" : "channel.json";
    // Of the two channel files only the one cut off must be gone; the other may have arrived in
    // full and is measured below.
    EXPECT_TRUE(Testing::FilesNamed(LogFolder(), cutOffFile).isEmpty());
    // The part of it goes with the download that was cut off, once that
    // has ended on its own thread.
    EXPECT_TRUE(Testing::WaitUntil([&] { return Testing::FilesNamed(LogFolder(), "*.part").isEmpty(); }, 30000))
        << Testing::FilesNamed(LogFolder(), "*.part").join('\n').toStdString();
    // The pattern matches the manifest and its signature. The sum of both true lengths is a loose
    // limit, but far below the 2 MiB, 8 MiB and 300 MiB served too long.
    for (const QString& file : Testing::FilesNamed(LogFolder(), "channel.json*")) {
        EXPECT_LE(QFileInfo(file).size(), channel.content.size() + channel.signature.size()) << file.toStdString();
    }
}

// The bounds in the messages are the listed size for the first row, 67108864 bytes (64 MiB) for a
// manifest without a listed size, and 1048576 bytes (1 MiB) for a signature. The signature row
// lists the manifest's size and serves it unpadded, so that only the signature is too long.
INSTANTIATE_TEST_SUITE_P(
    Fetches, FetchBoundsTest,
    ::testing::Values(FetchBoundsCase{"ListedSizeServedLonger", true, 8 * 1024 * 1024, 0, false,
                                      "Download file '{url}' is longer than the [{size}] bytes allowed"},
                      FetchBoundsCase{"UnlistedSizeOfThreeHundredMiB", false, 300 * 1024 * 1024, 0, false,
                                      "Download file '{url}' is longer than the [67108864] bytes allowed"},
                      FetchBoundsCase{"SignatureOfTwoMiB", true, 0, 2 * 1024 * 1024, false,
                                      "Download file '{url}' is longer than the [1048576] bytes allowed"},
                      FetchBoundsCase{"Dripping", true, 0, 0, true,
                                      "Download file '{url}' gained less than [1024] bytes in [1000] ms, the "
                                      "transfer is cut off at"}),
    [](const ::testing::TestParamInfo<FetchBoundsCase>& info) { return std::string(info.param.name); });

TEST_F(ProductUpdateCheckTest, NewerProductWithoutBootstrapperIsNoUpdate)
{
    // The last argument leaves out the bootstrapper. Product 2.0 is newer than the installed 1.0,
    // so the missing bootstrapper is the only reason it is not offered.
    const TestServedManifest package = PublishPackage("/packages/2.0.json", {Offered("2.0")}, false);
    const TestServedManifest channel = PublishChannel("/channel.json", {Entry("2.0", package)});
    InstallProduct("installed", "1.0", {ChannelInclude(channel)});
    const qsizetype mark = Mark();

    const CheckOutcome outcome = RunCheck();

    // An update that cannot be started is skipped with a warning and does not fail the check,
    // unlike a manifest that cannot be loaded.
    EXPECT_EQ(outcome.status, ExecutionStatus::Success);
    EXPECT_TRUE(outcome.result.isEmpty());
    EXPECT_TRUE(LevelSince(mark, "WARNING")
                    .contains("<ProductUpdateChecker::PackageManifestsAnalysis> Bootstrapper was not found for "
                              "updating 'zolva.product,v=1.0' to 'zolva.product,v=2.0', skipping"));
}

TEST_F(ProductUpdateCheckTest, UnsignedPublishedPackageManifestWithoutChecksumIsRefused)
{
    // The manifest includes a bootstrapper and a newer product, so it would give an update if it
    // were accepted; the refusal can only come from the missing proof of its content.
    const QByteArray text = Testing::PackageManifestText(
        "zolva.pkg", "2.0", {Offered("2.0")},
        {Testing::BootstrapperInclude({"bootstrapper.zip", server.Url("/archives/bootstrapper.zip"), {}})});
    const TestServedManifest package = site.Publish("/packages/2.0.json", text, false);
    // The entry is built by hand to leave the package's checksum out. With no signature published
    // either, nothing is left to check the manifest against, while the channel itself loads
    // normally.
    const TestServedManifest channel = PublishChannel(
        "/channel.json",
        {TestReference::To("packagemanifest", "zolva.pkg", "2.0", package, "packagemanifest.json", false)});
    InstallProduct("installed", "1.0", {ChannelInclude(channel)});
    const qsizetype mark = Mark();

    const CheckOutcome outcome = RunCheck();

    // What the server sent could not be used: the check fails rather than
    // say there is no update.
    EXPECT_EQ(outcome.status, ExecutionStatus::Fail);
    EXPECT_TRUE(outcome.result.isEmpty());
    EXPECT_EQ(LevelSince(mark, "ERROR").filter("Package manifest loading failed").size(), 1);
}

// A product whose own package is unreadable drops out before any fetch is made for it, so the rest
// is checked as usual and the status stays Success. A damaged channel, by contrast, gives
// SuccessWithFail.
TEST_F(ProductUpdateCheckTest, ProductWhosePackageCannotBeReadIsLeftOut)
{
    const TestServedManifest package = PublishPackage("/packages/2.0.json", {Offered("2.0"), Offered("2.0", "de-de")});
    const TestServedManifest channel = PublishChannel("/channel.json", {Entry("2.0", package)});
    InstallProduct("english", "1.0", {ChannelInclude(channel)});
    // Listed as installed, but its package manifest carries no signature.
    const QString unsignedManifest =
        site.WriteLocal("unsigned/packagemanifest.json",
                        Testing::PackageManifestText(packageId, "1.0", {TestProductEntry{productId, "1.0", "de-de"}},
                                                     {ChannelInclude(channel)}),
                        false);
    // The published package does offer a German 2.0, so the product's absence from the result
    // comes from its unreadable package and not from a lack of updates.
    InstallUnread(unsignedManifest, TestProductEntry{productId, "1.0", "de-de"});
    const qsizetype mark = Mark();

    const CheckOutcome outcome = RunCheck();

    EXPECT_EQ(outcome.status, ExecutionStatus::Success);
    EXPECT_EQ(Titles(outcome.result), (QMap<QString, QString>{{"zolva.product,v=1.0", "2.0"}}));
    // Success alone would not show that something was left out; the single error line does.
    EXPECT_EQ(LevelSince(mark, "ERROR").filter("<ProductUpdateChecker::Start> Can't process package: ").size(), 1);
}

TEST_F(ProductUpdateCheckTest, NothingToCheckEndsAtOnce)
{
    const TestServedManifest package = PublishPackage("/packages/2.0.json", {Offered("2.0")});
    const TestServedManifest channel = PublishChannel("/channel.json", {Entry("2.0", package)});
    // Not installed, and installed without a usable channel include.
    InstallProduct("available", "1.0", {ChannelInclude(channel)})->SetIsInstalled(false);
    TestReference withoutUrl = ChannelInclude(channel);
    // The include keeps its other values; an empty url alone makes the reference unusable, as
    // there is nothing to fetch.
    withoutUrl.url.clear();
    InstallProduct("no-url", "1.0", {withoutUrl}, "de-de");

    // A null pool must behave like a pool with nothing to check. The cast gives both list elements
    // one pointer type, without which the list could not be formed.
    for (InstallClient::UnifiedObjectsPool<InstallClient::Product>* products :
         {static_cast<decltype(&pool)>(nullptr), &pool}) {
        // Started directly, with the events read right after the call: with nothing to fetch, the
        // check has to finish before Start returns.
        checker->Start(products);
        EXPECT_EQ(events, (QStringList{"progress 1", "progress 0", "finished Success"}));
        // Without this the second pass would see the three events of the first as well and compare
        // six with three.
        events.clear();
    }
    // The channel is published and reachable, so an empty request list shows that neither pass
    // asked for it, and no folder was made in advance.
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_TRUE(Testing::ChannelFolders(LogFolder()).isEmpty());
}

TEST_F(ProductUpdateCheckTest, SecondCheckReusesWhatTheFirstRecorded)
{
    const TestServedManifest package = PublishPackage("/packages/2.0.json", {Offered("2.0")});
    const TestServedManifest channel = PublishChannel("/channel.json", {Entry("2.0", package)});
    InstallProduct("installed", "1.0", {ChannelInclude(channel)});
    const CheckOutcome first = RunCheck();
    ASSERT_EQ(first.status, ExecutionStatus::Success);
    // Forgets the requests of the first check, so the assertion at the end counts only those of
    // the two later ones.
    server.ClearRequests();

    const CheckOutcome second = RunCheck();
    // Takes effect after the second check, so that one runs with the connection allowed and the
    // third with it suppressed; both must come to the same result.
    Testing::EnvironmentOverride suppressed("ZOLVA_SUPPRESS_INTERNET_CONNECTION", "1");
    const CheckOutcome offline = RunCheck();

    for (const CheckOutcome& outcome : {second, offline}) {
        EXPECT_EQ(outcome.status, ExecutionStatus::Success);
        EXPECT_EQ(Titles(outcome.result), Titles(first.result));
        // No "channel over" or "package over" appears, as neither stage has anything left to
        // download.
        EXPECT_EQ(outcome.events, (QStringList{"progress 1", "progress 0", "finished Success"}));
    }
    EXPECT_TRUE(server.Requests().isEmpty());
}

// Each check gets one stage further. Requests for the channel go 1, 2, 2 and for the package 0, 1,
// 2: what failed to load is asked for again, and what loaded is not.
TEST_F(ProductUpdateCheckTest, ManifestThatFailedToLoadIsFetchedAgainByTheNextCheck)
{
    const TestServedManifest package = PublishPackage("/packages/2.0.json", {Offered("2.0")});
    const TestServedManifest channel = PublishChannel("/channel.json", {Entry("2.0", package)});
    InstallProduct("installed", "1.0", {ChannelInclude(channel)});
    server.Serve("/channel.json", "");
    // Broken from the start, but the first check never gets this far, because the package url is
    // known only from a channel that loads.
    server.Serve("/packages/2.0.json", "{");

    const CheckOutcome broken = RunCheck();
    ASSERT_EQ(broken.status, ExecutionStatus::Fail);
    EXPECT_TRUE(broken.result.isEmpty());

    // Only the channel is restored, so this check gets through it and then fails on the package,
    // which is still a lone brace.
    server.Serve("/channel.json", channel.content);
    const CheckOutcome halfMended = RunCheck();
    EXPECT_EQ(halfMended.status, ExecutionStatus::Fail);
    EXPECT_TRUE(halfMended.result.isEmpty());
    EXPECT_EQ(Gets("/channel.json"), 2);

    server.Serve("/packages/2.0.json", package.content);
    const CheckOutcome mended = RunCheck();
    EXPECT_EQ(mended.status, ExecutionStatus::Success);
    EXPECT_EQ(Titles(mended.result), (QMap<QString, QString>{{"zolva.product,v=1.0", "2.0"}}));
    EXPECT_EQ(Gets("/channel.json"), 2) << "the channel that loaded is reused";
    // One request from the second check, which got the broken text, and one from the third; a
    // request in the first check would make it three.
    EXPECT_EQ(Gets("/packages/2.0.json"), 2);
}

} // namespace
