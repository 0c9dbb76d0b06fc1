#include "core/io/folder_handle.h"
#include "downloadmanager/chunk_downloader.h"
#include "downloadmanager/download_failure_text.h"
#include "downloadmanager/file_downloader.h"
#include "downloadmanager/network_access_manager.h"
#include "downloadmanager/open_partial_file.h"
#include "downloadmanager/range_answer.h"
#include "downloadmanager/redirect_step.h"
#include "tests/downloadmanager/download_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/log_test_support.h"
#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

using namespace ZolvaInstaller::Core::DownloadManager;
using ZolvaInstaller::Testing::CodeAt;
using ZolvaInstaller::Testing::HttpFault;
using ZolvaInstaller::Testing::HttpTestServer;
using ZolvaInstaller::Testing::PatternContent;
using ZolvaInstaller::Testing::ReadFile;
using ZolvaInstaller::Testing::TempTree;

constexpr quint64 MiB = 1024 * 1024;

TEST(SplitRangesTest, RangeCountAndSizeFollowTheLimits)
{
    const struct {
        const char* name;
        quint64 fileSize;
        quint64 chunkSize;
        quint64 maxChunks;
        quint64 expectedChunkSize;
        qsizetype expectedCount;
        ByteRange expectedLast;
    } cases[] = {
        {"100 MiB", 100 * MiB, 64 * MiB, 255, 64 * MiB, 2, {64 * MiB, 100 * MiB - 1}},
        {"255 full ranges", 255 * 64 * MiB, 64 * MiB, 255, 64 * MiB, 255, {254 * 64 * MiB, 255 * 64 * MiB - 1}},
        {"one byte more", 255 * 64 * MiB + 1, 64 * MiB, 255, 64 * MiB, 256, {255 * 64 * MiB, 255 * 64 * MiB}},
        {"20 GiB", 21474836480ull, 64 * MiB, 255, 84215045, 256, {255ull * 84215045, 21474836480ull - 1}},
        {"below one range", 1000, 1024, 255, 1024, 1, {0, 999}},
        {"exactly one range", 1024, 1024, 255, 1024, 1, {0, 1023}},
        {"small limits grow the range", 31, 10, 3, 10, 4, {30, 30}},
        {"small limits with a larger quotient", 40, 10, 3, 13, 4, {39, 39}},
    };
    for (const auto& c : cases) {
        quint64 chunk = c.chunkSize;
        const QList<ByteRange> ranges = FileDownloader::SplitRanges(c.fileSize, chunk, c.maxChunks);
        EXPECT_EQ(chunk, c.expectedChunkSize) << c.name;
        ASSERT_EQ(ranges.size(), c.expectedCount) << c.name;
        EXPECT_EQ(ranges.first().start, 0u) << c.name;
        EXPECT_EQ(ranges.last(), c.expectedLast) << c.name;
        for (qsizetype i = 1; i < ranges.size(); ++i) {
            ASSERT_EQ(ranges[i].start, ranges[i - 1].end + 1) << c.name << " range " << i;
            if (i + 1 < ranges.size()) {
                ASSERT_EQ(ranges[i].end - ranges[i].start + 1, chunk) << c.name << " range " << i;
            }
        }
    }
    quint64 chunk = 64 * MiB;
    EXPECT_TRUE(FileDownloader::SplitRanges(0, chunk, 255).isEmpty());
}

class FileDownloaderTest : public ZolvaInstaller::Testing::MainLogTest {
protected:
    std::unique_ptr<FileDownloader> Make(const QByteArray& path, quint64 size, quint64 chunkSize = 1024)
    {
        auto downloader = std::make_unique<FileDownloader>(
            Job{server.Url(QString::fromLatin1(path)), target.Join("out" + QString::fromLatin1(path))}, size,
            [this](const QUrl&, const RequestStarter& start) { start(manager); });
        downloader->SetChunkSize(chunkSize);
        downloader->SetTransferTimeout(10000);
        return downloader;
    }

    // Runs `start` and waits for the next result.
    static ResponseCode Run(FileDownloader& downloader, const std::function<void()>& start)
    {
        QSignalSpy finished(&downloader, &IReplyRequest::finished);
        start();
        if (finished.isEmpty() && !finished.wait(30000)) {
            ADD_FAILURE() << "no result";
            return RC_ERROR;
        }
        EXPECT_EQ(finished.count(), 1);
        return CodeAt(finished);
    }

    QList<QByteArray> RangesRequested() const
    {
        QList<QByteArray> ranges;
        for (const auto& request : server.Requests("GET")) {
            ranges.append(request.Header("range"));
        }
        std::sort(ranges.begin(), ranges.end());
        return ranges;
    }

    HttpTestServer server;
    NetworkAccessManager manager;
    TempTree target;
};

class BoundarySizeTest : public FileDownloaderTest, public ::testing::WithParamInterface<qint64> {};

