// What an update run makes of a bootstrapper archive that arrives as signed
// (its checksum matches) but cannot be unpacked: not an archive at all, one
// cut short, one whose link leads out of the update's folder. The run fails
// saying why and where the archive came from, nothing of it is started, and
// the installed product stays as it was.
#include "tests/installer/installer_runs.h"
#include "tests/installer/update_channel_package.h"
#include "tests/support/archive_builder.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_update_site.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ostream>

namespace ZolvaInstaller::Testing {
namespace update_archive_failure_test {
namespace {

using namespace OfflineProduct;

QByteArray Zip(const QList<ArchiveMember>& members)
{
    TempTree tree;
    const QString path = tree.Path() + "/archive.zip";
    WriteArchive(path, "zip", nullptr, members);
    return ReadFile(path);
}

struct UnusableArchive {
    const char* name;
    QByteArray (*bytes)();
    // What the reason says, as a pattern.
    const char* reason;
};

void PrintTo(const UnusableArchive& archive, std::ostream* out)
{
    *out << archive.name;
}

const UnusableArchive unusableArchives[] = {
    {"NotAnArchive", [] { return QByteArray("an archive that is not one"); }, "Unrecognized archive format"},
    {"CutShort",
     [] {
         const QByteArray whole = Zip({MakeMember("bootstrapper/install.sh", ArchiveMember::Kind::File,
                                              "#!/bin/sh\n" + QByteArray(64 * 1024, '#') + "\nexit 0\n")});
         return whole.left(whole.size() / 2);
     },
     // libarchive's words, whatever they are, without its call and code.
     "(?!extract::)[^.]+"},
    {"LinkOutOfTheFolder",
     [] {
         return Zip({MakeMember("bootstrapper/install.sh", ArchiveMember::Kind::File, "#!/bin/sh\nexit 0\n"),
                     MakeMember("bootstrapper/etc", ArchiveMember::Kind::Symlink, {}, "/etc")});
     },
     "'bootstrapper/etc' is a link that leads outside the update's folder"},
};

class UpdateArchiveFailure : public ::testing::TestWithParam<UnusableArchive> {
protected:
    UpdateArchiveFailure() { ServePackageFolder(server, package); }

    QStringList Installed() const { return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")); }

    HttpTestServer server;
    TestUpdateSite site{server};
    TestPackage package{WithUpdateChannel(server)};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
};

TEST_P(UpdateArchiveFailure, TheRunSaysWhyAndStartsNothing)
{
    PublishUpdate(site, package, GetParam().bytes());
    const SilentRunResult install = runs.Run(runs.ActionArguments("install", productId, productVersion, installDir));
    ASSERT_EQ(install.exitCode, 0) << Described(install);
    const QStringList installed = Installed();

    const SilentRunResult update = runs.Run(runs.ActionArguments("update", productId, productVersion));
    EXPECT_EQ(update.exitCode, 1) << Described(update);
    const QRegularExpression told(
        "The update's archive bootstrapper\\.zip downloaded from " +
        QRegularExpression::escape(server.Url("/update/bootstrapper.zip")) +
        " matches its checksum but cannot be unpacked: " + GetParam().reason +
        "\\. Nothing of the update is started, and the installed product stays as it is\\.");
    EXPECT_TRUE(update.standardError.contains(told)) << Described(update);
    EXPECT_TRUE(update.standardError.contains("The update did not complete.")) << Described(update);
    EXPECT_FALSE(update.mainLog.contains("<ProductUpdateChecker::InstallUpdate> launching")) << Described(update);
    EXPECT_EQ(Installed(), installed);
}

INSTANTIATE_TEST_SUITE_P(Archives, UpdateArchiveFailure, ::testing::ValuesIn(unusableArchives),
                         [](const ::testing::TestParamInfo<UnusableArchive>& info) { return info.param.name; });

} // namespace
} // namespace update_archive_failure_test
} // namespace ZolvaInstaller::Testing
