// What the installer program makes of a mirror whose redirects never end:
// the user reads once that the address is redirected in a loop and which
// address it is, not that the server cannot be reached, and the run does not
// try again what would loop again; nothing is installed or kept, and the
// next run, once the server serves the file, installs.
#include "tests/installer/mirror_package.h"

#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

namespace ZolvaInstaller::Testing {
namespace mirror_redirects_test {
namespace {

using namespace OfflineProduct;

struct RedirectLoop {
    const char* name;
    // The requests the loop answers: every one (the check whether the server
    // can be reached meets it first) or only the downloads (GET).
    const char* method;
};

void PrintTo(const RedirectLoop& loop, std::ostream* out)
{
    *out << loop.name;
}

const RedirectLoop redirectLoops[] = {
    {"OnTheReachabilityCheck", ""},
    {"OnTheDownload", "GET"},
};

class MirrorRedirectLoop : public MirrorPackage, public ::testing::WithParamInterface<RedirectLoop> {};

TEST_P(MirrorRedirectLoop, IsToldAsALoopAtItsAddress)
{
    const QString archive = package.PayloadPath(coreId, "core.zip");
    const QString address = server.Url(QString::fromUtf8(Route(archive)));
    RemovePayloadsFromPackage(package);
    // The file's address sends the client on to another, and that one on
    // to itself.
    const QString moved = address + ".moved";
    server.AddFault(Route(archive), HttpFault::RedirectTo(moved.toUtf8()).ForMethod(GetParam().method));
    server.AddFault(Route(archive) + ".moved", HttpFault::RedirectTo(moved.toUtf8()).ForMethod(GetParam().method));

    const SilentRunResult install = runs.Run(InstallArguments());
    EXPECT_EQ(install.exitCode, 1) << Described(install);
    EXPECT_TRUE(install.standardError.contains("A file could not be downloaded:\n" + address)) << Described(install);
    const QString loop = QString("The download from 127.0.0.1:%1 failed: the address %2 is redirected again and "
                                 "again and the file never comes (a redirect loop; the last redirect led to %3).")
                             .arg(server.Port())
                             .arg(address, moved);
    // A loop is no passing fault: it is met once, told once, never tried
    // again.
    EXPECT_EQ(install.standardError.count(loop), 1) << Described(install);
    EXPECT_FALSE(install.standardOutput.contains("failed: try 2 of")) << Described(install);
    int asked = 0;
    for (const HttpRequestRecord& request : server.Requests("GET")) {
        asked += request.target == Route(archive) ? 1 : 0;
    }
    EXPECT_EQ(asked, 1) << Described(install);
    // The server answered: neither the network nor the proxy is to blame.
    EXPECT_FALSE(install.standardError.contains("cannot be reached")) << Described(install);
    EXPECT_FALSE(install.standardError.contains("HTTP status 302")) << Described(install);
    EXPECT_EQ(Installed(), QStringList());
    const QStringList cached = FilesBelow(QDir(package.Home()).filePath("machine/installer/downloads"));
    EXPECT_EQ(cached.filter("core.zip"), QStringList()) << cached.join('\n').toStdString();
    EXPECT_TRUE(AwaitSelfRemovals({install.logFolder}));

    ExpectTheNextInstallCompletes();
}

INSTANTIATE_TEST_SUITE_P(Payloads, MirrorRedirectLoop, ::testing::ValuesIn(redirectLoops),
                         [](const ::testing::TestParamInfo<RedirectLoop>& info) { return info.param.name; });

} // namespace
} // namespace mirror_redirects_test
} // namespace ZolvaInstaller::Testing
