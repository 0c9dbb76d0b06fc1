// The shared test-package builder: what it writes must be what the manifest
// loader, the signature check and the archive handler will read.
#include "tests/support/test_package.h"

#include "core/archive/archive_factory.h"
#include "core/archive/i_archive.h"
#include "core/json/json.h"
#include "core/utils/checksum_verification.h"
#include "core/utils/signature_check.h"
#include "stowkeeper/commandline/stowkeeper_command_line_parser.h"
#include "tests/support/log_test_support.h"
#include "tests/support/test_signer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::ChecksumAlgorithm;
using Core::Json::JsonDocument;
using Core::Json::JsonValueBase;

namespace {

// Describes a sample package, lets TestPackage write it to disk, and reads the result back with
// the product's own JSON, signature, checksum, archive and command line code. Sample fills the
// description with five unified packages of different types, and a test that needs a variant
// changes its copy before building. ValueAt and ArchiveEntries turn manifests and archives into
// plain texts and lists that can be compared. The signature checks rely on the test root being
// trusted once for the whole suite. Several tests pick packages by position, so the order in which
// Sample lists them matters.
TestPackageDescription Sample()
{
    TestPackageDescription description;

    // The product has no payload of its own and only points to others. Its manifest must still
    // carry an empty "payloads" list.
    TestUnifiedPackage product;
    product.id = "zolva.product";
    product.version = "2024.1";
    product.type = "product";
    product.installDirId = "zolva.product.dir";
    product.installDirPerMachine = "/opt/zolva";
    product.installDirPerUser = "[UserHome]/zolva";
    product.productTags = {"tag-a"};
    // The first dependency is bound to a tag and the second has an empty tag list. In the manifest
    // only the first may get a "when" member.
    product.dependencies = {{"zolva.files", "[1.0,)", "required", {"tag-a"}}, {"zolva.setup", "[1.0]", "optional", {}}};
    product.installSize = 4096;

    // No version is set here or in the packages below, so they also show the default "1.0".
    TestUnifiedPackage files;
    files.id = "zolva.files";
    files.language = "en-us";
    files.type = "zip";
    TestPayload zip = TestPayload::Zip(
        "data/files.zip", {{"bin/tool", "#!/bin/sh\necho tool\n", true}, {"share/readme.txt", "read me", false}});
    zip.cache = true;
    // Two algorithms are asked for here, while the plain payload beside it keeps the default,
    // SHA-256 alone. The checksum test counts on this difference.
    zip.checksums = {ChecksumAlgorithm::Sha256, ChecksumAlgorithm::Sha512};
    files.payloads = {zip, TestPayload::Plain("notes.txt", "plain bytes")};
    files.detectCondition = "[InstallDir] != \"\"";

    TestUnifiedPackage tree;
    tree.id = "zolva.tree";
    tree.type = "tgz";
    tree.payloads = {TestPayload::Tgz("tree.tgz", {{"a/b/c.txt", "c", false}, {"a/run", "x", true}})};

    TestUnifiedPackage cup;
    cup.id = "zolva.cup";
    cup.type = "cup";
    // The blank in "tool one" is deliberate: it shows how member names are encoded in the archive
    // and in its file list.
    cup.payloads = {TestPayload::Cup(
        "content.cup",
        {{"root/bin/tool one", "one", true}, {"root/lib/libx.so", "x", false}, {"docs/readme.txt", "r", false}},
        {{"root", "[InstallDir]"}, {"docs", "[InstallDir]/doc"}})};

    TestUnifiedPackage setup;
    setup.id = "zolva.setup";
    setup.type = "exe";
    // The script ends with 5 and not 0, so a test can tell its exit code from that of a program
    // that did nothing special.
    setup.payloads = {TestPayload::Script("setup.sh", "echo \"installed $*\"\nexit 5\n")};
    setup.installParameters = TestCommand{"[Payload]/setup.sh", {"--install", "[InstallDir]"}};
    setup.removeParameters = TestCommand{"[Payload]/setup.sh", {"--remove"}};
    setup.successExitCodes = {0, 5};
    // 5 stands in both lists: it is a success that also asks for a restart.
    setup.rebootRequiredExitCodes = {5};
    // The two empty texts after the parameters must leave no member in the manifest, whereas the
    // two flags are written even when false.
    setup.customActions = {{"after", "[Payload]/setup.sh", "post-install", {"--post"}, "", "", "1 == 1", false, true}};
    setup.shortcuts = {{"tool", "[InstallDir]/bin/tool", "Tool", "Zolva", "en-us", ""}};
    // The second half of each pair is JSON text and not a plain value. A string therefore brings
    // its own quotes, as in "\"setup\"", while "true" becomes a truth value.
    setup.extraMembers = {{"display", R"({"localized": [{"language": "en-us", "title": "Setup"}]})"},
                          {"permanent", "true"},
                          {"installSubDir", "\"setup\""},
                          {"PushBackProductTag", R"(["t1", "t2"])"},
                          {"mutuallyExclusiveGroup", "\"g\""}};

    // Tests below use index 1 for zolva.files, index 3 for zolva.cup and the last place for
    // zolva.setup. A new package put in between would shift them.
    description.packages = {product, files, tree, cup, setup};
    return description;
}

// The value at a "/"-separated path of member names and array indexes, as
// compact JSON text; "<missing>" when the path leads nowhere.
QString ValueAt(const QString& file, const QString& path)
{
    JsonDocument document;
    // Zero means the file was parsed. A file that cannot be parsed gets its own text, so it is not
    // mistaken for an absent member.
    if (document.ParseJsonFile(file) != 0) {
        return "<unreadable>";
    }
    try {
        JsonValueBase value(document.root);
        for (const QString& part : path.split('/')) {
            // The kind of the current value decides how the next part is read. For
            // "payloads/1/cache" the root yields the list, "1" is turned into an index, and
            // "cache" is looked up by name in the second entry. A step that leads nowhere throws
            // and ends in the handler below.
            value = value.IsArray() ? value.At(part.toULong()) : value.At(part);
        }
        // Strings keep their quotes in this form, so an id is compared as "\"zolva.files\"" and
        // the number 4096 as "4096".
        return value.Stringify(false);
    } catch (const Core::CoreException&) {
        return "<missing>";
    }
}

QList<QString> ArchiveEntries(const QString& archive)
{
    const auto handler = Core::Archive::ArchiveFactory::CreateArchiveHandler("libarchive");
    handler->ReadContent(archive);
    // A failed read marks the test as failed but does not stop it; the caller then compares
    // whatever list the handler has.
    EXPECT_EQ(handler->GetStatus(), Core::ReturnCode::Success) << archive.toStdString();
    return handler->GetFilesList();
}

QString Sha256(const QByteArray& bytes)
{
    // The digest is in small hexadecimal letters, and the file list of the cup archive is compared
    // with it letter by letter.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class TestPackageBuilderTest : public MainLogTest {
protected:
    // This runs once before the first test of the suite. It makes the test root trusted in this
    // process, without which the signature checks that expect success would fail.
    static void SetUpTestSuite() { TrustTestRoot(); }
};

TEST_F(TestPackageBuilderTest, EveryManifestIsSignedAndCarriesItsHeader)
{
    const TestPackage package(Sample());
    // The rows cover the manifest of the whole package, those of the five unified packages and
    // that of the back end, since all of them are signed and share the same header members.
    const struct {
        QString path;
        const char* id;
        const char* version;
        const char* type;
    } manifests[] = {
        {package.PackageManifestPath(), "zolva.test.package", "1.0", "packagemanifest"},
        {package.ManifestPath("zolva.product"), "zolva.product", "2024.1", "product"},
        {package.ManifestPath("zolva.files"), "zolva.files", "1.0", "zip"},
        {package.ManifestPath("zolva.tree"), "zolva.tree", "1.0", "tgz"},
        {package.ManifestPath("zolva.cup"), "zolva.cup", "1.0", "cup"},
        {package.ManifestPath("zolva.setup"), "zolva.setup", "1.0", "exe"},
        {package.StowkeeperManifestPath(), "zolva.stowkeeper", "1.0.0.1", "stowkeeper"},
    };
    for (const auto& m : manifests) {
        SCOPED_TRACE(m.path.toStdString());
        Core::Utils::SignatureState state;
        EXPECT_TRUE(Core::Utils::Signature::Verify(m.path, &state));
        // The state is compared as an exact number, so a change in it fails here even while Verify
        // still returns true.
        EXPECT_EQ(int(state), 61);
        EXPECT_EQ(ValueAt(m.path, "id"), QString("\"%1\"").arg(m.id));
        EXPECT_EQ(ValueAt(m.path, "version"), QString("\"%1\"").arg(m.version));
        EXPECT_EQ(ValueAt(m.path, "type"), QString("\"%1\"").arg(m.type));
    }
    // One package has a language and the other has none, in which case the member is left out and
    // not written empty.
    EXPECT_EQ(ValueAt(package.ManifestPath("zolva.files"), "language"), "\"en-us\"");
    EXPECT_EQ(ValueAt(package.ManifestPath("zolva.tree"), "language"), "<missing>");
}

TEST_F(TestPackageBuilderTest, ManifestsHoldTheKeysTheLoaderReads)
{
    const TestPackage package(Sample());
    const QString product = package.ManifestPath("zolva.product");
    const QString files = package.ManifestPath("zolva.files");
    const QString setup = package.ManifestPath("zolva.setup");
    const QString packageManifest = package.PackageManifestPath();
    const QString stowkeeper = package.StowkeeperManifestPath();
    const QString folder = package.StowkeeperFolder();
    // Values are compared as exact compact text, so the order of members counts as well. The
    // dependency texts use the delimiter j, because the version "[1.0,)" followed by its quote
    // would end a raw string with the plain delimiter.
    const struct {
        QString file;
        const char* path;
        QString value;
    } expectations[] = {
        {product, "installDir",
         R"({"id":"zolva.product.dir","mac":{"perMachine":"/opt/zolva","perUser":"[UserHome]/zolva"},)"
         R"("linux":{"perMachine":"/opt/zolva","perUser":"[UserHome]/zolva"}})"},
        {product, "dependencies",
         R"j([{"id":"zolva.files","version":"[1.0,)","type":"required","when":{"productTags":["tag-a"]}},)j"
         R"j({"id":"zolva.setup","version":"[1.0]","type":"optional"}])j"},
        {product, "PushBackProductTag", R"(["tag-a"])"},
        {product, "installSize", R"({"installDir":4096})"},
        {product, "visible", "true"},
        {product, "payloads", "[]"},
        {files, "payloads/0/fileName", R"("data/files.zip")"},
        {files, "payloads/0/cache", "true"},
        {files, "payloads/1/fileName", R"("notes.txt")"},
        {files, "payloads/1/cache", "false"},
        {files, "payloads/1/sha384", "<missing>"},
        {files, "detectCondition", R"({"expression":"[InstallDir] != \"\""})"},
        {setup, "installParameters", R"({"fileName":"[Payload]/setup.sh","parameters":["--install","[InstallDir]"]})"},
        {setup, "removeParameters", R"({"fileName":"[Payload]/setup.sh","parameters":["--remove"]})"},
        {setup, "repairParameters", "<missing>"},
        {setup, "exitCodes", R"({"success":[0,5],"rebootRequired":[5]})"},
        {setup, "customActions",
         R"([{"id":"after","fileName":"[Payload]/setup.sh","executionType":"post-install","parameters":["--post"],)"
         R"("executionCondition":{"expression":"1 == 1"},"ignoreFailure":false,"deferred":true}])"},
        {setup, "shortcuts",
         R"([{"id":"tool","fileName":"[InstallDir]/bin/tool","localized":[{"language":"en-us","directory":"Zolva",)"
         R"("title":"Tool"}]}])"},
        {setup, "display/localized/0/title", R"("Setup")"},
        {setup, "permanent", "true"},
        {setup, "installSubDir", R"("setup")"},
        {setup, "PushBackProductTag", R"(["t1","t2"])"},
        {setup, "mutuallyExclusiveGroup", R"("g")"},
        {packageManifest, "buildDate", R"("2024-01-15T10:00:00")"},
        {packageManifest, "productDisplayVersion", R"("2024.1")"},
        {packageManifest, "productLineId", R"("zolva.test")"},
        {packageManifest, "productLineName", R"("Zolva Test")"},
        {packageManifest, "productLineVersion", R"("2024")"},
        {packageManifest, "productRelease", R"("gold")"},
        {stowkeeper, "logFolderPrefix", R"("stowkeeper")"},
        {stowkeeper, "dataBaseLocation",
         R"({"perMachine":"[UserHome]/machine/stowkeeper/stowkeeper.db","perUser":"[UserHome]/user/stowkeeper/stowkeeper.db"})"},
        {stowkeeper, "unifiedPackagesCacheLocation",
         R"({"perMachine":"[UserHome]/machine/stowkeeper/packages","perUser":"[UserHome]/user/stowkeeper/packages"})"},
        {stowkeeper, "installDir/mac/perMachine", QString("\"%1\"").arg(folder)},
        {stowkeeper, "payloads/0/fileName", R"("Stowkeeper.app/Contents/MacOS/stowkeeper")"},
    };
    for (const auto& e : expectations) {
        // The file is parsed anew for each row, and a failed row does not stop the others, so one
        // run shows all differences.
        EXPECT_EQ(ValueAt(e.file, e.path), e.value) << QFileInfo(e.file).fileName().toStdString() << " " << e.path;
    }
}

