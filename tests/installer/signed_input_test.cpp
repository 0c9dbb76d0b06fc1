// What root installs and runs is what the package signed: silent installs of
// the offline product by the real installer and back end refuse a payload
// whose manifest lists no checksum (its archive replaced by another), a cup
// member that differs from the cup's signed file list, a cup folder mapping
// that leads out of the installation folder, and a back end whose bundle
// folder other users may write, each with nothing installed.
#include "tests/support/archive_builder.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_signer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace ZolvaInstaller::Testing {
namespace signed_input_test {
namespace {

using namespace OfflineProduct;

std::string Described(const SilentRunResult& run)
{
    return QString("exit %1\n%2%3\nlog: %4")
        .arg(run.exitCode)
        .arg(run.standardOutput, run.standardError, QString::fromUtf8(ReadFile(run.mainLog)))
        .toStdString();
}

TestUnifiedPackage& PackageOf(TestPackageDescription& description, const QString& id)
{
    for (TestUnifiedPackage& package : description.packages) {
        if (package.id == id) {
            return package;
        }
    }
    throw std::out_of_range(id.toStdString());
}

// A silent install of the offline product (served by the test server) after
// `prepare` changed its description and `spoil` the written package.
class SignedInput : public ::testing::Test {
protected:
    void Build(const std::function<void(TestPackageDescription&)>& prepare,
               const std::function<void(const TestPackage&)>& spoil = {})
    {
        TestPackageDescription description = Description(server.Url(""));
        prepare(description);
        package = std::make_unique<TestPackage>(description);
        if (spoil) {
            spoil(*package);
        }
        ServePackageFolder(server, *package);
        runs = std::make_unique<SilentInstallerRuns>(*package);
        installDir = QDir(package->Root()).filePath("install");
    }

    SilentRunResult Install() const
    {
        return runs->Run(runs->ActionArguments("install", productId, productVersion, installDir));
    }

    // Files of the product in the installation folder (its logs left out).
    QStringList Installed() const
    {
        return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)"));
    }

    QStringList Registered() const
    {
        const QString database = RunDatabaseFile(*package);
        return QFileInfo::exists(database)
                   ? SqliteRows(database, "SELECT c.id FROM component_owner o JOIN component c ON c.record_id = "
                                          "o.component ORDER BY c.id")
                   : QStringList();
    }

    void ExpectRefusedWithNothingInstalled(const SilentRunResult& run, const QString& text) const
    {
        EXPECT_NE(run.exitCode, 0) << Described(run);
        EXPECT_TRUE((run.standardOutput + run.standardError + QString::fromUtf8(ReadFile(run.mainLog))).contains(text))
            << "expected: " << text.toStdString() << "\n"
            << Described(run);
        EXPECT_EQ(Installed(), QStringList()) << Described(run);
        EXPECT_EQ(Registered(), QStringList());
    }

