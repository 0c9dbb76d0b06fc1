#include "downloadmanager/i_reply_request.h"
#include "downloadmanager/job.h"
#include "downloadmanager/net_response.h"
#include "tests/downloadmanager/download_test_support.h"

#include <QNetworkReply>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller::Core::DownloadManager;

TEST(ResponseCodeTest, TextTableNamesEveryCodeInOrder)
{
    const struct {
        ResponseCode code;
        int value;
        const char* name;
    } cases[] = {
        {RC_OK, 0, "RC_OK"},
        {RC_ERROR, 1, "RC_ERROR"},
        {RC_CANCELED, 2, "RC_CANCELED"},
        {RC_FILE_SYSTEM_ERROR, 3, "RC_FILE_SYSTEM_ERROR"},
        {RC_RESOURCE_NOT_EXIST, 4, "RC_RESOURCE_NOT_EXIST"},
        {RC_NETWORK_ERROR, 5, "RC_NETWORK_ERROR"},
        {RC_TIMEOUT_ERROR, 6, "RC_TIMEOUT_ERROR"},
        {RC_AUTORIZATION_ERROR, 7, "RC_AUTORIZATION_ERROR"},
        {RC_JOB_NOT_EXIST_ERROR, 8, "RC_JOB_NOT_EXIST_ERROR"},
        {RC_CHECKSUM_MISMATCH_ERROR, 9, "RC_CHECKSUM_MISMATCH_ERROR"},
        {RC_CONNECTION_SETUP_ERROR, 10, "RC_CONNECTION_SETUP_ERROR"},
        {RC_REQUESTED_CONTENT_ERROR, 11, "RC_REQUESTED_CONTENT_ERROR"},
        {RC_REDIRECT_ERROR, 12, "RC_REDIRECT_ERROR"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(int(c.code), c.value) << c.name;
        EXPECT_EQ(ResponseCodeText[c.value], c.name);
        EXPECT_EQ(ResponseCodeName(c.code), c.name);
    }
    EXPECT_EQ(ResponseCodeText[13], "");
    EXPECT_EQ(sizeof(ResponseCodeText) / sizeof(ResponseCodeText[0]), 14u);
    EXPECT_EQ(ResponseCodeName(ResponseCode(13)), "");
    EXPECT_EQ(ResponseCodeName(ResponseCode(-1)), "");
}

// Redirects that never end or lead from https to http are answers of the
// server, not a connection that failed.
TEST(ResponseCodeTest, TransferErrorsSplitAtTwoHundredAndRedirectsStandApart)
{
    const struct {
        int error;
        ResponseCode code;
    } cases[] = {
        {1, RC_CONNECTION_SETUP_ERROR},    {5, RC_CONNECTION_SETUP_ERROR},    {199, RC_CONNECTION_SETUP_ERROR},
        {QNetworkReply::TooManyRedirectsError, RC_REDIRECT_ERROR},
        {QNetworkReply::InsecureRedirectError, RC_REDIRECT_ERROR},
        {9, RC_CONNECTION_SETUP_ERROR},    {12, RC_CONNECTION_SETUP_ERROR},
        {200, RC_REQUESTED_CONTENT_ERROR}, {203, RC_REQUESTED_CONTENT_ERROR}, {299, RC_REQUESTED_CONTENT_ERROR},
        {401, RC_REQUESTED_CONTENT_ERROR}, {499, RC_REQUESTED_CONTENT_ERROR},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TransferErrorCode(c.error), c.code) << c.error;
    }
}

TEST(NetResponseTest, DefaultIsOkWithoutBodyAndTravelsThroughQVariant)
{
    const NetResponse empty;
    EXPECT_EQ(empty.code, RC_OK);
    EXPECT_TRUE(empty.body.isEmpty());

    RegisterDownloadMetaTypes();
    EXPECT_TRUE(QMetaType::fromName("NetResponse").isValid());
    EXPECT_TRUE(QMetaType::fromName("Job").isValid());
    const QVariant carried = QVariant::fromValue(NetResponse{RC_TIMEOUT_ERROR, "page"});
    EXPECT_EQ(carried.value<NetResponse>().code, RC_TIMEOUT_ERROR);
    EXPECT_EQ(carried.value<NetResponse>().body, "page");
}

TEST(JobTest, EqualWhenUrlAndPathAreEqual)
{
    const Job job{"http://a/x", "/tmp/x"};
    EXPECT_EQ(job, (Job{"http://a/x", "/tmp/x"}));
    EXPECT_FALSE(job == (Job{"http://a/X", "/tmp/x"}));
    EXPECT_FALSE(job == (Job{"http://a/x", "/tmp/y"}));
}

// A failure found before any network activity reaches a listener that
// connects after the call returned, and not during the emitting call.
TEST(IReplyRequestTest, EarlyResultArrivesOnALaterTurn)
{
    IReplyRequest request;
    emit request.finishedInternalQueued(NetResponse{RC_FILE_SYSTEM_ERROR, {}});
    QSignalSpy finished(&request, &IReplyRequest::finished);
    EXPECT_EQ(finished.count(), 0);
    ASSERT_TRUE(finished.wait(5000));
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(ZolvaInstaller::Testing::CodeAt(finished), RC_FILE_SYSTEM_ERROR);
}

} // namespace