TEST_F(TestPackageBuilderTest, PayloadEntriesDescribeTheFilesBesideTheManifest)
{
    const TestPackage package(Sample());
    const struct {
        const char* key;
        ChecksumAlgorithm algorithm;
    } algorithms[] = {{"sha256", ChecksumAlgorithm::Sha256},
                      {"sha384", ChecksumAlgorithm::Sha384},
                      {"sha512", ChecksumAlgorithm::Sha512}};
    // Counts the checksums really verified, so that the test cannot pass with loops that found
    // nothing to compare.
    int checked = 0;
    for (const TestUnifiedPackage& described : package.Description().packages) {
        const QString manifest = package.ManifestPath(described.id);
        for (qsizetype i = 0; i < described.payloads.size(); ++i) {
            // Entries in the manifest stand in the order of the description, so the same index
            // serves both.
            const QString entry = QString("payloads/%1/").arg(i);
            const QString path = package.PayloadPath(described.id, described.payloads.at(i).fileName);
            SCOPED_TRACE(path.toStdString());
            // A missing file would report a size of 0, so its presence is settled before the size
            // is compared.
            ASSERT_TRUE(QFileInfo(path).isFile());
            EXPECT_EQ(ValueAt(manifest, entry + "size"), QString::number(QFileInfo(path).size()));
            for (const auto& a : algorithms) {
                const QString value = ValueAt(manifest, entry + a.key);
                // The key must be there exactly when the description asks for that algorithm. For
                // the zip this means sha256 and sha512 present and sha384 absent.
                EXPECT_EQ(value != "<missing>", described.payloads.at(i).checksums.contains(a.algorithm)) << a.key;
                if (value != "<missing>") {
                    // ValueAt returns the checksum with its quotes, and mid cuts off one character
                    // at each end: 66 characters become the 64 of a SHA-256 value.
                    EXPECT_TRUE(Core::Utils::VerifyFileChecksum(path, a.algorithm, value.mid(1, value.size() - 2)));
                    ++checked;
                }
            }
        }
    }
    // Five payloads with one SHA-256 each, plus the SHA-512 of the zip, make 6. A payload or
    // algorithm added to Sample changes this number.
    EXPECT_EQ(checked, 6) << "sha256 of every payload and sha512 of the zip";
}