// Sizes one byte around the range boundaries give byte-identical files,
// requested as the exact consecutive ranges, each without re-encoding.
TEST_P(BoundarySizeTest, DownloadsByteIdenticalInExactRanges)
{
    const qint64 size = GetParam();
    const QByteArray content = PatternContent(size);
    server.Serve("/f.bin", content);
    auto downloader = Make("/f.bin", quint64(size));

    EXPECT_EQ(Run(*downloader, [&] { downloader->Execute(); }), RC_OK);
    EXPECT_TRUE(downloader->IsDownloaded());
    EXPECT_EQ(downloader->GetReceivedBytes(), quint64(size));
    EXPECT_EQ(ReadFile(downloader->GetJob().path), content);

    QList<QByteArray> expected;
    for (qint64 start = 0; start < size; start += 1024) {
        expected.append("bytes=" + QByteArray::number(start) + "-" +
                        QByteArray::number(std::min<qint64>(start + 1024, size) - 1));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(RangesRequested(), expected);
    for (const auto& request : server.Requests("GET")) {
        EXPECT_EQ(request.Header("accept-encoding"), "identity");
    }
}

INSTANTIATE_TEST_SUITE_P(AroundChunkBoundaries, BoundarySizeTest,
                         ::testing::Values(1, 1023, 1024, 1025, 2047, 2048, 2049, 5 * 1024 + 1));

// A file that arrives whole in one range of at most the inline limit is
// hashed on its way, also when its size is learnt from that range and when
// the range had to be requested again after a dropped connection; a file in
// several ranges, or a larger one, is left to be hashed later.
TEST_F(FileDownloaderTest, AWholeSmallFileArrivesWithItsDigest)
{
    const quint64 limit = ChunkDownloader::inlineDigestLimit;
    const struct {
        const char* name;
        qint64 size;
        quint64 knownSize; // unknownSize: learnt from the first answer
        quint64 chunkSize;
        bool dropOnce;
        bool hashed;
    } cases[] = {
        {"one range", 1000, 1000, 1024, false, true},
        {"size learnt from the range", 1000, FileDownloader::unknownSize, 1024, false, true},
        {"range requested again", 3000, 3000, 4096, true, true},
        {"at the limit", qint64(limit), limit, 2 * limit, false, true},
        {"above the limit", qint64(limit) + 1, limit + 1, 2 * limit, false, false},
        {"two ranges", 2000, 2000, 1024, false, false},
    };
    for (const auto& c : cases) {
        const QByteArray content = PatternContent(c.size);
        const QByteArray path = QByteArray("/") + QByteArray(c.name).replace(' ', '-');
        server.Serve(path, content);
        if (c.dropOnce) {
            server.AddFault(path, HttpFault::Make(HttpFault::Kind::DropAfter, 100).Times(1));
        }
        auto downloader = Make(path, c.knownSize, c.chunkSize);
        QSignalSpy finished(downloader.get(), &IReplyRequest::finished);
        downloader->Execute();
        if (c.dropOnce) {
            ASSERT_TRUE(!finished.isEmpty() || finished.wait(30000)) << c.name;
            ASSERT_NE(CodeAt(finished), RC_OK) << c.name;
            downloader->ResumeDownload();
        }
        ASSERT_TRUE(finished.size() == (c.dropOnce ? 2 : 1) || finished.wait(30000)) << c.name;
        const auto response = finished.constLast().at(0).value<NetResponse>();
        ASSERT_EQ(response.code, RC_OK) << c.name;
        EXPECT_EQ(ReadFile(downloader->GetJob().path), content) << c.name;
        EXPECT_EQ(response.sha256, c.hashed ? QCryptographicHash::hash(content, QCryptographicHash::Sha256) : QByteArray())
            << c.name;
    }
}

// Every range's transfer reads ahead at most the limit, and the range takes
// each block its reply holds without reading past it more than once: each
// read past the end tells the network layer's thread that the read-ahead has
// room (a message to that thread), so a transfer frees it at most once a
// block, and a range larger than the read-ahead still arrives whole.
TEST_F(FileDownloaderTest, ARangeFreesItsReadAheadAtMostOnceABlock)
{
    const qint64 limit = ChunkDownloader::readAheadLimit;
    const struct {
        const char* name;
        qint64 size;
        bool sizeKnown;
    } cases[] = {
        {"small, size learnt", 16 * 1024, false},
        {"small, size known", 16 * 1024, true},
        {"at the limit, size learnt", limit, false},
        {"large, size learnt", 4 * limit + 7, false},
        {"large, size known", qint64(MiB), true},
    };
    for (const auto& c : cases) {
        const QByteArray path = "/" + QByteArray(c.name).replace(", ", "-").replace(' ', '-');
        const QByteArray content = PatternContent(c.size);
        server.Serve(path, content);
        const quint64 end = c.sizeKnown ? quint64(c.size) - 1 : FileDownloader::defaultChunkSize - 1;
        const QString written = target.Join("out" + QString::fromLatin1(path));
        ChunkDownloader chunk(server.Url(QString::fromLatin1(path)), written, 0, end,
                              c.sizeKnown ? quint64(c.size) : FileDownloader::unknownSize);
        QString error;
        const std::shared_ptr<OpenPartialFile> part = OpenPartialFile::Create(written, quint64(c.size), error);
        ASSERT_TRUE(part) << c.name << ": " << error.toStdString();
        chunk.SetPartFile(part);
        chunk.SetAnswerHandler([](const RangeVerdict&, const FileValidator&) { return RC_OK; });

        QNetworkRequest request(QUrl(server.Url(QString::fromLatin1(path))));
        request.setRawHeader("Range", "bytes=0-" + QByteArray::number(end));
        QNetworkReply* reply = manager.get(request);
        chunk.SetReply(reply);
        EXPECT_EQ(reply->readBufferSize(), limit) << c.name;
        // The network layer's own signal that the read-ahead has room again.
        QSignalSpy freed(reply, SIGNAL(readBufferFreed(qint64)));
        ASSERT_TRUE(freed.isValid()) << c.name;
        QSignalSpy blocks(reply, &QNetworkReply::readyRead);
        QObject::connect(reply, &QNetworkReply::readyRead, &chunk, &ChunkDownloader::DataAvailable);
        QObject::connect(reply, &QNetworkReply::finished, &chunk, &ChunkDownloader::DataTransferCompleted);
        std::optional<ResponseCode> completed;
        QObject::connect(&chunk, &ChunkDownloader::ChunkDownloadCompleted, &chunk,
                         [&](ResponseCode code) { completed = code; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return completed.has_value(); }, 30000)) << c.name;
        EXPECT_EQ(*completed, RC_OK) << c.name;
        EXPECT_GE(blocks.size(), 1) << c.name;
        EXPECT_LE(freed.size(), blocks.size()) << c.name;
        EXPECT_EQ(ReadFile(part->Path()), content) << c.name;
    }
}

