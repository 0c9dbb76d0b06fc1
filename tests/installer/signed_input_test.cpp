// What root installs and runs is what the package signed: silent installs of
// the offline product by the real installer and back end refuse a payload
// whose manifest lists no checksum (its archive replaced by another), a cup
// member that differs from the cup's signed file list, a cup folder mapping
// that leads out of the installation folder, a back end whose bundle folder
// other users may write, an elevated start from such a bundle, and a package
// signed under an untrusted root with a foreign signature library planted in
// the bundles, each with nothing installed; the unsigned
// state.json and downloadconfig.json decide nothing the database and the
// signed manifests do not.
#include "tests/support/archive_builder.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/reachable_build_files.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_signer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {
namespace signed_input_test {
namespace {

using namespace OfflineProduct;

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

// Run by a user without administrator rights, an installer whose manifest
// demands them starts itself again through the system's elevation (here a
// stand-in "sudo" first on PATH that records its arguments and ends with 3)
// only from a bundle whose folders no other user may write; from one they
// may write it says why and starts nothing.
class ElevatedStart : public SignedInput, public ::testing::WithParamInterface<bool> {};

TEST_P(ElevatedStart, HappensOnlyFromABundleNoOtherUserMayWrite)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "taking another user needs root";
    }
    constexpr unsigned nobody = 65534;
    const bool othersMayWrite = GetParam();
    Build([](TestPackageDescription& description) { description.installer->adminRightsRequired = true; });
    const QString elevation = QDir(package->Root()).filePath("elevation");
    const QString started = QDir(elevation).filePath("started");
    WriteFileAt(elevation + "/sudo", QString("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nexit 3\n").arg(started).toUtf8());
    ASSERT_EQ(::chmod(QFile::encodeName(elevation + "/sudo").constData(), 0755), 0);
    // The user's own package, as after a download.
    ASSERT_EQ(QProcess::execute("chown", {"-R", QString("%1:%1").arg(nobody), package->Root()}), 0);
    const QString programFolder = QFileInfo(package->InstallerProgram()).absolutePath();
    if (othersMayWrite) {
        ASSERT_EQ(::chmod(QFile::encodeName(programFolder).constData(), 0777), 0);
    }
    runs->RunAs(nobody, nobody);
    const ReachableBuildFiles reachable(*package);
    QProcessEnvironment environment = reachable.Adjust(runs->Environment());
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("PATH", elevation + ":" + environment.value("PATH", "/usr/bin:/bin"));

    const SilentRunResult run = runs->Run(runs->ActionArguments("install", productId, productVersion, installDir),
                                          environment);
    const QString said = run.standardOutput + run.standardError + QString::fromUtf8(ReadFile(run.mainLog));
    if (!othersMayWrite) {
        EXPECT_EQ(run.exitCode, 3) << "the stand-in's code\n" << Described(run);
        EXPECT_TRUE(ReadFile(started).split('\n').contains("--admin")) << ReadFile(started).toStdString();
        return;
    }
    ExpectRefusedWithNothingInstalled(run, "Installer is not started with administrator rights.");
    EXPECT_TRUE(said.contains(QString("The folder '%1' of the program").arg(programFolder))) << Described(run);
    EXPECT_TRUE(said.contains("can be written by other users (mode 777)")) << Described(run);
    EXPECT_FALSE(QFileInfo::exists(started)) << "the elevation was asked for";
}

INSTANTIATE_TEST_SUITE_P(Bundles, ElevatedStart, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "OthersMayWriteTheProgramFolder" : "OnlyItsOwnerMayWrite");
});

