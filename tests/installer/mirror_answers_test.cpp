// What the installer program makes of a mirror that serves something else
// than the signed package lists: a file longer than its signed size, an
// answer that ends early or does not fit the range asked for. Nothing of it
// is installed or kept, the user reads what the server did, and the next
// run, once the server serves the right files, installs.
#include "tests/installer/mirror_package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ostream>

namespace ZolvaInstaller::Testing {
namespace mirror_answers_test {
namespace {

using namespace OfflineProduct;

using MirrorAnswers = MirrorPackage;

// A component manifest the package folder lacks is fetched from the server;
// what the server sends beyond the size the signed content manifest lists
// for it is not taken: the fetch stops there, the package folder keeps
// nothing of it, and the user reads that the file was longer.
TEST_F(MirrorAnswers, AManifestLongerThanItsSignedSizeIsCutOffAndNothingOfItIsKept)
{
    const QString manifest = package.ManifestPath(docsId);
    const QByteArray signedBytes = ReadFile(manifest);
    ASSERT_TRUE(QFile::remove(manifest));
    server.Serve(Route(manifest), QByteArray(2 << 20, ' ') + signedBytes);

    const SilentRunResult install = runs.Run(InstallArguments());
    EXPECT_EQ(install.exitCode, 1) << Described(install);
    EXPECT_TRUE(install.standardError.contains(
        QString("failed: the file is longer than the %1 bytes expected.").arg(signedBytes.size())))
        << Described(install);
    EXPECT_FALSE(QFileInfo::exists(manifest)) << "kept " << QFileInfo(manifest).size() << " bytes of the server's";
    EXPECT_FALSE(QFileInfo::exists(manifest + ".part"));
    EXPECT_EQ(Installed(), QStringList());
    EXPECT_TRUE(AwaitSelfRemovals({install.logFolder}));

    ExpectTheNextInstallCompletes();
    EXPECT_EQ(ReadFile(manifest), signedBytes);
}

// A payload whose every answer cannot be used: the failure names the server
// and what it sent, the download cache
// keeps nothing of it, and nothing is installed.
struct UnusableAnswer {
    const char* name;
    HttpFault fault;
    // What the standard error says of the server's answer.
    const char* told;
};

void PrintTo(const UnusableAnswer& answer, std::ostream* out)
{
    *out << answer.name;
}

const UnusableAnswer unusableAnswers[] = {
    {"ShorterThanTheRange", HttpFault::Make(HttpFault::Kind::ShortRange, 1000).ForMethod("GET"),
     R"(The download from 127\.0\.0\.1:\d+ failed: the server's answer cannot be used: the answer's Content-Length '1000' )"},
    {"RangeNotAskedFor", HttpFault::Make(HttpFault::Kind::WrongRange, 5).ForMethod("GET"),
     R"(The download from 127\.0\.0\.1:\d+ failed: the server's answer cannot be used: the answer's Content-Range 'bytes 5-)"},
};

class MirrorUnusableAnswers : public MirrorAnswers, public ::testing::WithParamInterface<UnusableAnswer> {};

TEST_P(MirrorUnusableAnswers, TheFailureNamesWhatTheServerSentAndNothingOfItIsKept)
{
    RemovePayloadsFromPackage(package);
    server.AddFault(Route(package.PayloadPath(pluginsId, "plugins.cup")), GetParam().fault);

    const SilentRunResult install = runs.Run(InstallArguments());
    EXPECT_EQ(install.exitCode, 1) << Described(install);
    EXPECT_TRUE(install.standardError.contains("A file could not be downloaded:")) << Described(install);
    EXPECT_TRUE(QRegularExpression(GetParam().told).match(install.standardError).hasMatch()) << Described(install);
    EXPECT_EQ(Installed(), QStringList());
    const QStringList cached = FilesBelow(QDir(package.Home()).filePath("machine/installer/downloads"));
    EXPECT_EQ(cached.filter("plugins.cup"), QStringList()) << cached.join('\n').toStdString();
    EXPECT_TRUE(AwaitSelfRemovals({install.logFolder}));

    ExpectTheNextInstallCompletes();
}

INSTANTIATE_TEST_SUITE_P(Answers, MirrorUnusableAnswers, ::testing::ValuesIn(unusableAnswers),
                         [](const ::testing::TestParamInfo<UnusableAnswer>& info) { return info.param.name; });

// A payload the server sends whole but with other bytes than the package
// was signed with (another build of the file, a file cut short when it was
// put on the mirror): the failure names the address it came from and how
// much arrived against what is listed, the download cache keeps nothing of
// it, and nothing is installed.
struct OtherBytes {
    const char* name;
    // The served file from the signed one.
    QByteArray (*served)(const QByteArray& signedBytes);
};

void PrintTo(const OtherBytes& bytes, std::ostream* out)
{
    *out << bytes.name;
}

const OtherBytes otherBytes[] = {
    {"Changed",
     [](const QByteArray& signedBytes) {
         QByteArray changed = signedBytes;
         changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x20);
         return changed;
     }},
    {"CutShort", [](const QByteArray& signedBytes) { return signedBytes.left(signedBytes.size() / 2); }},
};

class MirrorOtherBytes : public MirrorAnswers, public ::testing::WithParamInterface<OtherBytes> {};

TEST_P(MirrorOtherBytes, TheFailureNamesTheAddressAndNothingOfItIsKept)
{
    const QString archive = package.PayloadPath(coreId, "core.zip");
    const QByteArray signedBytes = ReadFile(archive);
    const QByteArray served = GetParam().served(signedBytes);
    RemovePayloadsFromPackage(package);
    server.Serve(Route(archive), served);

    const SilentRunResult install = runs.Run(InstallArguments());
    EXPECT_EQ(install.exitCode, 1) << Described(install);
    EXPECT_TRUE(install.standardError.contains(
        QString("The file core.zip downloaded from %1 is not the one the package lists (%2 bytes arrived, %3 are "
                "listed): the server sent other bytes than the package was signed with.")
            .arg(server.Url(QString::fromUtf8(Route(archive))))
            .arg(served.size())
            .arg(signedBytes.size())))
        << Described(install);
    EXPECT_EQ(Installed(), QStringList());
    const QStringList cached = FilesBelow(QDir(package.Home()).filePath("machine/installer/downloads"));
    EXPECT_EQ(cached.filter("core.zip"), QStringList()) << cached.join('\n').toStdString();
    EXPECT_TRUE(AwaitSelfRemovals({install.logFolder}));

    ExpectTheNextInstallCompletes();
}

INSTANTIATE_TEST_SUITE_P(Payloads, MirrorOtherBytes, ::testing::ValuesIn(otherBytes),
                         [](const ::testing::TestParamInfo<OtherBytes>& info) { return info.param.name; });

} // namespace
} // namespace mirror_answers_test
} // namespace ZolvaInstaller::Testing