// The download's folder belongs to another user, who swaps it for a link
// to a folder of root's once the part file is made: every range still
// writes the file that was made, which is renamed in the folder it was made
// in; nothing of the link's target changes.
TEST_F(FileDownloaderTest, RangesWriteThePartFileThatWasMadeWhenItsFolderBecomesALink)
{
    if (!ZolvaInstaller::Testing::IsRoot()) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    constexpr unsigned helperUser = 47012;
    ZolvaInstaller::Testing::MakeWorldUsable(QFile::encodeName(target.Path()).constData());
    const QString folder = target.MakeDir("out");
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), helperUser, helperUser), 0);
    target.WriteFile("outside/f.bin", "root's file");
    target.WriteFile("outside/f.bin.part", QByteArray(4096, 'r'));
    const ZolvaInstaller::Testing::TreeSnapshot outside = ZolvaInstaller::Testing::SnapshotTree(target.Join("outside"));
    int swapped = -1;
    ZolvaInstaller::Core::IO::FolderHandle::SetListedHook([&](const QString& made) {
        if (made == folder && swapped < 0) {
            swapped = ZolvaInstaller::Testing::SwapFolderForLink(helperUser, QFile::encodeName(folder).toStdString(),
                                                                 target.Join("outside").toStdString());
        }
    });
    const auto clearHook = qScopeGuard([] { ZolvaInstaller::Core::IO::FolderHandle::SetListedHook({}); });

    const QByteArray content = PatternContent(4096);
    server.Serve("/f.bin", content);
    auto downloader = Make("/f.bin", 4096);
    EXPECT_EQ(Run(*downloader, [&] { downloader->Execute(); }), RC_OK);
    ASSERT_EQ(swapped, 0);
    EXPECT_EQ(RangesRequested().size(), 4);
    EXPECT_EQ(ZolvaInstaller::Testing::SnapshotTree(target.Join("outside")), outside) << "the link's target is untouched";
    EXPECT_EQ(ReadFile(target.Join("out.aside/f.bin")), content);
}

TEST_F(FileDownloaderTest, EmptyFileIsCreatedWithoutRequest)
{
    server.Serve("/empty", "");
    const QString path = target.WriteFile("out/empty", "old content");
    auto downloader = Make("/empty", 0);
    EXPECT_EQ(Run(*downloader, [&] { downloader->Execute(); }), RC_OK);
    EXPECT_TRUE(downloader->IsDownloaded());
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_TRUE(Logged().contains(QString("File size is 0 '%1', no needs to download").arg(path)));
}

