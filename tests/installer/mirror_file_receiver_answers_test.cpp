// What the installer program makes of a mirror that answers a component
// manifest the package folder lacks with an error or cuts it off: the user
// reads what the server did (its status, the connection that closed, how
// much of the file came), not only that the manifest could not be obtained;
// nothing of it is kept, and the next run, once the server serves the file,
// installs.
#include "tests/installer/mirror_package.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

namespace ZolvaInstaller::Testing {
namespace mirror_file_receiver_answers_test {
namespace {

using namespace OfflineProduct;

struct FailedAnswer {
    const char* name;
    HttpFault (*fault)(qint64 size);
    // What the standard error says of the server's answer, after "The
    // download from 127.0.0.1:<port> failed: ".
    QString (*told)(qint64 size);
};

void PrintTo(const FailedAnswer& answer, std::ostream* out)
{
    *out << answer.name;
}

const FailedAnswer failedAnswers[] = {
    {"NotFound", [](qint64) { return HttpFault::WithStatus(404); },
     [](qint64) { return QString("the server answered with HTTP status 404 Not Found."); }},
    {"CutOffMidFile", [](qint64 size) { return HttpFault::Make(HttpFault::Kind::DropAfter, size / 2); },
     [](qint64 size) {
         return QString("the server's answer cannot be used: the answer ended after %1 of %2 bytes.")
             .arg(size / 2)
             .arg(size);
     }},
};

class MirrorFileReceiverAnswers : public MirrorPackage, public ::testing::WithParamInterface<FailedAnswer> {};

TEST_P(MirrorFileReceiverAnswers, TheUserReadsWhatTheServerDid)
{
    const QString manifest = package.ManifestPath(docsId);
    const qint64 size = QFileInfo(manifest).size();
    ASSERT_GT(size, 0);
    ASSERT_TRUE(QFile::remove(manifest));
    server.AddFault(Route(manifest), GetParam().fault(size));

    const SilentRunResult install = runs.Run(InstallArguments());
    EXPECT_EQ(install.exitCode, 1) << Described(install);
    EXPECT_TRUE(install.standardError.contains("Unable to obtain manifest file")) << Described(install);
    EXPECT_TRUE(install.standardError.contains(QString("The download from 127.0.0.1:%1 failed: ").arg(server.Port()) +
                                               GetParam().told(size)))
        << Described(install);
    EXPECT_FALSE(QFileInfo::exists(manifest));
    EXPECT_FALSE(QFileInfo::exists(manifest + ".part"));
    EXPECT_EQ(Installed(), QStringList());
    EXPECT_TRUE(AwaitSelfRemovals({install.logFolder}));

    ExpectTheNextInstallCompletes();
}

INSTANTIATE_TEST_SUITE_P(Answers, MirrorFileReceiverAnswers, ::testing::ValuesIn(failedAnswers),
                         [](const ::testing::TestParamInfo<FailedAnswer>& info) { return info.param.name; });

} // namespace
} // namespace mirror_file_receiver_answers_test
} // namespace ZolvaInstaller::Testing
