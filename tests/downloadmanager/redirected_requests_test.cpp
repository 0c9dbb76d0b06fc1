// A single file, a GET and a POST behind redirects: each address is asked
// for once, the answer is the one where the redirects lead, a POST keeps
// its body only where the redirect says to send the same request again,
// and redirects that never end fail with their own code and text after the
// address itself was asked for once.
#include "downloadmanager/download_failure_text.h"
#include "downloadmanager/redirect_step.h"
#include "tests/downloadmanager/download_manager_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace ZolvaInstaller::Core::DownloadManager;
using ZolvaInstaller::Testing::HttpFault;
using ZolvaInstaller::Testing::HttpRequestRecord;
using ZolvaInstaller::Testing::HttpTestServer;
using ZolvaInstaller::Testing::PatternContent;
using ZolvaInstaller::Testing::ReadFile;
using ZolvaInstaller::Testing::TempTree;

// What one path of the manager got: its code and the answer (the body of a
// GET or POST, the file's content for a single file).
struct Fetched {
    ResponseCode code = RC_ERROR;
    QByteArray answer;
};

class RedirectedRequestsTest : public ZolvaInstaller::Testing::DownloadManagerTest {
public:
    NetResponse Wait(IReplyRequest* handle)
    {
        std::unique_ptr<IReplyRequest> owned(handle);
        QSignalSpy finished(handle, &IReplyRequest::finished);
        if (!finished.wait(60000)) {
            ADD_FAILURE() << "no result";
            return NetResponse{RC_ERROR, {}};
        }
        EXPECT_FALSE(finished.wait(100)) << "one result per request";
        return finished.at(0).at(0).value<NetResponse>();
    }

    Fetched SingleFile(const QString& path)
    {
        const QString file = target.Join("f.bin");
        const NetResponse response = manager->GetFile(Job{server.Url(path), file}, true);
        return {response.code, QFileInfo::exists(file) ? ReadFile(file) : QByteArray()};
    }
    Fetched Get(const QString& path)
    {
        const NetResponse response = Wait(manager->GetRequest(server.Url(path), {{"X-Asked", "yes"}}));
        return {response.code, response.body};
    }
    Fetched Post(const QString& path)
    {
        const NetResponse response = Wait(manager->PostRequest(
            server.Url(path), postBody, {{"content-type", "application/json"}, {"X-Asked", "yes"}}));
        return {response.code, response.body};
    }

protected:
    // How many requests of each method asked for each address.
    QMap<QByteArray, int> Asked() const
    {
        QMap<QByteArray, int> asked;
        for (const HttpRequestRecord& request : server.Requests()) {
            ++asked[request.method + " " + request.target];
        }
        return asked;
    }

    HttpTestServer server;
    TempTree target;
    const QByteArray postBody = "{\"event\":\"installed\"}";
};

struct RequestPath {
    const char* name;
    Fetched (RedirectedRequestsTest::*fetch)(const QString& path);
    QByteArray method;
    bool sendsHeaders; // the caller's own headers
};

const RequestPath requestPaths[] = {
    {"single file", &RedirectedRequestsTest::SingleFile, "GET", false},
    {"GET", &RedirectedRequestsTest::Get, "GET", true},
    {"POST", &RedirectedRequestsTest::Post, "POST", true},
};

TEST_F(RedirectedRequestsTest, EachAddressIsAskedForOnceOnEveryPath)
{
    const QByteArray content = PatternContent(40000);
    const struct {
        const char* name;
        int status;
        QByteArray location; // absolute, or relative to the address asked for
    } redirects[] = {
        {"301 to a path", 301, "/moved/f.bin"},
        {"302 to an absolute address", 302, server.Url("/moved/f.bin").toUtf8()},
        {"303 to a relative path", 303, "moved/f.bin"},
        {"307", 307, "/moved/f.bin"},
        {"308", 308, "/moved/f.bin"},
    };
    for (const RequestPath& path : requestPaths) {
        for (const auto& redirect : redirects) {
            const std::string what = std::string(path.name) + ", " + redirect.name;
            server.ClearFaults();
            server.ClearRequests();
            server.Serve("/f.bin", "not this");
            server.Serve("/moved/f.bin", content);
            server.AddFault("/f.bin", HttpFault::RedirectTo(redirect.location, redirect.status));

            const Fetched fetched = (this->*path.fetch)("/f.bin");
            EXPECT_EQ(fetched.code, RC_OK) << what;
            EXPECT_EQ(fetched.answer, content) << what;
            // A POST sent on by a 301, 302 or 303 is a GET there; a 307 or
            // 308 sends the same request again.
            const bool same = redirect.status == 307 || redirect.status == 308;
            const QByteArray there = path.method == "POST" && !same ? "GET" : path.method;
            const QMap<QByteArray, int> expected{{path.method + " /f.bin", 1}, {there + " /moved/f.bin", 1}};
            EXPECT_EQ(Asked(), expected) << what;
            for (const HttpRequestRecord& request : server.Requests()) {
                EXPECT_EQ(request.Header("x-asked"), path.sendsHeaders ? "yes" : "")
                    << what << ": the headers go with every request";
                if (request.target == "/moved/f.bin" && path.method == "POST") {
                    EXPECT_EQ(request.body, same ? postBody : QByteArray()) << what;
                    EXPECT_EQ(request.Header("content-type"), same ? "application/json" : "") << what;
                }
            }
        }
    }
}

// Redirects that never end: the address is asked for once and the one it
// leads to as often as redirects are followed, then the request fails as a
// loop; a single file says so to the user, once, and leaves the file that
// was there as it was.
TEST_F(RedirectedRequestsTest, ALoopIsAskedForAsFarAsRedirectsGoAndFailsAsSuch)
{
    const QString address = server.Url("/f.bin");
    const QString moved = server.Url("/f.bin.moved");
    server.Serve("/f.bin", PatternContent(1000));
    server.Serve("/f.bin.moved", PatternContent(1000));
    server.AddFault("/f.bin", HttpFault::RedirectTo(moved.toUtf8()));
    server.AddFault("/f.bin.moved", HttpFault::RedirectTo(moved.toUtf8()));
    const QByteArray old = PatternContent(300, 7);
    const QString told = RedirectLoopText(QUrl(address), QUrl(moved));
    for (const RequestPath& path : requestPaths) {
        server.ClearRequests();
        target.WriteFile("f.bin", old);
        const int toldBefore = CountLogged(told);

        const Fetched fetched = (this->*path.fetch)("/f.bin");
        EXPECT_EQ(fetched.code, RC_REDIRECT_ERROR) << path.name;
        const QByteArray there = path.method == "POST" ? "GET" : path.method;
        const QMap<QByteArray, int> expected{{path.method + " /f.bin", 1},
                                             {there + " /f.bin.moved", RedirectStep::maxRedirects}};
        EXPECT_EQ(Asked(), expected) << path.name;
        if (path.fetch == &RedirectedRequestsTest::SingleFile) {
            EXPECT_EQ(fetched.answer, old);
            EXPECT_EQ(CountLogged(told) - toldBefore, 1) << Logged().join('\n').toStdString();
            EXPECT_EQ(QDir(target.Path()).entryList(QDir::Files), QStringList({"f.bin"})) << "no part file stays";
        }
    }
}

} // namespace