// A connection dropped in the middle of a range stops the file; a resume
// asks for the unfinished ranges again from their first byte and completes
// the same bytes.
TEST_F(FileDownloaderTest, DroppedConnectionMidRangeThenResume)
{
    const QByteArray content = PatternContent(4096);
    server.Serve("/f.bin", content);
    server.AddFault("/f.bin", HttpFault::Make(HttpFault::Kind::DropAfter, 100).ForRangeAt(2048).Times(1));
    auto downloader = Make("/f.bin", 4096);

    // The network layer may send the request again on a new connection by
    // itself; the range then sees its data twice and fails as too long.
    const ResponseCode failed = Run(*downloader, [&] { downloader->Execute(); });
    EXPECT_TRUE(failed == RC_CONNECTION_SETUP_ERROR || failed == RC_REQUESTED_CONTENT_ERROR) << failed;
    EXPECT_FALSE(downloader->IsDownloaded());
    EXPECT_FALSE(QFileInfo::exists(downloader->GetJob().path)) << "only a complete file takes the target's name";
    EXPECT_EQ(QFileInfo(FileDownloader::PartialPath(downloader->GetJob().path)).size(), 4096)
        << "the partial file keeps its full size";
    const QList<ByteRange> pending = downloader->PendingRanges();
    ASSERT_TRUE(pending.contains(ByteRange{2048, 3071}));

    quint64 unfinished = 0;
    for (const ByteRange& range : pending) {
        unfinished += range.end - range.start + 1;
    }
    const int before = server.Requests("GET").size();
    QSignalSpy finished(downloader.get(), &IReplyRequest::finished);
    downloader->ResumeDownload();
    EXPECT_EQ(downloader->GetReceivedBytes(), 4096 - unfinished) << "what unfinished ranges had received is dropped";
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(CodeAt(finished), RC_OK);
    EXPECT_EQ(ReadFile(downloader->GetJob().path), content);

    const auto requests = server.Requests("GET");
    ASSERT_GE(requests.size(), before + pending.size());
    QList<QByteArray> resumed;
    for (qsizetype i = before; i < requests.size(); ++i) {
        resumed.append(requests[i].Header("range"));
    }
    EXPECT_TRUE(resumed.contains("bytes=2048-3071"));
}

struct RangeFault {
    const char* name;
    HttpFault fault;
};

void PrintTo(const RangeFault& fault, std::ostream* out)
{
    *out << fault.name;
}

class RangeAnswerTest : public FileDownloaderTest, public ::testing::WithParamInterface<RangeFault> {};

// An answer that is not exactly the range asked for fails the file without
// writing past its size or at a wrong place; once the server behaves, a
// resume completes it.
TEST_P(RangeAnswerTest, WrongAnswerFailsTheRangeAndWritesNothingWrong)
{
    const QByteArray content = PatternContent(4096);
    server.Serve("/f.bin", content);
    server.AddFault("/f.bin", GetParam().fault.ForRangeAt(1024));
    auto downloader = Make("/f.bin", 4096);

    EXPECT_EQ(Run(*downloader, [&] { downloader->Execute(); }), RC_REQUESTED_CONTENT_ERROR);
    const QByteArray written = ReadFile(FileDownloader::PartialPath(downloader->GetJob().path));
    ASSERT_EQ(written.size(), 4096) << "never larger than the file";
    for (qsizetype i = 1024; i < 2048; ++i) {
        if (written[i] != content[i] && written[i] != 0) {
            FAIL() << "wrong byte written at " << i;
        }
    }

    server.ClearFaults();
    EXPECT_EQ(Run(*downloader, [&] { downloader->ResumeDownload(); }), RC_OK);
    EXPECT_EQ(ReadFile(downloader->GetJob().path), content);
}

INSTANTIATE_TEST_SUITE_P(Faults, RangeAnswerTest,
                         ::testing::Values(RangeFault{"IgnoresRange", HttpFault::Make(HttpFault::Kind::IgnoreRange)},
                                           RangeFault{"ShortRange", HttpFault::Make(HttpFault::Kind::ShortRange, 10)},
                                           RangeFault{"WrongRange", HttpFault::Make(HttpFault::Kind::WrongRange, 1)},
                                           RangeFault{"Status416", HttpFault::WithStatus(416)},
                                           RangeFault{"Status429", HttpFault::WithStatus(429)},
                                           RangeFault{"Status500", HttpFault::WithStatus(500)}),
                         [](const ::testing::TestParamInfo<RangeFault>& info) { return info.param.name; });

struct IgnoredRangeCase {
    const char* name;
    quint64 sizeGiven; // FileDownloader::unknownSize: learnt from the first answer
    quint64 chunkSize;
    ResponseCode code;
    // Only the range that starts here ignores Range (-1: every request).
    qint64 ignoredAt = -1;
};

void PrintTo(const IgnoredRangeCase& c, std::ostream* out)
{
    *out << c.name;
}

