// What the installer program makes of a mirror whose manifest or signature
// file is not the one the signed content manifest lists: the file is
// refused as it arrives, the package folder keeps nothing of it, the user
// reads the address it came from, no back end runs, and the next run, once
// the server serves the right file, installs.
#include "tests/installer/mirror_package.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

namespace ZolvaInstaller::Testing {
namespace mirror_changed_files_test {
namespace {

using namespace OfflineProduct;

struct ChangedFile {
    const char* name;
    // The file of the docs component the package folder lacks and the
    // server changes.
    QString (*path)(const TestPackage& package);
    // What the standard error says first, as before.
    const char* told;
};

void PrintTo(const ChangedFile& file, std::ostream* out)
{
    *out << file.name;
}

const ChangedFile changedFiles[] = {
    {"Manifest", [](const TestPackage& package) { return package.ManifestPath(docsId); },
     "Unable to obtain manifest file"},
    {"SignatureFile", [](const TestPackage& package) { return package.ManifestPath(docsId) + ".sig"; },
     "Unable to obtain signature file for manifest"},
};

class MirrorChangedFiles : public MirrorPackage, public ::testing::WithParamInterface<ChangedFile> {};

TEST_P(MirrorChangedFiles, TheFileIsRefusedAsItArrivesAndTheMessageNamesItsAddress)
{
    const QString path = GetParam().path(package);
    const QByteArray signedBytes = ReadFile(path);
    ASSERT_FALSE(signedBytes.isEmpty());
    QByteArray changed = signedBytes;
    changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x01);
    ASSERT_TRUE(QFile::remove(path));
    server.Serve(Route(path), changed);

    const SilentRunResult install = runs.Run(InstallArguments());
    EXPECT_EQ(install.exitCode, 1) << Described(install);
    EXPECT_TRUE(install.standardError.contains(GetParam().told)) << Described(install);
    EXPECT_TRUE(install.standardError.contains(
        QString("The file %1 downloaded from %2 is not the one the package lists (%3 bytes arrived, %3 are "
                "listed): the server sent other bytes than the package was signed with.")
            .arg(QFileInfo(path).fileName(), server.Url(QString::fromUtf8(Route(path))))
            .arg(signedBytes.size())))
        << Described(install);
    EXPECT_FALSE(QFileInfo::exists(path)) << "the server's bytes are kept under the file's name";
    EXPECT_FALSE(QFileInfo::exists(path + ".part"));
    EXPECT_EQ(Installed(), QStringList());
    EXPECT_EQ(BackEndLogFiles(install.logFolder).filter(QRegularExpression("/stk\\.[^/]*$")), QStringList())
        << "a back end ran" << Described(install);
    EXPECT_TRUE(AwaitSelfRemovals({install.logFolder}));

    ExpectTheNextInstallCompletes();
    EXPECT_EQ(ReadFile(path), signedBytes);
}

INSTANTIATE_TEST_SUITE_P(DocsComponent, MirrorChangedFiles, ::testing::ValuesIn(changedFiles),
                         [](const ::testing::TestParamInfo<ChangedFile>& info) { return info.param.name; });

} // namespace
} // namespace mirror_changed_files_test
} // namespace ZolvaInstaller::Testing
