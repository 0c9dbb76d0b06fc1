#include "tests/downloadmanager/download_test_support.h"
#include "tests/support/http_test_server.h"
#include "tests/support/temp_tree.h"

#include <QCryptographicHash>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using ZolvaInstaller::Testing::EnvironmentOverride;
using ZolvaInstaller::Testing::HttpFault;
using ZolvaInstaller::Testing::HttpTestServer;
using ZolvaInstaller::Testing::PatternContent;
using ZolvaInstaller::Testing::TempTree;

struct ToolRun {
    int exitCode = -1;
    QString output;
};

ToolRun Fetch(const QStringList& arguments)
{
    QProcess tool;
    tool.start(FETCH_TOOL_PROGRAM, arguments);
    if (!tool.waitForFinished(60000)) {
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput())};
}

// The sha256sum lines of the files, as the tool wrote them.
QString Sums(const TempTree& folder, const QStringList& names)
{
    QProcess sums;
    sums.setWorkingDirectory(folder.Path());
    sums.start("sha256sum", names);
    sums.waitForFinished(30000);
    return QString::fromUtf8(sums.readAllStandardOutput());
}

class FetchToolTest : public ::testing::Test {
protected:
    EnvironmentOverride noHttpsProxy{"https_proxy", nullptr};
    EnvironmentOverride noHttpProxy{"http_proxy", nullptr};
    EnvironmentOverride noAllProxy{"all_proxy", nullptr};
    HttpTestServer server;
    TempTree output;
};

// The files the tool writes are the served ones, checked with sha256sum.
TEST_F(FetchToolTest, DownloadedFilesMatchTheServedContent)
{
    const QStringList names = {"one.bin", "two.bin", "three.bin", "empty.bin"};
    const QList<qint64> sizes = {1, 200000, 3 * 1024 * 1024 + 7, 0};
    QString expected;
    QStringList urls;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray content = PatternContent(sizes[i], quint32(i + 7));
        server.Serve("/files/" + names[i].toUtf8(), content);
        expected += QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()) + "  " +
                    names[i] + "\n";
        urls.append(server.Url("/files/" + names[i]));
    }
    TempTree listFolder;
    const QString list = listFolder.WriteFile("urls.txt", (urls.mid(1).join("\n") + "\n").toUtf8());

    const ToolRun run = Fetch({output.Path(), urls.first(), "--list", list});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.endsWith("batch RC_OK\n"));
    EXPECT_EQ(run.output.count("RC_OK "), 4);
    EXPECT_EQ(Sums(output, names), expected);
}

TEST_F(FetchToolTest, MissingFileFailsTheRun)
{
    server.Serve("/there.bin", "x");
    const ToolRun run = Fetch({output.Path(), "--attempts", "0", server.Url("/there.bin"), server.Url("/missing.bin")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.contains("batch RC_REQUESTED_CONTENT_ERROR")) << run.output.toStdString();
    EXPECT_EQ(Fetch({}).exitCode, 3);
    EXPECT_EQ(Fetch({output.Path(), "--attempts", "11", server.Url("/there.bin")}).exitCode, 3);
}

} // namespace