class IgnoredRangeTest : public FileDownloaderTest, public ::testing::WithParamInterface<IgnoredRangeCase> {};

// A server that ignores Range sends the whole file. That is the file when it
// is one range from 0 (a small file, or a first request that learns the
// size); a file already split into ranges is refused and cannot grow.
TEST_P(IgnoredRangeTest, WholeFileAnswerIsTakenOnlyForOneRangeFromZero)
{
    const QByteArray content = PatternContent(3000);
    server.Serve("/f.bin", content);
    server.AddFault("/f.bin", HttpFault::Make(HttpFault::Kind::IgnoreRange).ForRangeAt(GetParam().ignoredAt));
    auto downloader = Make("/f.bin", GetParam().sizeGiven, GetParam().chunkSize);
    EXPECT_EQ(Run(*downloader, [&] { downloader->Execute(); }), GetParam().code);
    const QString path = downloader->GetJob().path;
    if (GetParam().code == RC_OK) {
        EXPECT_EQ(ReadFile(path), content);
        EXPECT_EQ(server.Requests("GET").size(), 1);
    } else {
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(QFileInfo(FileDownloader::PartialPath(path)).size(), 3000);
        EXPECT_FALSE(downloader->IsDownloaded());
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, IgnoredRangeTest,
                         ::testing::Values(IgnoredRangeCase{"OneRange", 3000, 4096, RC_OK},
                                           IgnoredRangeCase{"SizeLearnt", FileDownloader::unknownSize, 1024, RC_OK},
                                           IgnoredRangeCase{"SplitIntoRanges", 3000, 1024, RC_REQUESTED_CONTENT_ERROR,
                                                            1024}),
                         [](const ::testing::TestParamInfo<IgnoredRangeCase>& info) { return info.param.name; });

class StallTest : public FileDownloaderTest, public ::testing::WithParamInterface<RangeFault> {};

// A range that stays without data ends with the time-out, whether the
// server stalls before its first byte or in the middle.
TEST_P(StallTest, StalledRangeEndsWithTheTimeout)
{
    server.Serve("/f.bin", PatternContent(2048));
    server.AddFault("/f.bin", GetParam().fault);
    auto downloader = Make("/f.bin", 2048);
    downloader->SetTransferTimeout(300);
    EXPECT_EQ(Run(*downloader, [&] { downloader->Execute(); }), RC_CONNECTION_SETUP_ERROR);
}

INSTANTIATE_TEST_SUITE_P(
    Stalls, StallTest,
    ::testing::Values(RangeFault{"BeforeFirstByte", HttpFault::Make(HttpFault::Kind::StallBeforeHeaders)},
                      RangeFault{"MidTransfer", HttpFault::Make(HttpFault::Kind::StallAfter, 100)}),
    [](const ::testing::TestParamInfo<RangeFault>& info) { return info.param.name; });

// An answer the server holds without an end goes on once the test releases
// it, before the first byte or in the middle: the download then completes.
TEST_F(FileDownloaderTest, AHeldAnswerCompletesOnceReleased)
{
    const QByteArray content = PatternContent(2048);
    server.Serve("/f.bin", content);
    const struct {
        const char* name;
        HttpFault fault;
    } cases[] = {
        {"before the headers", HttpFault::Make(HttpFault::Kind::StallBeforeHeaders)},
        {"in the body", HttpFault::Make(HttpFault::Kind::StallAfter, 100)},
    };
    for (const auto& held : cases) {
        SCOPED_TRACE(held.name);
        server.ClearFaults();
        server.AddFault("/f.bin", held.fault.Times(1));
        auto downloader = Make("/f.bin", 2048, 4096);
        QSignalSpy finished(downloader.get(), &IReplyRequest::finished);
        downloader->Execute();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.StalledCount() == 1; }, 30000));
        EXPECT_TRUE(finished.isEmpty());
        server.ReleaseStalls();
        ASSERT_TRUE(finished.wait(30000));
        EXPECT_EQ(CodeAt(finished), RC_OK);
        EXPECT_EQ(ReadFile(downloader->GetJob().path), content);
        EXPECT_EQ(server.StalledCount(), 0);
    }
}

TEST_F(FileDownloaderTest, CancelReportsOnceAndRepeatedCallsOnlyWarn)
{
    server.Serve("/f.bin", PatternContent(2048));
    server.AddFault("/f.bin", HttpFault::Make(HttpFault::Kind::StallAfter, 10));
    auto downloader = Make("/f.bin", 2048);
    QSignalSpy finished(downloader.get(), &IReplyRequest::finished);
    downloader->Execute();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests("GET").size() == 2; }, 10000));

    downloader->CancelDownload(RC_CANCELED);
    downloader->CancelDownload(RC_ERROR);
    QTest::qWait(100);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(CodeAt(finished), RC_CANCELED);
    EXPECT_TRUE(downloader->IsStopped());
    const QString url = downloader->GetJob().url;
    EXPECT_TRUE(
        Logged().contains(QString("Cancel download file called, but file download is already stopped: '%1'").arg(url)));
}