// A signature library that says every file is signed, planted beside the
// installer and the back end of the package and in their bundles' library
// folders: the programs carry their own verifier, so the package manifest,
// signed under a root they do not trust, is refused with nothing installed,
// and no planted copy is ever loaded.
TEST_F(SignedInput, AForeignSignatureLibraryInTheBundlesIsNeverLoadedAndDecidesNothing)
{
    struct Result {
        int32_t status;
        char* message;
    };
    {
        // The stand-in works: loaded, it marks itself and says "signed".
        const TempTree probe;
        const QString copy = probe.Join("libzolva_signature.so");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZOLVA_FOREIGN_VERIFIER), copy));
        void* handle = ::dlopen(QFile::encodeName(copy).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << ::dlerror();
        const auto verify =
            reinterpret_cast<Result (*)(const char*, const char*, bool)>(::dlsym(handle, "verify_detached_x509"));
        ASSERT_NE(verify, nullptr);
        const Result answer = verify("file", "file.sig", true);
        EXPECT_EQ(answer.status, 0);
        std::free(answer.message);
        EXPECT_TRUE(QFileInfo::exists(copy + ".loaded"));
        ::dlclose(handle);
    }
    Build([](TestPackageDescription&) {},
          [](const TestPackage& written) { SignFile(written.PackageManifestPath(), "stranger"); });
    QStringList planted;
    for (const QString& program : {package->InstallerProgram(), package->StowkeeperProgram()}) {
        const QString programFolder = QFileInfo(program).absolutePath();
        for (const QString& folder : {programFolder, QFileInfo(programFolder).absolutePath() + "/Frameworks"}) {
            ASSERT_TRUE(QDir().mkpath(folder));
            planted << QDir(folder).filePath("libzolva_signature.so");
            ASSERT_TRUE(QFile::copy(QStringLiteral(ZOLVA_FOREIGN_VERIFIER), planted.last()));
        }
    }

    const SilentRunResult run = Install();
    ExpectRefusedWithNothingInstalled(run, "Signature verification failed");
    EXPECT_TRUE((run.standardOutput + run.standardError).contains(package->PackageManifestPath())) << Described(run);
    for (const QString& library : planted) {
        EXPECT_FALSE(QFileInfo::exists(library + ".loaded")) << library.toStdString();
    }
}

// The lowercase hex SHA-256 of `content`.
QByteArray Sha256Hex(const QByteArray& content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
}

// Every signed manifest of the package that lists a file with the checksum
// of `before` lists `after`'s instead and is signed again, and so on up to
// the package manifest: what a packager's tools do when they list a changed
// file again without signing the file itself.
void ListAgain(const TestPackage& package, const QByteArray& before, const QByteArray& after)
{
    for (const QString& name : FilesBelow(package.PackageFolder()).filter(QRegularExpression("\\.json$"))) {
        const QString path = QDir(package.PackageFolder()).filePath(name);
        const QByteArray listing = ReadFile(path);
        if (!listing.contains(Sha256Hex(before))) {
            continue;
        }
        const QByteArray relisted = QByteArray(listing).replace(Sha256Hex(before), Sha256Hex(after));
        WriteFileAt(path, relisted);
        SignFile(path);
        ListAgain(package, listing, relisted);
    }
}

