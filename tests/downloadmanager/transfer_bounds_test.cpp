#include "downloadmanager/i_reply_request.h"
#include "downloadmanager/transfer_bounds.h"
#include "tests/downloadmanager/download_manager_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_tree.h"

#include "core/log/log.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller::Core::DownloadManager;
using ZolvaInstaller::Testing::HttpFault;
using ZolvaInstaller::Testing::HttpTestServer;
using ZolvaInstaller::Testing::PatternContent;
using ZolvaInstaller::Testing::ReadFile;
using ZolvaInstaller::Testing::TempTree;

struct BoundsCase {
    const char* name;
    qint64 size;
    std::optional<HttpFault> fault;
    TransferBounds bounds;
    ResponseCode code;
    // The start of the user-interface error the cut-off leaves.
    const char* error;
};

void PrintTo(const BoundsCase& c, std::ostream* out)
{
    *out << c.name;
}

// Whether the case runs as a single-file download or as a job of a batch.
enum class Way { Single, Batch };

class TransferBoundsTest : public ZolvaInstaller::Testing::DownloadManagerTest,
                           public ::testing::WithParamInterface<std::tuple<Way, BoundsCase>> {
protected:
    NetResponse Download(const Job& job)
    {
        if (std::get<Way>(GetParam()) == Way::Single) {
            return manager->GetFile(job, true);
        }
        manager->SetDownloadRetryAttempts(0);
        return manager->GetFiles({job});
    }

    HttpTestServer server;
    TempTree target;
};

// A job's bounds hold for the file whether it comes alone or in a batch: a
// body longer than allowed (told by its length or only by its data), a
// trickle that would take far longer than the deadline, and one slower than
// the pace rule are cut off, and nothing takes the target's name; a file of
// exactly the size allowed arrives.
TEST_P(TransferBoundsTest, AFileBeyondItsBoundsIsCutOff)
{
    const BoundsCase& c = std::get<BoundsCase>(GetParam());
    const QByteArray content = PatternContent(c.size);
    server.Serve("/f.bin", content);
    if (c.fault) {
        server.AddFault("/f.bin", *c.fault);
    }
    ZolvaInstaller::Core::Log::ClearUserInterfaceErrors();
    const QString path = target.Join("f.bin");

    const NetResponse response = Download(Job{server.Url("/f.bin"), path, c.bounds});

    EXPECT_EQ(response.code, c.code) << ResponseCodeName(response.code).toStdString();
    if (c.code == RC_OK) {
        EXPECT_EQ(ReadFile(path), content);
        return;
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    const QString host = QString("127.0.0.1:%1").arg(server.Port());
    const QString expected = QString(c.error).arg(host);
    EXPECT_TRUE(ZolvaInstaller::Core::Log::GetUserInterfaceErrors().contains(expected))
        << ZolvaInstaller::Core::Log::GetUserInterfaceErrors().join(" | ").toStdString() << " lacks "
        << expected.toStdString();
}

// Each drip piece comes every 100 ms: 8 KiB would take minutes.
const HttpFault slowDrip = HttpFault::Make(HttpFault::Kind::Drip, 16, 100);

INSTANTIATE_TEST_SUITE_P(
    Bounds, TransferBoundsTest,
    ::testing::Combine(::testing::Values(Way::Single, Way::Batch),
                       ::testing::Values(BoundsCase{"ExactlyTheSizeAllowed", 5000, {}, {5000, 0, 0, 0}, RC_OK, ""},
                                         BoundsCase{"LongerThanAllowed",
                                                    5000,
                                                    {},
                                                    {4999, 0, 0, 0},
                                                    RC_REQUESTED_CONTENT_ERROR,
                                                    "[DownloadFailedTooLong|Host[%1]|Bytes[4999]]"},
                                         BoundsCase{"LongerWithoutLength",
                                                    300000,
                                                    HttpFault::Make(HttpFault::Kind::WholeWithoutLength),
                                                    {200000, 0, 0, 0},
                                                    RC_REQUESTED_CONTENT_ERROR,
                                                    "[DownloadFailedTooLong|Host[%1]|Bytes[200000]]"},
                                         BoundsCase{"PastTheDeadline",
                                                    8192,
                                                    slowDrip,
                                                    {-1, 0, 0, 700},
                                                    RC_TIMEOUT_ERROR,
                                                    "[DownloadFailedDeadline|Host[%1]|Seconds[0.7]]"},
                                         BoundsCase{"SlowerThanThePace",
                                                    8192,
                                                    slowDrip,
                                                    {-1, 1000, 600, 0},
                                                    RC_TIMEOUT_ERROR,
                                                    "[DownloadFailedTooSlow|Host[%1]|Bytes[1000]|Seconds[0.6]]"})),
    [](const ::testing::TestParamInfo<std::tuple<Way, BoundsCase>>& info) {
        return std::string(std::get<Way>(info.param) == Way::Single ? "Single" : "Batch") +
               std::get<BoundsCase>(info.param).name;
    });

TEST(TransferBoundsForExpectedSize, AListedSizeIsTheLimitAndGivesTheDeadline)
{
    const TransferBounds listed = TransferBounds::ForExpectedSize(64ll * 1024 * 1024);
    EXPECT_EQ(listed.maxBytes, 64ll * 1024 * 1024);
    EXPECT_TRUE(listed.LimitsPace());
    // 30 minutes and 2048 s for 64 MiB at 32 KiB/s.
    EXPECT_EQ(listed.deadlineMs, (30 * 60 + 2048) * 1000);

    const TransferBounds unlisted = TransferBounds::ForExpectedSize(0);
    EXPECT_FALSE(unlisted.LimitsLength());
    EXPECT_TRUE(unlisted.LimitsPace());
    EXPECT_EQ(unlisted.deadlineMs, 6 * 60 * 60 * 1000);

    // A size whose time passes what the clock holds gets the longest deadline.
    EXPECT_EQ(TransferBounds::ForExpectedSize(std::numeric_limits<qint64>::max()).deadlineMs,
              std::numeric_limits<int>::max());
}

} // namespace