TEST_F(FileDownloaderTest, DownloadedFileIgnoresCancelAndReportsOkAgainOnResume)
{
    server.Serve("/f.bin", PatternContent(1500));
    auto downloader = Make("/f.bin", 1500);
    ASSERT_EQ(Run(*downloader, [&] { downloader->Execute(); }), RC_OK);

    QSignalSpy finished(downloader.get(), &IReplyRequest::finished);
    downloader->CancelDownload(RC_CANCELED);
    EXPECT_EQ(finished.count(), 0);
    downloader->ResumeDownload();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(CodeAt(finished), RC_OK);
    const QString url = downloader->GetJob().url;
    EXPECT_TRUE(
        Logged().contains(QString("Cancel download file called, but file is already downloaded: '%1'").arg(url)));
    EXPECT_TRUE(Logged().contains(QString("Resume download file: Already downloaded: '%1'").arg(url)));
}

TEST_F(FileDownloaderTest, ResumeOfARunningDownloadOnlyLogs)
{
    server.Serve("/f.bin", PatternContent(2048));
    server.AddFault("/f.bin", HttpFault::Make(HttpFault::Kind::StallAfter, 10, 300));
    auto downloader = Make("/f.bin", 2048);
    QSignalSpy finished(downloader.get(), &IReplyRequest::finished);
    downloader->Execute();
    downloader->ResumeDownload();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(CodeAt(finished), RC_OK);
    EXPECT_EQ(server.Requests("GET").size(), 2) << "the resume asked for nothing";
    EXPECT_TRUE(Logged().contains(
        QString("Resume download file: download was not stopped: '%1'").arg(downloader->GetJob().url)));
}

// A target that cannot be created fails before any request; once the
// obstacle is gone, a resume starts over.
TEST_F(FileDownloaderTest, UncreatableTargetFailsThenResumeStartsOver)
{
    const QByteArray content = PatternContent(2000);
    server.Serve("/f.bin", content);
    const QString blocker = target.WriteFile("blocker", "a file where a folder should be");
    FileDownloader downloader(Job{server.Url("/f.bin"), blocker + "/sub/f.bin"}, 2000,
                              [this](const QUrl&, const RequestStarter& start) { start(manager); });
    downloader.SetChunkSize(1024);
    ZolvaInstaller::Core::Log::ClearUserInterfaceErrors();

    EXPECT_EQ(Run(downloader, [&] { downloader.Execute(); }), RC_FILE_SYSTEM_ERROR);
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_TRUE(ZolvaInstaller::Core::Log::GetUserInterfaceErrors().contains(
        QString("Download failed.\nFailed to save file %1 on disk - file system error occurred. Probably you are "
                "running out of disk space.")
            .arg(blocker + "/sub/f.bin")));

    ASSERT_TRUE(QFile::remove(blocker));
    EXPECT_EQ(Run(downloader, [&] { downloader.ResumeDownload(); }), RC_OK);
    EXPECT_EQ(ReadFile(blocker + "/sub/f.bin"), content);
}

} // namespace