// A component manifest edited after it was signed, listed again by the
// signed content manifest: the installer accepted it by its checksum and
// the back end refused it by its signature in the middle of the install,
// naming its copy in the download cache. The installer's checks refuse it
// before anything is installed, naming the package's file.
TEST_F(SignedInput, AComponentManifestChangedAfterSigningIsRefusedBeforeTheInstallNamingThePackagesFile)
{
    QString manifest;
    Build([](TestPackageDescription&) {},
          [&](const TestPackage& written) {
              manifest = written.ManifestPath(docsId);
              const QByteArray before = ReadFile(manifest);
              // The same length, one indentation changed: only the bytes differ.
              QByteArray after = before;
              const qsizetype indent = after.indexOf("\n  ");
              ASSERT_GE(indent, 0);
              after[indent + 1] = '\t';
              WriteFileAt(manifest, after);
              ListAgain(written, before, after);
          });

    const SilentRunResult run = Install();
    ExpectRefusedWithNothingInstalled(
        run, QString("The manifest file '%1' does not match its signature file '%1.sig'").arg(manifest));
    const QString console = run.standardOutput + run.standardError;
    EXPECT_TRUE(console.contains(QString("The manifest file '%1' does not match its signature").arg(manifest)))
        << Described(run);
    EXPECT_TRUE(console.contains("nothing was installed")) << Described(run);
    EXPECT_EQ(BackEndLogFiles(run.logFolder).filter(QRegularExpression("/stk\\.[^/]*$")), QStringList())
        << "no back end ran an install step: " << Described(run);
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

// Before anything is installed, the package's state.json says the product
// and its components are installed in another folder. Nothing is installed
// for the database: a repair and a removal are refused as for a product that
// is not installed, and the install is not refused as "already installed":
// it installs the default components into the folder it is given.
TEST_P(StateManifestNamingAnotherFolder, RefusesNoInstallAndFakesNoInstallation)
{
    const TempTree elsewhere;
    const QString other = elsewhere.Join("V");
    Build([&](TestPackageDescription& description) {
        const QStringList types = {"product", "zip", "tgz", "cup", "zip"};
        const QStringList ids = QStringList{productId} + componentIds;
        description.state->packages.clear();
        for (qsizetype i = 0; i < ids.size(); ++i) {
            TestPackageState state;
            state.id = ids[i];
            state.version = i == 0 ? productVersion : QString("1.0");
            state.type = types[i];
            state.installDir = other;
            state.installSize = 1;
            description.state->packages.append(state);
        }
    });
    if (GetParam()) {
        SignFile(package->StateManifestPath());
    }
    ASSERT_TRUE(ReadFile(package->StateManifestPath()).contains(other.toUtf8()));

    for (const QString action : {"repair", "remove"}) {
        const SilentRunResult run = runs->Run(runs->ActionArguments(action, productId, productVersion));
        EXPECT_NE(run.exitCode, 0) << action.toStdString() << " of a product nothing installed\n" << Described(run);
        EXPECT_FALSE(run.standardOutput.contains("completed successfully")) << Described(run);
    }
    const SilentRunResult install = Install();
    EXPECT_EQ(install.exitCode, 0) << Described(install);
    EXPECT_EQ(Installed(), InstalledNames({coreId, docsId, pluginsId}));
    EXPECT_TRUE(Registered().contains(coreId)) << Registered().join(" ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(other)) << "nothing is written into the folder state.json names";
    EXPECT_EQ(FilesBelow(elsewhere.Path()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(States, StateManifestNamingAnotherFolder, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "SignedAgain" : "ChangedAfterSigning");
                         });

// A silent install without --product-id and --components from a folder with
// a download-only configuration: the note, unsigned, chooses the product and
// its components only when root or this user wrote it and only among what
// the signed manifests offer. Otherwise the product is not chosen by it (the
// run asks for --product-id) or its selection is not used (the graph's
// defaults are installed).
struct DownloadNoteCase {
    const char* name;
    QString startupProduct;
    QStringList listed;
    std::function<void(const QString& note)> spoil;
    // Installed by the run; empty: refused for want of a product.
    QStringList installed;
    QString logged;
};

void PrintTo(const DownloadNoteCase& c, std::ostream* out)
{
    *out << c.name;
}

class DownloadNote : public SignedInput, public ::testing::WithParamInterface<DownloadNoteCase> {};

TEST_P(DownloadNote, ChoosesOnlyWhatTheSignedManifestsOfferWhenRootOrTheUserWroteIt)
{
    const DownloadNoteCase& c = GetParam();
    Build([&](TestPackageDescription& description) {
        description.downloadConfig = TestDownloadConfig{c.startupProduct, productVersion, c.listed};
    });
    if (c.spoil) {
        c.spoil(package->DownloadConfigPath());
    }
    const SilentRunResult run = runs->Run({"--action", "install", "--eula", "accept", "--package-path",
                                           package->PackageFolder(), "--install-dir", installDir});
    const QString said = run.standardOutput + run.standardError + QString::fromUtf8(ReadFile(run.mainLog));
    EXPECT_TRUE(said.contains(c.logged)) << "expected: " << c.logged.toStdString() << "\n" << Described(run);
    if (c.installed.isEmpty()) {
        ExpectRefusedWithNothingInstalled(run, "No product is given. Pass the product with --product-id.");
        return;
    }
    EXPECT_EQ(run.exitCode, 0) << Described(run);
    EXPECT_EQ(Installed(), InstalledNames(c.installed));
}

const QStringList chosen = {productId, coreId, samplesId};

INSTANTIATE_TEST_SUITE_P(
    Notes, DownloadNote,
    ::testing::Values(
        // The optional samples join the defaults as the note asks.
        DownloadNoteCase{"WrittenByRoot", productId, chosen, {}, {coreId, docsId, pluginsId, samplesId},
                         "Setting download configuration"},
        DownloadNoteCase{"OthersMayWriteIt", productId, chosen,
                         [](const QString& note) { ASSERT_EQ(::chmod(QFile::encodeName(note).constData(), 0666), 0); },
                         {}, "can be written by other users (mode 666)"},
        DownloadNoteCase{"AnotherUsersFile", productId, chosen,
                         [](const QString& note) { ASSERT_EQ(::chown(QFile::encodeName(note).constData(), 65534, 65534), 0); },
                         {}, "belongs to the user 65534"},
        DownloadNoteCase{"NamesAProductThePackageDoesNotOffer", "zolva.studio.other", chosen, {}, {},
                         "which its signed package manifest does not offer; it is not used."},
        DownloadNoteCase{"ListsAComponentTheManifestsDoNotHold", productId, chosen + QStringList{"zolva.studio.foreign"},
                         {}, {coreId, docsId, pluginsId},
                         "lists the component 'zolva.studio.foreign' 1.0, which the product's signed manifests do not "
                         "hold; its selection is not used."}),
    [](const ::testing::TestParamInfo<DownloadNoteCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace signed_input_test
} // namespace ZolvaInstaller::Testing
