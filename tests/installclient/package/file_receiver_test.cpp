// The file receiver on the real download manager and the test server on
// 127.0.0.1: what it leaves alone, what it fetches and what it reports.
#include "installclient/package/file_receiver.h"

#include "core/log/log.h"
#include "tests/installclient/package/package_test_support.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/temp_tree.h"

#include <QFile>

#include <gtest/gtest.h>

namespace file_receiver_test {

using namespace ZolvaInstaller;
using Core::DownloadManager::Job;
using InstallClient::FileReceiveInfo;
using InstallClient::FileReceiver;
using Testing::Sha256Of;

namespace {

// Runs the receiver against a local server and keeps its signals in one list, so a test can
// compare what was announced with what was requested, logged and left on disk. ServedFiles brings
// the receiver, the manager and the server, and LogLinesTest the log. The manager records its
// calls, single files in fileCalls and batches in filesCalls, which lets a test tell a refusal
// before the download from a failure during it.
class FileReceiverTest : public Testing::LogLinesTest, protected Testing::ServedFiles {
protected:
    void SetUp() override
    {
        // This override hides the base SetUp, so it has to be called here or the log part of the
        // fixture would not be set up.
        LogLinesTest::SetUp();
        // With no context object these lambdas run directly when the signal is emitted. Sharing
        // one list keeps the order between the three kinds of signal.
        QObject::connect(&receiver, &FileReceiver::DownloadStarted, [this](QString url) { events << "started " + url; });
        QObject::connect(&receiver, &FileReceiver::Downloaded, [this](QString url) { events << "downloaded " + url; });
        QObject::connect(&receiver, &FileReceiver::DownloadError,
                         [this](QString url, Core::DownloadManager::ResponseCode code) {
                             // The code is written as a number, giving for example "error <url>
                             // 4".
                             events << QString("error %1 %2").arg(url).arg(int(code));
                         });
    }

    // A file served at `/name` with the given content.
    QString Served(const QByteArray& name, const QByteArray& content)
    {
        // The leading slash is added here, so callers pass the bare name.
        server.Serve("/" + name, content);
        return server.Url("/" + QString::fromUtf8(name));
    }

