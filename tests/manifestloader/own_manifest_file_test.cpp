/*
 * Covers how OwnManifestFile::Read deals with the program's own manifest files, where a bad file
 * must neither stop the caller nor be lost. A good file gives Loaded and a manifest, an absent one
 * Missing without an error line. A file that cannot be read as the requested kind is renamed
 * beside its old place and reported, and if even the rename fails it stays where it is as
 * Unreadable. The permission test runs the read unprivileged, since root could always rename.
 */
#include "manifestloader/own_manifest_file.h"

#include "datamodel/documents/shared_manifest.h"
#include "manifestloader/manifest_loader.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using DataModel::SharedManifest;
using State = OwnManifestFile::State;

// "shortcuts" is a lone object and has no "packages"; both are accepted, and the list then holds
// one shortcut.
const QByteArray sharedText = R"j({"id": "zolva.installer.shared", "version": "1.0", "type": "sharedmanifest",
    "shortcuts": {"id": "app", "path": "/a"}})j";

class OwnManifestFileTest : public LogLinesTest {
protected:
    TempTree tree;
};

TEST_F(OwnManifestFileTest, ReadsAFileAndReportsAMissingOne)
{
    const QString path = tree.WriteFile("shared.json", sharedText);
    const auto read = OwnManifestFile::Read<SharedManifest>(path, "<Test>");
    EXPECT_EQ(read.state, State::Loaded);
    ASSERT_TRUE(read.manifest);
    EXPECT_EQ(read.manifest->GetShortcuts().size(), 1);

    // Mark remembers the current position in the log, so LevelSince looks only at what the read of
    // the missing file adds.
    const qsizetype mark = Mark();
    const auto missing = OwnManifestFile::Read<SharedManifest>(tree.Join("none.json"), "<Test>");
    EXPECT_EQ(missing.state, State::Missing);
    EXPECT_FALSE(missing.manifest);
    EXPECT_TRUE(LevelSince(mark, "ERROR").isEmpty());
}

// Every way a file can be unreadable keeps its bytes, under a free name.
TEST_F(OwnManifestFileTest, KeepsAnUnreadableFileAsideWithAnErrorLine)
{
    // Each row fails at a different stage. The third is a proper session manifest that is refused
    // only because a SharedManifest is asked for; in the fourth the shortcut lacks its "path".
    const QByteArray unreadable[] = {
        "{\"id\": ",                                                                              // not JSON
        "[1, 2]",                                                                                 // not an object
        R"j({"id": "s", "version": "1.0", "type": "sessionmanifest"})j",                          // another kind
        R"j({"id": "s", "version": "1.0", "type": "sharedmanifest", "shortcuts": {"id": "a"}})j", // schema
        "",                                                                                       // empty
    };
    for (const QByteArray& content : unreadable) {
        // A fresh folder for each row. In a shared one the first ".corrupt" file would still be
        // there, and the second row would end up under another name.
        const TempTree folder;
        const QString path = folder.WriteFile("shared.json", content);
        const qsizetype mark = Mark();
        const auto read = OwnManifestFile::Read<SharedManifest>(path, "<Test>");
        EXPECT_EQ(read.state, State::KeptAside) << content.constData();
        EXPECT_FALSE(read.manifest);
        EXPECT_EQ(read.keptAsidePath, path + ".corrupt");
        EXPECT_FALSE(IsPresent(path));
        EXPECT_EQ(ReadFile(path + ".corrupt"), content);
        const QStringList errors = LevelSince(mark, "ERROR");
        ASSERT_EQ(errors.size(), 1) << content.constData();
        // Only the start and the end of the line are fixed. The reason between the parentheses
        // differs from row to row.
        EXPECT_TRUE(errors.first().startsWith("<Test> Manifest file '" + path + "' cannot be read ("));
        EXPECT_TRUE(errors.first().endsWith("it is kept as '" + path + ".corrupt'"));
    }
}

TEST_F(OwnManifestFileTest, AnEarlierKeptCopyIsNeverReplaced)
{
    // The text "second" is not JSON, so the read must move the file. ".corrupt" and ".corrupt.1"
    // are both taken, which leaves ".corrupt.2" as the first free name.
    const QString path = tree.WriteFile("shared.json", "second");
    tree.WriteFile("shared.json.corrupt", "first");
    tree.WriteFile("shared.json.corrupt.1", "first again");
    const auto read = OwnManifestFile::Read<SharedManifest>(path, "<Test>");
    EXPECT_EQ(read.state, State::KeptAside);
    EXPECT_EQ(read.keptAsidePath, path + ".corrupt.2");
    EXPECT_EQ(ReadFile(path + ".corrupt"), "first");
    EXPECT_EQ(ReadFile(path + ".corrupt.1"), "first again");
    EXPECT_EQ(ReadFile(path + ".corrupt.2"), "second");
}

TEST_F(OwnManifestFileTest, AFileThatCannotBeMovedStaysAndIsReported)
{
    const QString folder = tree.MakeDir("locked");
    const QString path = folder + "/shared.json";
    // The file has to be written before the folder becomes read-only. Mode 0644 lets the other
    // user read it, so the read gets as far as the bad content; the rename then fails because it
    // needs write permission on the folder, not on the file.
    WriteFileAt(path, "not json");
    MakeWorldUsable(tree.Path().toLocal8Bit().constData());
    ::chmod(path.toLocal8Bit().constData(), 0644);
    ::chmod(folder.toLocal8Bit().constData(), 0555);
    // Folds three conditions into one number: the state is Unreadable, no kept path is given and
    // there is no manifest.
    const int result = RunUnprivileged([&] {
        const auto read = OwnManifestFile::Read<SharedManifest>(path, "<Test>");
        return read.state == State::Unreadable && read.keptAsidePath.isEmpty() && !read.manifest ? 0 : 1;
    });
    ::chmod(folder.toLocal8Bit().constData(), 0755);
    // The folder is writable again by now; without that a user other than root could not delete
    // the file in it.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(path), "not json");
    EXPECT_FALSE(IsPresent(path + ".corrupt"));
}

} // namespace
