// The cup install unit: a unified package in one archive with a signed file
// list, installed incrementally into its mapped folders, repaired, removed
// and undone.
#include "stowkeeper/installunits/cup_install_unit.h"

#include "core/core_exception.h"
#include "core/io/io_exception.h"
#include "core/utils/signature_check.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/stowkeeper/unit_test_support.h"
#include "tests/support/log_test_support.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using InstallUnits::CupInstallUnit;

namespace {

// Installs, repairs and removes a small signed archive in a scratch tree, then compares snapshots
// of the tree, the log and the reasons of exceptions. WriteCup() writes the archive and stores its
// checksum, which Unit() hands to the unit, so it has to be called first. Separate runs are played
// by a new unit for each operation, and they pass on what they know through the package's cache
// folder; the undo tests keep one unit for both calls instead. Raw() makes a file whose name goes
// into the list unencoded, so that a test can spell out names that must be refused.
TestFile Raw(const QString& name, const QByteArray& content)
{
    TestFile file{name, content};
    file.encodeName = false;
    return file;
}

class CupUnitTest : public MainLogTest {
protected:
    // The root certificate is trusted once for the suite. File lists signed by the default
    // "signer" verify because of it.
    static void SetUpTestSuite() { TrustTestRoot(); }

    void SetUp() override
    {
        MainLogTest::SetUp();
        // This file makes the installation folder exist before an install, and it has to outlast
        // removals. outside/secret serves as the target for links that lead out of the folder.
        tree.WriteFile("install/user.txt", "the user's own file");
        tree.WriteFile("outside/secret", "never touched");
        tree.MakeDir("tmp");
        // The folder mappings refer to this variable as [InstallDir]; a test that unsets it makes
        // the mapping impossible to resolve.
        variables->SetVariable("InstallDir", installDir);
        variables->SetVariable("TempFolder", tree.Join("tmp"));
        variables->SetVariable("UnifiedPackagesCache", cacheFolder);
    }

    // Writes the archive; `signer` names the certificate of the file list's signature.
    QString WriteCup(const QList<TestFile>& files, const QMap<QString, QString>& mapping = defaultMapping,
                     const std::string& signer = "signer")
    {
        TestPayload payload = TestPayload::Cup("content.cup", files, mapping);
        payload.fileListSigner = signer;
        WriteCupArchive(archive, payload);
        // Rewriting the archive renews the checksum as well. A unit built earlier keeps the old
        // one, so build the unit after the last WriteCup().
        archiveChecksum = Sha256Of(archive);
        return archive;
    }

    std::unique_ptr<CupInstallUnit> Unit() const
    {
        return std::make_unique<CupInstallUnit>(payloadFolder, "content.cup", QList{archiveChecksum}, variables);
    }

    // The tree without the payload folder, whose archive the tests rewrite.
    TreeSnapshot Snapshot() const
    {
        TreeSnapshot snapshot = SnapshotTree(tree.Path());
        // Drops the folder "payload" and the archive in it by the start of their relative paths.
        // Another entry at the top of the tree starting with "payload" would go unchecked too.
        snapshot.removeIf([](const auto& entry) { return entry.key().startsWith("payload"); });
        return snapshot;
    }

    // The files the archive handler extracted into the installation folder
    // since the log was opened.
    int ExtractedIntoInstallation() const
    {
        // The slash after the folder keeps extractions into the temporary folder out of the count.
        // The log is not cleared between runs, so the count adds up over a whole test.
        const QString prefix = "<ArchiveHandler> Extracted file : '" + installDir + "/";
        int count = 0;
        for (const QString& line : Logged()) {
            count += line.startsWith(prefix) ? 1 : 0;
        }
        return count;
    }

    // The second folder lies inside the first: "docs/read me.txt" lands in install/doc/read
    // me.txt, "root/lib/libx.so" in install/lib/libx.so.
    static inline const QMap<QString, QString> defaultMapping{{"root", "[InstallDir]"}, {"docs", "[InstallDir]/doc"}};
    // Two names hold a space, which the list has to carry in encoded form, and the first file is
    // marked executable.
    const QList<TestFile> sampleFiles{{"root/bin/tool one", "#!/bin/sh\necho one\n", true},
                                      {"root/lib/libx.so", "x"},
                                      {"docs/read me.txt", "read me"}};