TEST_F(TestPackageBuilderTest, ArchivesListTheirMembersWithTheCoreArchiveHandler)
{
    const TestPackage package(Sample());
    // The lists are compared in order, so the members must stand in the archive as they were
    // described.
    EXPECT_EQ(ArchiveEntries(package.PayloadPath("zolva.files", "data/files.zip")),
              QList<QString>({"bin/tool", "share/readme.txt"}));
    EXPECT_EQ(ArchiveEntries(package.PayloadPath("zolva.tree", "tree.tgz")), QList<QString>({"a/b/c.txt", "a/run"}));
    // The cup archive begins with two members that the description does not name, the file list
    // and its signature. The blank of "tool one" is stored as "%20".
    EXPECT_EQ(ArchiveEntries(package.PayloadPath("zolva.cup", "content.cup")),
              QList<QString>({"filelist.json", "filelist.json.sig", "root/bin/tool%20one", "root/lib/libx.so",
                              "docs/readme.txt"}));

    TempTree target;
    const auto handler = Core::Archive::ArchiveFactory::CreateArchiveHandler("libarchive");
    // A listing shows only names, so the archive is also unpacked to see the contents and the
    // executable flag.
    handler->Extract(package.PayloadPath("zolva.tree", "tree.tgz"), target.Path());
    ASSERT_EQ(handler->GetStatus(), Core::ReturnCode::Success);
    EXPECT_EQ(ReadFile(target.Join("a/b/c.txt")), "c");
    EXPECT_TRUE(QFileInfo(target.Join("a/run")).isExecutable());
    // The counterpart to the line above: without it an archive that marks all members executable
    // would pass.
    EXPECT_FALSE(QFileInfo(target.Join("a/b/c.txt")).isExecutable());
}