    Testing::TempTree tree;
    QStringList events;
};

TEST_F(FileReceiverTest, APresentFileWithAnAcceptedChecksumIsLeftAlone)
{
    const QByteArray content = R"({"id": "zolva.tools"})";
    const QString path = tree.WriteFile("manifest.json", content);
    // The served bytes differ from those on disk, so a needless fetch would also show in the
    // file's content.
    const QString url = Served("manifest.json", "other bytes");

    EXPECT_TRUE(receiver.ReceiveFile(path, url, {Sha256Of(content)}, 0));
    EXPECT_TRUE(receiver.ReceiveFile(path, url, {}, 0)) << "with nothing listed, a present file is accepted";

    // No request, no manager call and no signal: a file that is accepted as it stands must not
    // even be announced as started.
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_TRUE(manager.fileCalls.isEmpty());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(Testing::ReadFile(path), content);
}

TEST_F(FileReceiverTest, AMissingOrDamagedFileIsFetched)
{
    const QByteArray content = R"({"id": "zolva.tools"})";
    const QString url = Served("manifest.json", content);
    // The "missing" folder does not exist yet either, so the fetch has to create it.
    const QString missing = tree.Join("missing/manifest.json");
    const QString damaged = tree.WriteFile("damaged.json", "damaged");

    for (const QString& path : {missing, damaged}) {
        SCOPED_TRACE(path.toStdString());
        // Events are cleared for each path, but the server's requests are not, which is why two
        // targets are expected after the loop.
        events.clear();
        EXPECT_TRUE(receiver.ReceiveFile(path, url, {Sha256Of(content)}, 0));
        EXPECT_EQ(Testing::ReadFile(path), content);
        EXPECT_EQ(events, (QStringList{"started " + url, "downloaded " + url}));
    }
    EXPECT_EQ(RequestedTargets(), (QStringList{"/manifest.json", "/manifest.json"}));
    EXPECT_TRUE(Logged().contains("Checksum of '" + damaged + "' is incorrect."));
}

TEST_F(FileReceiverTest, ADamagedFileWithoutAUrlFailsAfterSayingWhy)
{
    const QString path = tree.WriteFile("manifest.json", "damaged");
    // The mark limits the search to lines logged by the call below.
    const qsizetype mark = Mark();

    EXPECT_FALSE(receiver.ReceiveFile(path, QString(), {Sha256Of("the real bytes")}, 0));

    const QStringList lines = LinesSince(mark);
    const qsizetype checksumLine = lines.indexOf("MESSAGE Checksum of '" + path + "' is incorrect.");
    // This has to stop the test: if the checksum line were absent, indexOf would give -1, and the
    // next check would then accept the URL error at index 0.
    ASSERT_GE(checksumLine, 0) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.indexOf("ERROR URL for the file is not specified."), checksumLine + 1);
    // A missing URL is found before the start is announced, so there is neither a "started" nor an
    // "error" event.
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(manager.fileCalls.isEmpty());
}

TEST_F(FileReceiverTest, AFailedDownloadReportsTheManagersCode)
{
    server.AddFault("/missing.json", Testing::HttpFault::WithStatus(404));
    const QString url = server.Url("/missing.json");
    const QString path = tree.Join("missing.json");

    EXPECT_FALSE(receiver.ReceiveFile(path, url, {Sha256Of("x")}, 0));
    EXPECT_EQ(events, (QStringList{"started " + url,
                                   QString("error %1 %2").arg(url).arg(int(Core::DownloadManager::RC_REQUESTED_CONTENT_ERROR))}))
        << "the download manager reports an HTTP 404 as missing requested content";
    EXPECT_FALSE(QFileInfo::exists(path));

    // The code a manager answers is handed on as it is.
    events.clear();
    // The two expectations below spell this code as 4, so they also depend on the numeric value of
    // the constant.
    manager.answer = Core::DownloadManager::RC_RESOURCE_NOT_EXIST;
    EXPECT_FALSE(receiver.ReceiveFile(path, url, {Sha256Of("x")}, 0));
    EXPECT_EQ(events, (QStringList{"started " + url, "error " + url + " 4"}));
    EXPECT_TRUE(Logged().contains("File download error with the response code 4."));
}

// A server that sends more than the signed list gives for a file (a mirror's
// error page, a file of another release) is cut off at that size, one file
// or several at once: nothing of its answer is kept, and what was there stays.
TEST_F(FileReceiverTest, AFileLongerThanItsListedSizeIsCutOffAndNothingOfItIsKept)
{
    const QByteArray content = R"({"id": "zolva.tools"})";
    // The listed size is 21 bytes, while the server sends 4194304 spaces and then those 21 bytes.
    const QByteArray longer = QByteArray(4 << 20, ' ') + content;
    const QString url = Served("manifest.json", longer);
    const QString missing = tree.Join("missing/manifest.json");
    const QString damaged = tree.WriteFile("damaged.json", "damaged");
    const qint64 listed = content.size();
    // Without retries each call makes a single attempt, which keeps the count of error lines below
    // predictable.
    manager.SetDownloadRetryAttempts(0);

    for (const QString& path : {missing, damaged}) {
        SCOPED_TRACE(path.toStdString());
        // An absent file is read as empty bytes, so one comparison after the calls serves both the
        // missing and the damaged path.
        const QByteArray before = QFileInfo::exists(path) ? Testing::ReadFile(path) : QByteArray();
        const qsizetype mark = Mark();
        EXPECT_FALSE(receiver.ReceiveFile(path, url, {Sha256Of(content)}, listed));
        EXPECT_FALSE(receiver.ReceiveFiles({{path, url, {Sha256Of(content)}, listed}}));
        EXPECT_EQ(QFileInfo::exists(path) ? Testing::ReadFile(path) : QByteArray(), before);
        // A download that was cut off must not leave its partial file beside the target.
        EXPECT_FALSE(QFileInfo::exists(path + ".part"));
        // Each fetch tells the user the size it was held to.
        const QStringList told = LevelSince(mark, "ERROR");
        // The two filters keep lines that have both the message name and "|Bytes[21]]". Two are
        // expected, one from ReceiveFile and one from ReceiveFiles.
        EXPECT_EQ(told.filter(QString("[DownloadFailedTooLong|")).filter(QString("|Bytes[%1]]").arg(listed)).size(), 2)
            << told.join('\n').toStdString();
    }
    // Each pass makes one single call and one batch call, so two paths give two of each. Asserting
    // the sizes first also protects first() from an empty list.
    ASSERT_EQ(manager.fileCalls.size(), 2);
    EXPECT_EQ(manager.fileCalls.first().bounds.maxBytes, listed);
    ASSERT_EQ(manager.filesCalls.size(), 2);
    EXPECT_EQ(manager.filesCalls.first().first().bounds.maxBytes, listed);

    // Without a listed size the file is fetched as it comes.
    EXPECT_TRUE(receiver.ReceiveFile(missing, url, {Sha256Of(longer)}, 0));
    EXPECT_EQ(Testing::ReadFile(missing), longer);
}

// A file that arrives whole but with other bytes than its listed checksum
// (a mirror serving another build of it) is checked as it arrives, one file
// or several at once: it is not kept, the download fails, and the user reads
// the address it came from. Files of the same download that match stay.
TEST_F(FileReceiverTest, AFileThatArrivesWithOtherBytesIsNotKept)
{
    const QByteArray content = R"({"id": "zolva.tools"})";
    // Both texts are 21 bytes long, so the size limit cannot catch the difference and only the
    // checksum can.
    const QByteArray other = R"({"id": "zolva.other"})";
    const QString url = Served("manifest.json.sig", other);
    const QString goodUrl = Served("good.json", "good");
    const QString missing = tree.Join("missing/manifest.json.sig");
    const QString damaged = tree.WriteFile("damaged/manifest.json.sig", "damaged");
    const QString good = tree.Join("good.json");

    for (const QString& path : {missing, damaged}) {
        SCOPED_TRACE(path.toStdString());
        events.clear();
        // The whole list of user errors is compared at the end of the pass, so lines from the
        // previous path have to go first.
        Core::Log::ClearUserInterfaceErrors();
        EXPECT_FALSE(receiver.ReceiveFile(path, url, {Sha256Of(content)}, content.size()));
        // Unlike a download that is cut off, this one also costs the damaged file that was there:
        // nothing remains at the path.
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(events, (QStringList{"started " + url, QString("error %1 %2").arg(url).arg(
                                                             int(Core::DownloadManager::RC_CHECKSUM_MISMATCH_ERROR))}));

        // One bad file makes the whole batch return false, yet the good one stays. Its limit of 4
        // equals the length of "good", so a file of exactly the listed size is accepted.
        EXPECT_FALSE(receiver.ReceiveFiles(
            {{path, url, {Sha256Of(content)}, content.size()}, {good, goodUrl, {Sha256Of("good")}, 4}}));
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(Testing::ReadFile(good), "good");
        // Left in place, this file would count as present in the second pass and would not be
        // fetched again.
        ASSERT_TRUE(QFile::remove(good));

        const QStringList told = Core::Log::GetUserInterfaceErrors();
        const QString line = QString("[DownloadedFileOtherBytes|File[manifest.json.sig]|Address[%1]|Arrived[%2]|Listed[%3]]")
                                 .arg(url)
                                 .arg(other.size())
                                 .arg(content.size());
        // One line comes from each call, with 21 for both Arrived and Listed. The good file adds
        // none.
        EXPECT_EQ(told, (QStringList{line, line}));
    }

    // Nothing listed: the caller checks the file's signature when it loads it.
    EXPECT_TRUE(receiver.ReceiveFile(missing, url, {}, 0));
    // These are the bytes refused above. With an empty checksum list and a size of 0, neither
    // check applies.
    EXPECT_EQ(Testing::ReadFile(missing), other);
}

TEST_F(FileReceiverTest, ReceiveFilesAsksForNothingWhenEverythingIsThere)
{
    const QString first = tree.WriteFile("a.json", "a");
    // This file is listed without a checksum below, so being present is enough for it.
    const QString second = tree.WriteFile("b.json", "b");

    EXPECT_TRUE(receiver.ReceiveFiles({{first, server.Url("/a.json"), {Sha256Of("a")}},
                                       {second, server.Url("/b.json"), {}}}));

    EXPECT_TRUE(manager.filesCalls.isEmpty());
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_TRUE(Logged().contains("All requested files are available offline. Nothing to download."));
}

TEST_F(FileReceiverTest, ReceiveFilesFetchesTheMissingAndDamagedOnesInOneDownload)
{
    // The present file is placed between the other two in the request, so the job list also shows
    // that skipping it keeps their order.
    const QString present = tree.WriteFile("present.json", "present");
    const QString damaged = tree.WriteFile("damaged.json", "damaged");
    const QString missing = tree.Join("missing.json");
    const QString damagedUrl = Served("damaged.json", "repaired");
    const QString missingUrl = Served("missing.json", "fetched");

    EXPECT_TRUE(receiver.ReceiveFiles({{damaged, damagedUrl, {Sha256Of("repaired")}},
                                       {present, server.Url("/present.json"), {Sha256Of("present")}},
                                       {missing, missingUrl, {Sha256Of("fetched")}}}));

    ASSERT_EQ(manager.filesCalls.size(), 1);
    // A Job takes the URL first and then the path, the reverse of the order in which ReceiveFiles
    // is given them.
    EXPECT_EQ(manager.filesCalls.first(), (QList<Job>{{damagedUrl, damaged}, {missingUrl, missing}}));
    EXPECT_EQ(Testing::ReadFile(damaged), "repaired");
    EXPECT_EQ(Testing::ReadFile(missing), "fetched");
    // Each file fetched is told before and after the one download.
    EXPECT_EQ(events, (QStringList{"started " + damagedUrl, "started " + missingUrl, "downloaded " + damagedUrl,
                                   "downloaded " + missingUrl}));
}

TEST_F(FileReceiverTest, ReceiveFilesReportsAFailedDownload)
{
    server.AddFault("/gone.json", Testing::HttpFault::WithStatus(404));
    manager.SetDownloadRetryAttempts(0);

    EXPECT_FALSE(receiver.ReceiveFiles({{tree.Join("gone.json"), server.Url("/gone.json"), {Sha256Of("x")}}}));

    // Both first() and last() need a list that is not empty, so a wrong count ends the test here.
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events.first(), "started " + server.Url("/gone.json"));
    // Only the beginning is compared, which leaves the response code open.
    EXPECT_TRUE(events.last().startsWith("error " + server.Url("/gone.json"))) << events.last().toStdString();
}

TEST_F(FileReceiverTest, AnEmptyOrRelativeLocalPathIsRefusedBeforeAnythingIsFetched)
{
    const QString url = Served("manifest.json", "content");
    // A relative path would depend on the current directory of the process, so even a bare file
    // name is refused.
    for (const QString& path : {QString(), QString("manifest.json"), QString("../manifest.json")}) {
        SCOPED_TRACE(path.toStdString());
        const qsizetype mark = Mark();
        EXPECT_FALSE(receiver.ReceiveFile(path, url, {}, 0));
        // The valid entry comes first on purpose: the bad second path must stop the whole batch
        // before other.json is fetched.
        EXPECT_FALSE(receiver.ReceiveFiles({{tree.Join("other.json"), url, {}}, {path, url, {}}}));
        // One error comes from each of the two calls.
        EXPECT_EQ(LevelSince(mark, "ERROR").size(), 2);
    }
    EXPECT_TRUE(manager.fileCalls.isEmpty());
    EXPECT_TRUE(manager.filesCalls.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(tree.Join("other.json")));
}

} // namespace

}  // namespace file_receiver_test