    HttpTestServer server;
    std::unique_ptr<TestPackage> package;
    std::unique_ptr<SilentInstallerRuns> runs;
    QString installDir;
};

const QString checksumRefusal = "checksum is incorrect or file is missing";

// An archive put where the payload lies: a foreign page and a set-uid script.
void Substitute(const TestPackage& package, const QString& id, const QString& fileName, PayloadKind kind)
{
    const QList<TestFile> foreign = {{"share/doc/studio/index.html", "<html>foreign</html>\n", false},
                                     {"run.sh", "#!/bin/sh\nid\n", true}};
    const QString path = package.PayloadPath(id, fileName);
    ASSERT_TRUE(QFile::remove(path)) << path.toStdString();
    if (kind == PayloadKind::Cup) {
        QList<TestFile> members;
        for (const TestFile& file : foreign) {
            members.append({"root/" + file.name, file.content, file.executable});
        }
        WriteCupArchive(path, TestPayload::Cup(fileName, members, {{"root", "[InstallDir]"}}));
        return;
    }
    QList<ArchiveMember> members;
    for (const TestFile& file : foreign) {
        members.append({file.name, ArchiveMember::Kind::File, file.content, {}, file.executable ? 04755 : 0644});
    }
    if (kind == PayloadKind::Tgz) {
        WriteArchive(path, "pax", "gzip", members);
    } else {
        WriteArchive(path, "zip", "", members);
    }
}

struct UnlistedCase {
    const char* name;
    QString componentId;
    QString fileName;
    PayloadKind kind;
};

class PayloadWithoutChecksum : public SignedInput, public ::testing::WithParamInterface<UnlistedCase> {};

TEST_P(PayloadWithoutChecksum, ASubstitutedArchiveIsRefusedBeforeAnythingIsWritten)
{
    const UnlistedCase& c = GetParam();
    Build([&](TestPackageDescription& description) { PackageOf(description, c.componentId).payloads[0].checksums = {}; },
          [&](const TestPackage& written) { Substitute(written, c.componentId, c.fileName, c.kind); });
    ExpectRefusedWithNothingInstalled(Install(), checksumRefusal);
    EXPECT_FALSE(QFileInfo::exists(QDir(installDir).filePath("run.sh")));
}

INSTANTIATE_TEST_SUITE_P(Archives, PayloadWithoutChecksum,
                         ::testing::Values(UnlistedCase{"Zip", coreId, "core.zip", PayloadKind::Zip},
                                           UnlistedCase{"Tgz", docsId, "docs.tgz", PayloadKind::Tgz},
                                           UnlistedCase{"Cup", pluginsId, "plugins.cup", PayloadKind::Cup}),
                         [](const ::testing::TestParamInfo<UnlistedCase>& info) { return std::string(info.param.name); });

TEST_F(SignedInput, ACupMemberThatDiffersFromItsSignedFileListFailsTheInstall)
{
    Build([](TestPackageDescription& description) {
        TestPayload& cup = PackageOf(description, pluginsId).payloads[0];
        cup.files[0].listedContent = QByteArray("the plug-in that was signed\n");
    });
    ExpectRefusedWithNothingInstalled(Install(), checksumRefusal);
}

struct MappingCase {
    const char* name;
    // The mapped folder; `outside` is a folder out of the installation folder.
    std::function<QString(const QString& outside)> folder;
};

class MappingOutOfTheFolder : public SignedInput, public ::testing::WithParamInterface<MappingCase> {};

TEST_P(MappingOutOfTheFolder, IsAMalformedPackageAndNothingIsWritten)
{
    const TempTree outside;
    const QString mapped = GetParam().folder(outside.Path());
    Build([&](TestPackageDescription& description) {
        PackageOf(description, pluginsId).payloads[0].folderMapping = {{"root", mapped}};
    });
    const SilentRunResult run = Install();
    ExpectRefusedWithNothingInstalled(run, "Package is malformed");
    EXPECT_TRUE((run.standardOutput + run.standardError + QString::fromUtf8(ReadFile(run.mainLog))).contains(mapped))
        << "the message names the mapping\n" << Described(run);
    EXPECT_EQ(FilesBelow(outside.Path()), QStringList());
    EXPECT_EQ(FilesBelow(QDir(installDir).filePath("../esc")), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Mappings, MappingOutOfTheFolder,
    ::testing::Values(MappingCase{"AboveTheFolder", [](const QString&) { return QString("[InstallDir]/../esc"); }},
                      MappingCase{"AnAbsoluteFolder", [](const QString& outside) { return outside + "/esc"; }}),
    [](const ::testing::TestParamInfo<MappingCase>& info) { return std::string(info.param.name); });

TEST_F(SignedInput, ABackEndWhoseBundleFolderOthersMayWriteIsNotStarted)
{
    Build([](TestPackageDescription&) {});
    const QString folder = QFileInfo(package->StowkeeperProgram()).absolutePath();
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const SilentRunResult run = Install();
    ExpectRefusedWithNothingInstalled(run, QString("The folder '%1' of the program").arg(folder));
    EXPECT_TRUE((run.standardOutput + run.standardError).contains("can be written by other users"))
        << Described(run);
}

// After an install, the package's state.json says the product and its
// components are installed in another folder: signed again by the packager,
// or rewritten after signing. Only the database says where an installation
// lies: a modify and a repair work in the installation folder, and the other
// folder is never touched.
class StateManifestNamingAnotherFolder : public SignedInput, public ::testing::WithParamInterface<bool> {};

TEST_P(StateManifestNamingAnotherFolder, MovesNoInstallation)
{
    Build([](TestPackageDescription&) {});
    const SilentRunResult install = Install();
    ASSERT_EQ(install.exitCode, 0) << Described(install);

    const TempTree elsewhere;
    const QString other = elsewhere.Join("V");
    QByteArray entries;
    const QStringList types = {"product", "zip", "tgz", "cup", "zip"};
    const QStringList ids = QStringList{productId} + componentIds;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        entries += QString(R"({"id": "%1", "version": "%2", "type": "%3", "installState": "installed", )"
                           R"("installDir": "%4", "installSize": 1})")
                       .arg(ids[i], i == 0 ? productVersion : QString("1.0"), types[i], other)
                       .toUtf8() +
                   (i + 1 < ids.size() ? ", " : "");
    }
    QByteArray forged = ReadFile(package->StateManifestPath());
    const qsizetype open = forged.indexOf('[', forged.indexOf("\"packages\""));
    ASSERT_GE(open, 0) << forged.toStdString();
    forged.replace(open, forged.indexOf(']', open) - open + 1, "[" + entries + "]");
    WriteFileAt(package->StateManifestPath(), forged);
    if (GetParam()) {
        SignFile(package->StateManifestPath());
    }

    const SilentRunResult modify = runs->Run(runs->ActionArguments("modify", productId, productVersion) +
                                             QStringList{"--components", componentIds.join(':')});
    EXPECT_EQ(modify.exitCode, 0) << Described(modify);
    EXPECT_EQ(Installed(), InstalledNames(componentIds));
    ASSERT_TRUE(QFile::remove(QDir(installDir).filePath("share/doc/studio/guide.txt")));
    const SilentRunResult repair = runs->Run(runs->ActionArguments("repair", productId, productVersion));
    EXPECT_EQ(repair.exitCode, 0) << Described(repair);
    EXPECT_EQ(Installed(), InstalledNames(componentIds));
    EXPECT_FALSE(QFileInfo::exists(other)) << "nothing is written into the folder state.json names";
    EXPECT_EQ(FilesBelow(elsewhere.Path()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(States, StateManifestNamingAnotherFolder, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "SignedAgain" : "ChangedAfterSigning");
                         });

} // namespace
} // namespace signed_input_test
} // namespace ZolvaInstaller::Testing