TEST_F(TestPackageBuilderTest, CupArchiveCarriesASignedFileListOfItsMembers)
{
    const TestPackage package(Sample());
    const QString archive = package.PayloadPath("zolva.cup", "content.cup");
    TempTree scratch;
    const QString list = scratch.Join("filelist.json");
    const auto handler = Core::Archive::ArchiveFactory::CreateArchiveHandler("libarchive");
    // Each pair gives a member name and the path it is written to. The signature goes beside the
    // list under the same name with ".sig", where Verify looks for it, and the script's stored
    // name needs its "%20" to be found.
    handler->ExtractFilesWithMapping({{"filelist.json", list},
                                      {"filelist.json.sig", list + ".sig"},
                                      {"root/bin/tool%20one", scratch.Join("tool one")}},
                                     archive);
    ASSERT_EQ(handler->GetStatus(), Core::ReturnCode::Success);

    EXPECT_TRUE(Core::Utils::Signature::Verify(list));
    EXPECT_EQ(ValueAt(list, "type"), R"("filelistmanifest")");
    // The checksums are those of the short contents given in Sample. The text also holds "%20",
    // which arg takes for a place marker with the number 20. The three values go to the lowest
    // numbers, 1 to 3, so it stays untouched; a fourth value would replace it.
    EXPECT_EQ(ValueAt(list, "files"), QString(R"([{"fileName":"root/bin/tool%20one","sha256":"%1"},)"
                                              R"({"fileName":"root/lib/libx.so","sha256":"%2"},)"
                                              R"({"fileName":"docs/readme.txt","sha256":"%3"}])")
                                          .arg(Sha256("one"), Sha256("x"), Sha256("r")));
    // "docs" comes before "root" here although Sample names them the other way round, so this text
    // does not follow the order of the description.
    EXPECT_EQ(ValueAt(list, "folderMapping"), R"({"docs":"[InstallDir]/doc","root":"[InstallDir]"})");
    EXPECT_EQ(ReadFile(scratch.Join("tool one")), "one");
}