    // Has to stay the first member: the paths below are initialised from it in the order of
    // declaration.
    TempTree tree;
    const QString payloadFolder = tree.MakeDir("payload");
    const QString archive = tree.Join("payload/content.cup");
    const QString installDir = tree.Join("install");
    // This folder is not created here, so an install also has to cope with a cache that does not
    // exist yet.
    const QString cacheFolder = tree.Join("cache/zolva.cup,v=1.0");
    const std::shared_ptr<MetaVariables::MetaVariablesManager> variables =
        std::make_shared<MetaVariables::MetaVariablesManager>();
    DataModel::CheckSum archiveChecksum;
};

TEST_F(CupUnitTest, InstallsEveryFileIntoItsMappedFolderAndKeepsTheListInTheCache)
{
    WriteCup(sampleFiles);
    // What a run killed while it kept the list left: its partial copies go,
    // a file of another name stays.
    const QStringList left{"filelist.json.part", "filelist.json.sig.part.67cff38b-879a-4e51-a2bf-67e6828bf4fe.part"};
    for (const QString& name : left) {
        tree.WriteFile("cache/zolva.cup,v=1.0/" + name, "cut short");
    }
    // Differs from a leftover just by its ending: ".partial" is not ".part", so a match on the
    // start of the name or on ".part" anywhere in it would wrongly delete it.
    tree.WriteFile("cache/zolva.cup,v=1.0/filelist.json.partial", "another file");
    ASSERT_TRUE(Succeeds([&] { Unit()->Install({}); }));
    // The pattern also matches leftover partial copies, so one that was not cleared would show up
    // here.
    EXPECT_EQ(QDir(cacheFolder).entryList({"filelist.json*"}, QDir::Files | QDir::Hidden),
              (QStringList{"filelist.json", "filelist.json.partial", "filelist.json.sig"}));

    EXPECT_EQ(ReadFile(installDir + "/bin/tool one"), "#!/bin/sh\necho one\n");
    EXPECT_TRUE(QFileInfo(installDir + "/bin/tool one").isExecutable());
    EXPECT_EQ(ReadFile(installDir + "/lib/libx.so"), "x");
    EXPECT_EQ(ReadFile(installDir + "/doc/read me.txt"), "read me");
    EXPECT_EQ(ExtractedIntoInstallation(), 3);
    // The list and its signature are kept for a removal without the archive;
    // nothing stays in the temporary folder.
    EXPECT_TRUE(Core::Utils::Signature::Verify(cacheFolder + "/filelist.json"));
    // Hidden entries are listed too, so a leftover starting with a dot is noticed.
    EXPECT_EQ(QDir(tree.Join("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_EQ(SnapshotTree(installDir).keys(),
              (QStringList{"bin", "bin/tool one", "doc", "doc/read me.txt", "lib", "lib/libx.so", "user.txt"}));
}

TEST_F(CupUnitTest, RepairExtractsOnlyWhatIsMissingOrChanged)
{
    WriteCup(sampleFiles);
    ASSERT_TRUE(Succeeds([&] { Unit()->Install({}); }));
    // The snapshot covers the cache folder as well, so a repair must also leave the kept list as
    // it was.
    const TreeSnapshot installed = Snapshot();

    // Every run builds a unit of its own.
    ASSERT_TRUE(Succeeds([&] { Unit()->Repair({}); }));
    EXPECT_EQ(ExtractedIntoInstallation(), 3) << "an intact tree extracts nothing";
    EXPECT_EQ(Snapshot(), installed);

    QFile::remove(installDir + "/lib/libx.so");
    ASSERT_TRUE(Succeeds([&] { Unit()->Repair({}); }));
    // One file was missing, so the running count goes from 3 to 4.
    EXPECT_EQ(ExtractedIntoInstallation(), 4);
    // The file is extracted under a temporary name beside its target and moved into place
    // afterwards, which is why the log shows ".tmp".
    EXPECT_TRUE(Logged().contains(QString("<ArchiveHandler> Extracted file : '%1/lib/libx.so.tmp'").arg(installDir)));
    EXPECT_EQ(Snapshot(), installed);

    WriteFileAt(installDir + "/doc/read me.txt", "changed by someone");
    // Install works incrementally like Repair: over an existing tree it extracts the one changed
    // file, which brings the count from 4 to 5.
    ASSERT_TRUE(Succeeds([&] { Unit()->Install({}); }));
    EXPECT_EQ(ExtractedIntoInstallation(), 5);
    EXPECT_EQ(Snapshot(), installed);
}

TEST_F(CupUnitTest, ALinkAtATargetOrItsTemporaryNameIsReplacedNotFollowed)
{
    WriteCup(sampleFiles);
    QDir().mkpath(installDir + "/lib");
    ASSERT_TRUE(QFile::link(tree.Join("outside/secret"), installDir + "/lib/libx.so"));
    // Registers the target as another package's file, the state in which an install may meet a
    // file it has to replace.
    OwnByAnotherPackage(tree, "cache", {installDir + "/lib/libx.so"});
    QDir().mkpath(installDir + "/doc");
    // The second link sits at the name the file is extracted to before it is moved. Opening that
    // name without removing the link first would write into outside/secret.
    ASSERT_TRUE(QFile::link(tree.Join("outside/secret"), installDir + "/doc/read me.txt.tmp"));
    // Taken before the install, so that a write through either link shows as a difference.
    const TreeSnapshot outside = SnapshotTree(tree.Join("outside"));

    ASSERT_TRUE(Succeeds([&] { Unit()->Install({}); }));

    EXPECT_EQ(SnapshotTree(tree.Join("outside")), outside);
    EXPECT_FALSE(QFileInfo(installDir + "/lib/libx.so").isSymLink());
    EXPECT_EQ(ReadFile(installDir + "/lib/libx.so"), "x");
    EXPECT_EQ(ReadFile(installDir + "/doc/read me.txt"), "read me");
    EXPECT_FALSE(IsPresent(installDir + "/doc/read me.txt.tmp"));
}

// File lists whose names must be refused before anything is written.
struct EvilCase {
    // Also becomes part of the test's name, where GoogleTest accepts just letters, digits and
    // underscores.
    const char* name;
    // The files added to a harmless one; in the last two cases it takes both of them to make the
    // conflict.
    QList<TestFile> files;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EvilCase. Failures then show the case's name instead of its raw bytes.
void PrintTo(const EvilCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture already derives from a GoogleTest test class, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class CupEvilNameTest : public CupUnitTest, public ::testing::WithParamInterface<EvilCase> {};

TEST_P(CupEvilNameTest, IsMalformedAndNothingAppears)
{
    // A valid name comes first: if names were checked one at a time while writing, good.txt would
    // appear and change the snapshot.
    QList<TestFile> files{{"root/good.txt", "good"}};
    files.append(GetParam().files);
    WriteCup(files);
    const TreeSnapshot before = Snapshot();

    // A removal reads the same names and could delete outside its folders, so it has to refuse
    // them too.
    for (const char* operation : {"Install", "Uninstall"}) {
        SCOPED_TRACE(operation);
        const auto unit = Unit();
        try {
            operation == std::string("Install") ? unit->Install({}) : unit->Uninstall({});
            // ADD_FAILURE does not leave the test, so the snapshot is still compared and the other
            // operation still runs.
            ADD_FAILURE() << "no exception";
        } catch (const Core::MalformedPackageException& e) {
            EXPECT_TRUE(e.GetReason().startsWith("Package is malformed: file name '")) << e.GetReason().toStdString();
        }
        EXPECT_EQ(Snapshot(), before);
    }
}

// Names are checked after decoding: "root/%2E%2E/outside/evil" becomes "root/../outside/evil" and
// is refused like the plain form. "root%2Fevil" has no plain slash, so no mapping key can be split
// off. In the last two cases one path would have to be both file and folder: root/lib is a file
// and cannot hold evil, and root/lib.tmp is the name root/lib is extracted to.
INSTANTIATE_TEST_SUITE_P(
    Names, CupEvilNameTest,
    ::testing::Values(EvilCase{"dotdot", {Raw("root/../outside/evil", "x")}},
                      EvilCase{"encoded_dotdot", {Raw("root/%2E%2E/outside/evil", "x")}},
                      EvilCase{"encoded_slashes", {Raw("root/..%2F..%2Foutside%2Fevil", "x")}},
                      EvilCase{"dot", {Raw("root/./evil", "x")}}, EvilCase{"empty_part", {Raw("root//evil", "x")}},
                      EvilCase{"absolute", {Raw("/tmp/zolva-cup-absolute-entry", "x")}},
                      EvilCase{"not_a_mapping_key", {Raw("other/evil", "x")}},
                      EvilCase{"encoded_slash_in_the_key", {Raw("root%2Fevil", "x")}},
                      EvilCase{"the_mapped_folder_itself", {Raw("root", "x")}},
                      EvilCase{"null_character", {Raw("root/evil%00.txt", "x")}},
                      EvilCase{"inside_a_listed_file", {Raw("root/lib", "x"), Raw("root/lib/evil", "x")}},
                      EvilCase{"inside_a_temporary_name", {Raw("root/lib", "x"), Raw("root/lib.tmp/evil", "x")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CupUnitTest, NothingIsWrittenOrRemovedThroughALinkLeadingOut)
{
    // The link's target is relative to the installation folder, so it leads to the tree's
    // "outside".
    ASSERT_TRUE(QFile::link("../outside", installDir + "/escape"));
    // The name "root/escape/secret" is in order by itself; it leads out just because of the link
    // on disk, so the check has to look at the file system and not at the list alone.
    WriteCup({{"root/good.txt", "good"}, {"root/escape/secret", "overwritten"}});
    const TreeSnapshot before = Snapshot();
    try {
        Unit()->Install({});
        FAIL() << "no exception";
    } catch (const Core::MalformedPackageException& e) {
        EXPECT_EQ(e.GetReason(), QString("Package is malformed: file name 'root/escape/secret' leads out of its folder "
                                         "'%1'.")
                                     .arg(installDir));
    }
    // good.txt stands before the refused name and still must not have been written.
    EXPECT_EQ(Snapshot(), before);

    // A removal skips what it cannot reach inside the folder.
    ASSERT_TRUE(Succeeds([&] { Unit()->Uninstall({}); }));
    EXPECT_EQ(ReadFile(tree.Join("outside/secret")), "never touched");
    EXPECT_TRUE(QFileInfo(installDir + "/escape").isSymLink());
    EXPECT_TRUE(Logged().contains(
        QString("'%1/escape/secret' does not lie in the folder '%1' and is not removed.").arg(installDir)));
}

TEST_F(CupUnitTest, AFailingInstallLeavesEveryFolderAsItWas)
{
    // What was there: an earlier copy of the list, a file of another package
    // that this one replaces, a file at a temporary name, and a folder of the
    // user's where the package wants a file.
    tree.WriteFile("cache/zolva.cup,v=1.0/filelist.json", "an earlier list");
    tree.WriteFile("install/shared.txt", "another package's version");
    OwnByAnotherPackage(tree, "cache", {installDir + "/shared.txt"});
    tree.WriteFile("install/bin/tool.tmp", "a file of the user's at a temporary name");
    tree.WriteFile("install/zz-folder/inside.txt", "the user's folder");
    // Between them these files replace one that is there, need a temporary name that is taken, and
    // create nested folders, so an undo has to handle each of these.
    const QList<TestFile> base{{"root/shared.txt", "the package's version"},
                               {"root/bin/tool", "tool", true},
                               {"docs/new/deep/file.txt", "new"}};
    const TreeSnapshot before = Snapshot();

    // The first case wants a file where a folder with content stands, so the move onto it fails
    // after other files are in place. In the second the last flag leaves the file out of the
    // archive while the list still names it, so the extraction comes up short.
    const struct Case {
        const char* name;
        TestFile failing;
        QString reason;
    } cases[] = {
        {"a move fails after others", {"root/zz-folder", "a file"}, "Failed to move tmpFile from "},
        {"a listed file is not in the archive",
         {"root/lib/missing.so", "m", false, true, false},
         "Failed to extract files from "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new archive, and with it the matching checksum, so that neither fails
        // the integrity check instead.
        WriteCup(base + QList<TestFile>{c.failing});
        try {
            Unit()->Install({});
            ADD_FAILURE() << "no exception";
        } catch (const Core::IO::IOException& e) {
            EXPECT_TRUE(e.GetReason().startsWith(c.reason)) << e.GetReason().toStdString();
        }
        // Both cases compare with the same snapshot, so the second also depends on the first
        // having been undone completely, empty folders included.
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(CupUnitTest, UninstallOnTheInstallingUnitUndoesTheInstallation)
{
    tree.WriteFile("cache/zolva.cup,v=1.0/filelist.json", "an earlier list");
    tree.WriteFile("install/shared.txt", "another package's version");
    OwnByAnotherPackage(tree, "cache", {installDir + "/shared.txt"});
    tree.WriteFile("install/bin/tool.tmp", "a file of the user's at a temporary name");
    WriteCup({{"root/shared.txt", "the package's version"}, {"root/bin/tool", "tool", true}, {"docs/a/b.txt", "b"}});
    const TreeSnapshot before = Snapshot();

    // One unit does both calls on purpose: having installed, it puts back what it replaced,
    // whereas a new unit would just remove the listed files.
    const auto unit = Unit();
    ASSERT_TRUE(Succeeds([&] { unit->Install({}); }));
    // Proves that the file really was replaced; otherwise the equal snapshots at the end would say
    // nothing about restoring it.
    ASSERT_EQ(ReadFile(installDir + "/shared.txt"), "the package's version");
    ASSERT_TRUE(Succeeds([&] { unit->Uninstall({}); }));

    EXPECT_EQ(Snapshot(), before);
}

TEST_F(CupUnitTest, AfterAFailedInstallTheUnitHasNothingToRemove)
{
    WriteCup(sampleFiles);
    ASSERT_TRUE(Succeeds([&] { Unit()->Install({}); }));
    const TreeSnapshot installed = Snapshot();

    // The mapping can no longer be resolved, so the next install throws before it changes
    // anything.
    variables->UnsetVariable("InstallDir");
    const auto unit = Unit();
    EXPECT_THROW(unit->Install({}), Core::CoreException);
    // The unit's own install failed, so its Uninstall has nothing to undo. It must not fall back
    // to an ordinary removal, which would hit the files the earlier unit installed.
    EXPECT_TRUE(Succeeds([&] { unit->Uninstall({}); }));
    EXPECT_EQ(Snapshot(), installed);
}

TEST_F(CupUnitTest, RemovalDeletesTheListedFilesAndTheFoldersThatBecameEmpty)
{
    // A file the list does not name keeps "bin" from becoming empty.
    tree.WriteFile("install/bin/user-tool", "the user's");
    WriteCup(sampleFiles);
    ASSERT_TRUE(Succeeds([&] { Unit()->Install({}); }));
    // A listed file that is already gone must not stop the removal; it is just logged.
    QFile::remove(installDir + "/lib/libx.so");

    // Without the archive the list comes from the package's cache folder.
    QFile::remove(archive);
    ASSERT_TRUE(Succeeds([&] { Unit()->Uninstall({}); }));

    // "doc" and "lib" became empty and are gone, while "bin" stays because of user-tool.
    EXPECT_EQ(SnapshotTree(installDir).keys(), (QStringList{"bin", "bin/user-tool", "user.txt"}));
    EXPECT_TRUE(Logged().contains(QString("%1/lib/libx.so does not exist. Nothing to remove.").arg(installDir)));
    EXPECT_TRUE(IsPresent(tree.Join("outside/secret")));
}

TEST_F(CupUnitTest, RemovalLeavesTheFoldersThatWereThereBeforeTheInstall)
{
    // An installation folder that was there, holding an empty "bin" of its
    // own, as /usr/local does.
    QFile::remove(installDir + "/user.txt");
    tree.MakeDir("install/bin");
    WriteCup(sampleFiles);
    ASSERT_TRUE(Succeeds([&] { Unit()->Install({}); }));
    // A repair that makes a folder again adds it to what the install made.
    ASSERT_TRUE(QDir(installDir + "/lib").removeRecursively());
    ASSERT_TRUE(Succeeds([&] { Unit()->Repair({}); }));
    ASSERT_TRUE(IsPresent(installDir + "/lib/libx.so"));

    ASSERT_TRUE(Succeeds([&] { Unit()->Uninstall({}); }));
    EXPECT_TRUE(QFileInfo(installDir).isDir()) << "the installation folder was there before";
    // "bin" is empty but was there before the install, so it stays; "lib" and "doc" were made for
    // the package and go.
    EXPECT_EQ(SnapshotTree(installDir).keys(), QStringList({"bin"}));
    EXPECT_EQ(QDir(cacheFolder).entryList({"filelist-*"}, QDir::Files), QStringList()) << "no record is left";

    // A folder the install made goes with it, the installation folder too.
    ASSERT_TRUE(QDir(installDir).removeRecursively());
    ASSERT_TRUE(Succeeds([&] { Unit()->Install({}); }));
    ASSERT_TRUE(Succeeds([&] { Unit()->Uninstall({}); }));
    EXPECT_FALSE(IsPresent(installDir));
}

// A removal takes the list the install kept in the package's cache folder:
// the archive it is about to remove is neither hashed nor opened for it, so a
// damaged archive changes nothing of the removal.
TEST_F(CupUnitTest, RemovalReadsTheKeptListNotTheArchive)
{
    WriteCup(sampleFiles);
    ASSERT_TRUE(Succeeds([&] { Unit()->Install({}); }));
    QFile damaged(archive);
    // Truncating replaces the archive's content but leaves the file in place, so its checksum no
    // longer matches and it cannot be unpacked.
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not an archive");
    damaged.close();

    ASSERT_TRUE(Succeeds([&] { Unit()->Uninstall({}); }));
    EXPECT_EQ(SnapshotTree(installDir).keys(), (QStringList{"user.txt"}));
    // The tree alone would not tell a removal that tried the archive first and then fell back to
    // the kept list. The log would.
    for (const QString& line : Logged()) {
        EXPECT_FALSE(line.contains("Failed to validate integrity of archive")) << line.toStdString();
        EXPECT_FALSE(line.contains("Failed to extract filelist.json")) << line.toStdString();
    }
}

TEST_F(CupUnitTest, RemovalWithoutArchiveOrCopyFailsWithItsReason)
{
    WriteCup(sampleFiles);
    // No install ran in this test, so the cache folder has no list either.
    QFile::remove(archive);
    try {
        Unit()->Uninstall({});
        FAIL() << "no exception";
    } catch (const Core::IO::FileNotFoundException& e) {
        EXPECT_EQ(e.GetReason(), QString("Filelist manifest '%1/filelist.json' doesn't exist.").arg(cacheFolder));
    }
    // Without this variable there is no cache folder to look in, so the reason is the general one
    // and names no path.
    variables->UnsetVariable("UnifiedPackagesCache");
    try {
        Unit()->Uninstall({});
        FAIL() << "no exception";
    } catch (const Core::CoreException& e) {
        EXPECT_EQ(e.GetReason(), "Cannot load unified package manifest file.");
    }
}

TEST_F(CupUnitTest, AFileListThatFailsItsSignatureIsNeverRead)
{
    // A sound copy lies in the cache folder; the archive's list is the only
    // candidate all the same.
    WriteCup(sampleFiles);
    ASSERT_TRUE(Succeeds([&] { Unit()->Install({}); }));
    // With the files gone, an install that fell back to the kept list would have something to
    // write, and the snapshot would show it.
    QDir(installDir).removeRecursively();
    const TreeSnapshot before = Snapshot();

    // The files and the mapping are the same as before; the signer is the one difference that can
    // cause the refusal.
    WriteCup(sampleFiles, defaultMapping, "stranger");
    try {
        Unit()->Install({});
        FAIL() << "no exception";
    } catch (const Core::CoreException& e) {
        EXPECT_TRUE(e.GetReason().startsWith("Signature verification failed.\nFailed to verify signature of '"))
            << e.GetReason().toStdString();
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(CupUnitTest, RefusalsBeforeAnythingIsTouched)
{
    // No sample file lies under "lib", and "docs" has no mapping here, yet the unresolved variable
    // is what gets reported: the whole mapping is resolved before the names are checked against
    // it.
    WriteCup(sampleFiles, {{"root", "[InstallDir]"}, {"lib", "[Undefined]/lib"}});
    const TreeSnapshot before = Snapshot();
    try {
        Unit()->Install({});
        FAIL() << "no exception";
    } catch (const Core::CoreException& e) {
        EXPECT_EQ(e.GetReason(), "Failed to resolve folderMapping variable: '[Undefined]/lib'");
    }
    EXPECT_EQ(Snapshot(), before);

    // Built directly, since Unit() passes the fixture's variables.
    CupInstallUnit withoutVariables(payloadFolder, "content.cup", {archiveChecksum}, nullptr);
    // Pointers to the two member functions let one loop check that each of them tests the
    // variables for itself.
    for (const auto& operation : {&CupInstallUnit::Install, &CupInstallUnit::Uninstall}) {
        try {
            (withoutVariables.*operation)({});
            ADD_FAILURE() << "no exception";
        } catch (const Core::ArgumentException& e) {
            EXPECT_EQ(e.GetReason(), "Passed unified package variables is nullptr");
        }
    }

    QFile::remove(archive);
    try {
        Unit()->Install({});
        FAIL() << "no exception";
    } catch (const Core::IO::FileNotFoundException& e) {
        EXPECT_EQ(
            e.GetReason(),
            QString("Unified package archive \"%1\" doesn't exist, it is required for installation.").arg(archive));
        EXPECT_EQ(e.GetFile(), archive);
    }
    // The deleted archive makes no difference here, because Snapshot() leaves the payload folder
    // out.
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(CupUnitTest, TheArchiveIsCheckedOnlyWhenSomethingMustBeExtracted)
{
    WriteCup(sampleFiles);
    DataModel::CheckSum wrong = archiveChecksum;
    // A copy of the right checksum with just its value changed: 64 digits, the length of a SHA-256
    // in hex, but not this archive's.
    wrong.SetValue(QString(64, '0'));
    const QString expected =
        QString("Failed to validate integrity of archive file %1, checksum is incorrect or file is missing.")
            .arg(archive);

    CupInstallUnit mismatched(payloadFolder, "content.cup", {wrong}, variables);
    try {
        mismatched.Install({});
        FAIL() << "no exception";
    } catch (const Core::DataIntegrityViolationException& e) {
        EXPECT_EQ(e.GetReason(), expected);
    }
    // The mismatch is found before the first file is extracted, so not even the folder for it
    // exists.
    EXPECT_FALSE(IsPresent(installDir + "/bin"));

    // Over an intact tree the signed list alone says that nothing is missing.
    ASSERT_TRUE(Succeeds([&] { Unit()->Install({}); }));
    const TreeSnapshot installed = Snapshot();
    // The checksum is wrong again, but nothing is missing this time, so Repair has no need of the
    // archive's files and does not reach the check that stopped the install above.
    CupInstallUnit repair(payloadFolder, "content.cup", {wrong}, variables);
    EXPECT_TRUE(Succeeds([&] { repair.Repair({}); }));
    EXPECT_EQ(Snapshot(), installed);
}

} // namespace