namespace {

struct ChangeCase {
    const char* name;
    bool etag;
    bool lastModified;
    qint64 newSize;
    bool honourIfRange = true;
};

void PrintTo(const ChangeCase& c, std::ostream* out)
{
    *out << c.name;
}

class ChangedFileTest : public FileDownloaderTest, public ::testing::WithParamInterface<ChangeCase> {};

// A file that changes on the server after its first range was answered is
// not spliced from two versions: the later ranges name the first version in
// If-Range, get the new one whole (or, from a server that ignores If-Range,
// a range that names the new version), and the file starts over as that
// version.
TEST_P(ChangedFileTest, FileChangedBetweenRangesStartsOver)
{
    server.SetValidators(GetParam().etag, GetParam().lastModified, GetParam().honourIfRange);
    const QByteArray before = PatternContent(4096, 1);
    const QByteArray after = PatternContent(GetParam().newSize, 2);
    server.Serve("/f.bin", before);
    server.ServeAfter("/f.bin", 1, after);
    auto downloader = Make("/f.bin", FileDownloader::unknownSize);

    EXPECT_EQ(Run(*downloader, [&] { downloader->Execute(); }), RC_OK);
    EXPECT_EQ(ReadFile(downloader->GetJob().path), after);
    EXPECT_EQ(downloader->GetFileSize(), quint64(after.size()));
    EXPECT_FALSE(QFileInfo::exists(FileDownloader::PartialPath(downloader->GetJob().path)));
    EXPECT_TRUE(Logged().contains(
        QString("Download file '%1' changed on the server, start it over").arg(downloader->GetJob().url)));
    const auto requests = server.Requests("GET");
    ASSERT_GE(requests.size(), 2);
    EXPECT_TRUE(requests.first().Header("if-range").isEmpty()) << "the first request knows no version yet";
    for (qsizetype i = 1; i < requests.size(); ++i) {
        EXPECT_FALSE(requests[i].Header("if-range").isEmpty()) << requests[i].Header("range").constData();
    }
}

INSTANTIATE_TEST_SUITE_P(Validators, ChangedFileTest,
                         ::testing::Values(ChangeCase{"ETagSameSize", true, false, 4096},
                                           ChangeCase{"ETagOtherSize", true, false, 5000},
                                           ChangeCase{"LastModifiedOtherSize", false, true, 3000},
                                           ChangeCase{"IfRangeIgnored", true, true, 4096, false}),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

} // namespace

namespace {

// Weak ETags cannot go into If-Range, but they tell the versions apart: a
// file that changes between its ranges is not spliced, it starts over and
// comes back whole and new.
TEST_F(FileDownloaderTest, AFileWithWeakTagsChangedBetweenRangesStartsOver)
{
    server.SetValidators(true, false);
    server.SetWeakETags(true);
    const QByteArray before = PatternContent(4096, 1);
    const QByteArray after = PatternContent(4096, 2);
    server.Serve("/f.bin", before);
    server.ServeAfter("/f.bin", 1, after);
    auto downloader = Make("/f.bin", FileDownloader::unknownSize);

    EXPECT_EQ(Run(*downloader, [&] { downloader->Execute(); }), RC_OK);
    EXPECT_EQ(ReadFile(downloader->GetJob().path), after);
    EXPECT_TRUE(Logged().contains(
        QString("Download file '%1' changed on the server, start it over").arg(downloader->GetJob().url)));
    for (const auto& request : server.Requests("GET")) {
        EXPECT_TRUE(request.Header("if-range").isEmpty()) << "a weak tag never guards a range";
    }
}

// The first range of a file, requested again on a resume after the file
// changed, names the version its size came from, so the resumed file is not
// spliced from the old ranges and a new first range.
TEST_F(FileDownloaderTest, ResumedFirstRangeOfAChangedFileStartsOver)
{
    const QByteArray before = PatternContent(4096, 1);
    const QByteArray after = PatternContent(4096, 2);
    server.Serve("/f.bin", before);
    server.AddFault("/f.bin", HttpFault::Make(HttpFault::Kind::StallAfter, 100).ForRangeAt(0).Times(1));
    auto downloader = Make("/f.bin", FileDownloader::unknownSize);
    downloader->SetTransferTimeout(500);
    ASSERT_EQ(Run(*downloader, [&] { downloader->Execute(); }), RC_CONNECTION_SETUP_ERROR);
    ASSERT_TRUE(downloader->PendingRanges().contains(ByteRange{0, 1023}));

    server.Serve("/f.bin", after);
    EXPECT_EQ(Run(*downloader, [&] { downloader->ResumeDownload(); }), RC_OK);
    EXPECT_EQ(ReadFile(downloader->GetJob().path), after);
}

} // namespace

namespace {

// A file whose answers name no version cannot be told from another version
// in a later range: it comes in one request for the whole file, so a change
// on the server between requests gives one version whole, never the head of
// one and the tail of the other.
TEST_F(FileDownloaderTest, AFileWithoutValidatorsComesWholeInOneRequest)
{
    server.SetValidators(false, false);
    const QByteArray before = PatternContent(4096, 1);
    const QByteArray after = PatternContent(4096, 2);
    server.Serve("/f.bin", before);
    server.ServeAfter("/f.bin", 1, after);
    auto downloader = Make("/f.bin", FileDownloader::unknownSize);

    EXPECT_EQ(Run(*downloader, [&] { downloader->Execute(); }), RC_OK);
    EXPECT_EQ(ReadFile(downloader->GetJob().path), after);
    const auto requests = server.Requests("GET");
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.first().Header("range"), "bytes=0-1023") << "the first range tells the size";
    EXPECT_EQ(requests.last().Header("range"), "bytes=0-4095");
}

// A resumed file without validators starts over from its first byte, with
// its size learnt again: the ranges that arrived may be of an old version.
TEST_F(FileDownloaderTest, AResumedFileWithoutValidatorsStartsOver)
{
    server.SetValidators(false, false);
    server.Serve("/f.bin", PatternContent(4096, 1));
    server.AddFault("/f.bin", HttpFault::Make(HttpFault::Kind::DropAfter, 2500).ForRangeAt(0));
    auto downloader = Make("/f.bin", FileDownloader::unknownSize);
    const ResponseCode failed = Run(*downloader, [&] { downloader->Execute(); });
    ASSERT_NE(failed, RC_OK);

    server.ClearFaults();
    const QByteArray after = PatternContent(5000, 2);
    server.Serve("/f.bin", after);
    server.ClearRequests();
    EXPECT_EQ(Run(*downloader, [&] { downloader->ResumeDownload(); }), RC_OK);
    EXPECT_EQ(ReadFile(downloader->GetJob().path), after);
    // The network layer may still send a request of the failed run again
    // by itself; every request starts at the first byte all the same.
    const auto requests = server.Requests("GET");
    ASSERT_FALSE(requests.isEmpty());
    for (const auto& request : requests) {
        EXPECT_TRUE(request.Header("range").startsWith("bytes=0-")) << request.Header("range").constData();
    }
    EXPECT_EQ(requests.last().Header("range"), "bytes=0-4999");
}


// How many GETs asked for each address, and with which range.
QMap<QByteArray, int> GetsByTargetAndRange(const HttpTestServer& server)
{
    QMap<QByteArray, int> asked;
    for (const auto& request : server.Requests("GET")) {
        ++asked[request.target + " " + request.Header("range")];
    }
    return asked;
}

// A file behind redirects arrives from where they lead, every range of it,
// each address asked for once per range: the download follows the
// redirects itself, and the network layer's own following sent a request
// again now and then.
TEST_F(FileDownloaderTest, ARedirectedFileIsAskedForOnceAtEachAddress)
{
    const QByteArray content = PatternContent(2048);
    const struct {
        const char* name;
        int status;
        QByteArray location; // absolute, or relative to the address asked for
        QByteArray target;   // the path it leads to
    } cases[] = {
        {"302 to an absolute address", 302, server.Url("/moved/f.bin").toUtf8(), "/moved/f.bin"},
        {"301 to a path", 301, "/moved/f.bin", "/moved/f.bin"},
        {"303 to a relative path", 303, "moved/f.bin", "/moved/f.bin"},
        {"307", 307, "/moved/f.bin", "/moved/f.bin"},
        {"308", 308, "/moved/f.bin", "/moved/f.bin"},
    };
    for (const auto& c : cases) {
        server.ClearFaults();
        server.ClearRequests();
        server.Serve("/f.bin", "not this");
        server.Serve(c.target, content);
        server.AddFault("/f.bin", HttpFault::RedirectTo(c.location, c.status));
        auto downloader = Make("/f.bin", 2048);

        EXPECT_EQ(Run(*downloader, [&] { downloader->Execute(); }), RC_OK) << c.name;
        EXPECT_EQ(ReadFile(downloader->GetJob().path), content) << c.name;
        const QMap<QByteArray, int> expected{{"/f.bin bytes=0-1023", 1},
                                             {"/f.bin bytes=1024-2047", 1},
                                             {c.target + " bytes=0-1023", 1},
                                             {c.target + " bytes=1024-2047", 1}};
        EXPECT_EQ(GetsByTargetAndRange(server), expected) << c.name;
    }
}

// Redirects that never end fail the file as a loop, told with the address
// asked for and where the last redirect led, after the address itself was
// asked for once and the redirects were followed as far as they go; a
// redirect without an address is an answer like any other status.
TEST_F(FileDownloaderTest, RedirectsThatLeadNowhereFailTheFileSayingWhy)
{
    const QString address = server.Url("/f.bin");
    const QString moved = server.Url("/f.bin.moved");
    server.Serve("/f.bin", PatternContent(1024));
    server.Serve("/f.bin.moved", PatternContent(1024));
    server.AddFault("/f.bin", HttpFault::RedirectTo(moved.toUtf8()));
    server.AddFault("/f.bin.moved", HttpFault::RedirectTo(moved.toUtf8()));
    auto looping = Make("/f.bin", 1024);

    EXPECT_EQ(Run(*looping, [&] { looping->Execute(); }), RC_REDIRECT_ERROR);
    const QMap<QByteArray, int> expected{{"/f.bin bytes=0-1023", 1},
                                         {"/f.bin.moved bytes=0-1023", RedirectStep::maxRedirects}};
    EXPECT_EQ(GetsByTargetAndRange(server), expected);
    const QString told = RedirectLoopText(QUrl(address), QUrl(moved));
    EXPECT_TRUE(told.contains(address) && told.contains(moved)) << told.toStdString();
    EXPECT_EQ(Logged().filter(told).size(), 1) << Logged().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(looping->GetJob().path));

    server.ClearRequests();
    server.Serve("/n.bin", PatternContent(1024));
    server.AddFault("/n.bin", HttpFault::RedirectTo(""));
    auto nowhere = Make("/n.bin", 1024);
    EXPECT_EQ(Run(*nowhere, [&] { nowhere->Execute(); }), RC_REQUESTED_CONTENT_ERROR);
    EXPECT_EQ(GetsByTargetAndRange(server), (QMap<QByteArray, int>{{"/n.bin bytes=0-1023", 1}}));
}

} // namespace