TEST_F(TestPackageBuilderTest, PackageManifestCarriesEveryUnifiedPackageInline)
{
    const TestPackage package(Sample());
    const QList<TestUnifiedPackage>& described = package.Description().packages;
    // The index one past the last package must lead nowhere, which shows that the list has no
    // extra entries. The loop below shows that none is lacking.
    ASSERT_EQ(ValueAt(package.PackageManifestPath(), QString("packages/%1").arg(described.size())), "<missing>");
    for (qsizetype i = 0; i < described.size(); ++i) {
        JsonDocument own;
        ASSERT_EQ(own.ParseJsonFile(package.ManifestPath(described.at(i).id)), 0);
        // Comparing the compact text of the whole root catches a difference in any member, not
        // just in the header.
        EXPECT_EQ(ValueAt(package.PackageManifestPath(), QString("packages/%1").arg(i)), own.root.Stringify(false))
            << described.at(i).id.toStdString();
    }
}

TEST_F(TestPackageBuilderTest, ScriptPayloadsRunAsPrograms)
{
    TestPackageDescription description = Sample();
    TestPayload plainScript = TestPayload::Script("not-executable.sh", "exit 0\n");
    // Only the flag is changed, so what differs from the other script is due to it alone.
    plainScript.executable = false;
    // The last package of Sample is zolva.setup, the one whose payload folder is used below.
    description.packages.last().payloads.append(plainScript);
    const TestPackage package(description);

    QProcess process;
    // The file itself is started with no shell named, so it needs both the executable flag and a
    // first line that names its interpreter.
    process.start(package.PayloadPath("zolva.setup", "setup.sh"), {"--install", "/opt/x"});
    // A script that hangs fails the test after 30 seconds, and the results are read only once it
    // has ended.
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 5);
    EXPECT_EQ(process.readAllStandardOutput(), "installed --install /opt/x\n");
    EXPECT_FALSE(QFileInfo(package.PayloadPath("zolva.setup", "not-executable.sh")).isExecutable());
    // The description gave just "exit 0", so the interpreter line comes from the builder, and it
    // is added even when the file is not executable.
    EXPECT_TRUE(ReadFile(package.PayloadPath("zolva.setup", "not-executable.sh")).startsWith("#!/bin/sh\n"));
}

