// What the installer program makes of a mirror that answers a component
// manifest the package folder lacks with a status that is neither an error
// nor the file (no content, a part of it, a choice of files): nothing of the
// answer is taken for the manifest, the user reads the status the server
// gave, and the next run, once the server serves the file, installs.
#include "tests/installer/mirror_package.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

namespace ZolvaInstaller::Testing {
namespace mirror_single_file_statuses_test {
namespace {

using namespace OfflineProduct;

struct OtherStatus {
    const char* name;
    int status;
    // What the standard error says of the answer, after "The download from
    // 127.0.0.1:<port> failed: ".
    const char* told;
};

void PrintTo(const OtherStatus& answer, std::ostream* out)
{
    *out << answer.name;
}

const OtherStatus otherStatuses[] = {
    {"NoContent", 204,
     "the server's answer cannot be used: its HTTP status is 204 No Content, not 200 with the whole file."},
    {"PartialContent", 206,
     "the server's answer cannot be used: its HTTP status is 206 Partial Content, not 200 with the whole file."},
    {"MultipleChoices", 300, "the server answered with HTTP status 300 Multiple Choices."},
};

class MirrorSingleFileStatuses : public MirrorPackage, public ::testing::WithParamInterface<OtherStatus> {};

TEST_P(MirrorSingleFileStatuses, TheAnswerIsNotTakenForTheFile)
{
    const QString manifest = package.ManifestPath(docsId);
    ASSERT_TRUE(QFile::remove(manifest));
    server.AddFault(Route(manifest), HttpFault::WithStatus(GetParam().status));

    const SilentRunResult install = runs.Run(InstallArguments());
    EXPECT_EQ(install.exitCode, 1) << Described(install);
    EXPECT_TRUE(install.standardError.contains("Unable to obtain manifest file")) << Described(install);
    EXPECT_TRUE(install.standardError.contains(QString("The download from 127.0.0.1:%1 failed: ").arg(server.Port()) +
                                               GetParam().told))
        << Described(install);
    EXPECT_FALSE(install.standardError.contains("checksum")) << Described(install);
    EXPECT_FALSE(QFileInfo::exists(manifest));
    EXPECT_FALSE(QFileInfo::exists(manifest + ".part"));
    EXPECT_EQ(Installed(), QStringList());
    EXPECT_TRUE(AwaitSelfRemovals({install.logFolder}));

    ExpectTheNextInstallCompletes();
}

INSTANTIATE_TEST_SUITE_P(Answers, MirrorSingleFileStatuses, ::testing::ValuesIn(otherStatuses),
                         [](const ::testing::TestParamInfo<OtherStatus>& info) { return info.param.name; });

} // namespace
} // namespace mirror_single_file_statuses_test
} // namespace ZolvaInstaller::Testing
