// What the console tells when payloads are cut off, in one try or in two:
// each retry line comes after the reasons of its own try, and no reason is
// printed later, with a retry it does not belong to or after the run went
// on; the last try gets every file and the install completes.
#include "tests/installer/mirror_package.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {
namespace mirror_retry_reasons_test {
namespace {

using namespace OfflineProduct;

class MirrorRetryReasons : public MirrorPackage {
protected:
    TempTree console;
};

TEST_F(MirrorRetryReasons, TheReasonsOfATryComeBeforeItsRetryAndNeverLater)
{
    RemovePayloadsFromPackage(package);
    // Each cut off once, in whichever try asks for it first: at most two
    // tries fail, and the third of three gets everything.
    for (const QString& payload : {package.PayloadPath(coreId, "core.zip"), package.PayloadPath(docsId, "docs.tgz")}) {
        server.AddFault(Route(payload), HttpFault::Make(HttpFault::Kind::DropAfter, 100).ForMethod("GET").Times(1));
    }
    // Both streams in one file, in the order they were written.
    const QString consoleFile = console.Join("console.txt");
    const int written = ::open(QFile::encodeName(consoleFile).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(written, 0);
    runs.WriteOutputTo(written);
    const SilentRunResult install = runs.Run(InstallArguments());
    runs.WriteOutputTo(-1);
    ::close(written);
    const QString shown = QString::fromUtf8(ReadFile(consoleFile));
    EXPECT_EQ(install.exitCode, 0) << shown.toStdString() << Described(install);
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId})) << Described(install);
    const QString reason = QString("The download from 127.0.0.1:%1 failed: ").arg(server.Port());
    const QRegularExpression retryLine("The download of [^\\n]+ failed: try \\d of 3 in \\d+ s\\.\\n");
    qsizetype from = 0;
    int retries = 0;
    for (QRegularExpressionMatchIterator lines = retryLine.globalMatch(shown); lines.hasNext(); ++retries) {
        const QRegularExpressionMatch line = lines.next();
        EXPECT_TRUE(shown.mid(from, line.capturedStart() - from).contains(reason))
            << "retry " << retries + 1 << " without a reason of its own:\n"
            << shown.toStdString();
        from = line.capturedEnd();
    }
    EXPECT_GE(retries, 1) << shown.toStdString();
    EXPECT_FALSE(shown.mid(from).contains(reason)) << "a reason told late:\n" << shown.toStdString();
    EXPECT_TRUE(AwaitSelfRemovals({install.logFolder}));
}

} // namespace
} // namespace mirror_retry_reasons_test
} // namespace ZolvaInstaller::Testing