TEST_F(TestPackageBuilderTest, BackEndIsCopiedWhereItsManifestNamesItAndStarts)
{
    const TestPackage package(Sample());
    // The relative part is the payload name that the back end's manifest carries, so manifest and
    // copy are held to the same place.
    const QString named = QDir(package.StowkeeperFolder()).filePath("Stowkeeper.app/Contents/MacOS/stowkeeper");
    EXPECT_EQ(package.StowkeeperProgram(), named);
    // The value arrives with its quotes, which are cut off again before the checksum is compared.
    const QString checksum = ValueAt(package.StowkeeperManifestPath(), "payloads/0/sha256");
    EXPECT_TRUE(
        Core::Utils::VerifyFileChecksum(named, ChecksumAlgorithm::Sha256, checksum.mid(1, checksum.size() - 2)));
    EXPECT_TRUE(QFileInfo(named).isExecutable());

    const TestRunResult run = package.Run({"--help"});
    EXPECT_FALSE(run.crashed);
    // Help ends with 1, so this code is the expected result of a good start here.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.standardError, QString()) << "the trust preload loads and accepts the test root";
    EXPECT_TRUE(run.standardOutput.contains("--component-manifest")) << run.standardOutput.toStdString();
}

TEST_F(TestPackageBuilderTest, RunsGetAPrivateHomeWithTheBackEndsLocationsBelowIt)
{
    const TestPackage package(Sample());
    const QProcessEnvironment environment = package.Environment();
    EXPECT_EQ(environment.value("HOME"), package.Home());
    EXPECT_EQ(environment.value("XDG_RUNTIME_DIR"), package.RuntimeFolder());
    // A value taken over from the surrounding environment could lead a run to folders outside its
    // private home.
    EXPECT_FALSE(environment.contains("XDG_DATA_HOME"));
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Masking with the group and other bits must leave nothing: the runtime folder is for its
    // owner alone, as the XDG rules for such a folder demand.
    EXPECT_EQ(QFileInfo(package.RuntimeFolder()).permissions() & others, QFile::Permissions());
    using Role = TestPackage::Role;
    // The manifest gives these places with "[UserHome]" in front; here they are resolved against
    // the private home.
    EXPECT_EQ(package.DatabaseFile(Role::PerMachine), package.Home() + "/machine/stowkeeper/stowkeeper.db");
    EXPECT_EQ(package.DatabaseFile(Role::PerUser), package.Home() + "/user/stowkeeper/stowkeeper.db");
    EXPECT_EQ(package.UnifiedPackagesCacheFolder(Role::PerUser), package.Home() + "/user/stowkeeper/packages");
    // The slash is part of the comparison, so a neighbour such as "/tmp/ab" would not count as
    // lying below "/tmp/a".
    EXPECT_TRUE(package.Home().startsWith(package.Root() + "/"));
}

TEST_F(TestPackageBuilderTest, UnsignedOrForeignSignedFilesDoNotVerify)
{
    TestPackageDescription description = Sample();
    // Signing is switched separately for the package manifest, the back end's manifest, a single
    // unified package and the file list inside a cup archive. Each of the four is turned off here.
    description.sign = false;
    description.stowkeeper.sign = false;
    description.packages[1].sign = false;
    description.packages[3].payloads[0].signFileList = false;
    const TestPackage package(description);
    for (const QString& path :
         {package.PackageManifestPath(), package.StowkeeperManifestPath(), package.ManifestPath("zolva.files")}) {
        EXPECT_FALSE(QFileInfo::exists(path + ".sig")) << path.toStdString();
        EXPECT_FALSE(Core::Utils::Signature::Verify(path));
    }
    // The product kept its own setting, so turning off the package manifest's signature must not
    // reach the unified packages.
    EXPECT_TRUE(Core::Utils::Signature::Verify(package.ManifestPath("zolva.product")));
    EXPECT_FALSE(ArchiveEntries(package.PayloadPath("zolva.cup", "content.cup")).contains("filelist.json.sig"));

    const QString manifest = package.ManifestPath("zolva.files");
    // Now a signature file does exist, so the refusal can no longer come from its absence but only
    // from who signed.
    SignFile(manifest, "stranger");
    EXPECT_TRUE(QFileInfo::exists(manifest + ".sig"));
    EXPECT_FALSE(Core::Utils::Signature::Verify(manifest)) << "signed under a root nobody trusts";
    // Signing the same file again with the default signer makes it verify, which shows that
    // nothing else was wrong with it.
    SignFile(manifest);
    EXPECT_TRUE(Core::Utils::Signature::Verify(manifest));
    // One blank at the end changes nothing in the meaning of the JSON but does change the bytes,
    // and the old signature stays beside it.
    WriteFileAt(manifest, ReadFile(manifest) + " ");
    EXPECT_FALSE(Core::Utils::Signature::Verify(manifest)) << "the signature covers the bytes as written";
}

TEST_F(TestPackageBuilderTest, CommandLinesAreWhatTheBackEndAccepts)
{
    const TestPackage package(Sample());
    using Parser = Core::CommandLine::StowkeeperCommandLineParser;
    Parser install;
    // The program's path goes in front because the parser is given the whole command line, as a
    // started program would see it.
    ASSERT_TRUE(install.Parse(QStringList{package.StowkeeperProgram()} +
                              package.CommandLine("install", "zolva.files", "/opt/x").GetArguments(false)));
    QString error;
    // Parsing and validation are two steps: the first reads the options, the second judges them
    // and fills the error text when it refuses.
    EXPECT_TRUE(install.Validate(error)) << error.toStdString();
    EXPECT_EQ(install.GetValue(Parser::ComponentManifest), package.ManifestPath("zolva.files"));
    // The call names only the component; the product and package ids are supplied by the test
    // package from its description.
    EXPECT_EQ(install.GetValue(Parser::ProductId), "zolva.product");
    EXPECT_EQ(install.GetValue(Parser::PackageId), "zolva.test.package");
    EXPECT_EQ(install.GetValue(Parser::DownloadCache), package.PackageFolder());
    EXPECT_EQ(install.GetValue(Parser::InstallDir), "/opt/x");
    EXPECT_EQ(install.GetValue(Parser::LogDir), package.LogFolder());

    // A new parser is used so that no value of the installation can remain and hide a missing
    // option.
    Parser remove;
    ASSERT_TRUE(remove.Parse(QStringList{package.StowkeeperProgram()} +
                             package.CommandLine("remove", "zolva.cup").GetArguments(false)));
    EXPECT_TRUE(remove.Validate(error)) << error.toStdString();
    // With no folder passed to CommandLine the option is left out altogether and not given with an
    // empty value.
    EXPECT_FALSE(remove.IsSet(Parser::InstallDir));
    EXPECT_FALSE(remove.IsSet(Parser::PackageId));
}

TEST_F(TestPackageBuilderTest, FoldersAreNamedAfterObjectIds)
{
    const TestPackage package(Sample());
    // The name is the id, then ",v=" and the version, then ",l=" and the language. The last part
    // appears only for a package that has a language, as the next line shows.
    EXPECT_EQ(package.ObjectId("zolva.files"), "zolva.files,v=1.0,l=en-us");
    EXPECT_EQ(package.ObjectId("zolva.tree"), "zolva.tree,v=1.0");
    EXPECT_EQ(package.UnifiedPackageFolder("zolva.files"), package.PackageFolder() + "/zolva.files,v=1.0,l=en-us");
    EXPECT_TRUE(QFileInfo(package.ManifestPath("zolva.files")).isFile());
    // An unknown id throws and does not return a path that was never written, so a misspelt id in
    // a test is noticed at once.
    EXPECT_THROW(package.ManifestPath("zolva.unknown"), std::out_of_range);
}

// Tests of the loader's refusals need manifests that break its rules.
TEST_F(TestPackageBuilderTest, ABrokenHeaderIsWrittenAsGiven)
{
    TestPackageDescription description;
    TestUnifiedPackage broken;
    // The id contains a blank and is used unchanged in the folder name as well as in the manifest.
    broken.id = "bad id";
    broken.version = "not a version";
    broken.type = "Component";
    description.packages = {broken};
    const TestPackage package(description);
    EXPECT_EQ(package.UnifiedPackageFolder("bad id"), package.PackageFolder() + "/bad id,v=not a version");
    EXPECT_EQ(ValueAt(package.ManifestPath("bad id"), "id"), R"("bad id")");
    EXPECT_EQ(ValueAt(package.ManifestPath("bad id"), "version"), R"("not a version")");
    EXPECT_EQ(ValueAt(package.ManifestPath("bad id"), "type"), R"("Component")");
    // The manifest is validly signed in spite of its header, so a test that sees it refused knows
    // that the signature is not the reason.
    EXPECT_TRUE(Core::Utils::Signature::Verify(package.ManifestPath("bad id")));
}

TEST_F(TestPackageBuilderTest, AnExtraMemberThatIsNotJsonStopsTheBuild)
{
    TestPackageDescription description = Sample();
    // The text opens an object and never closes it. The error must come while the package is
    // built, before a test could use a damaged manifest.
    description.packages[0].extraMembers = {{"display", "{broken"}};
    // The braces matter: with round brackets the statement would declare a variable named
    // description and not build a package from the one above.
    EXPECT_THROW(TestPackage{description}, std::runtime_error);
}

} // namespace
