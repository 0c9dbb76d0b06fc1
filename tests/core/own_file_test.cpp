// A file the installer wrote itself is believed only while no user other
// than root and the one running could have written or swapped it.
#include "core/utils/own_file.h"

#include "tests/support/temp_tree.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {
namespace own_file_test {
namespace {

using Core::Utils::OwnFileRefusal;

// Returns void because ASSERT_EQ needs that. A failure ends just this helper, and the calling case
// goes on with the failure recorded.
void ChangeMode(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

void GiveAway(const QString& path)
{
    // lchown changes a link itself and not what it points to, so the path given must be the one
    // whose owner matters.
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), 65534, 65534), 0) << path.toStdString();
}

struct Case {
    const char* name;
    // Changes the tree; returns the path to examine.
    std::function<QString(const TempTree&)> prepare;
    // Empty: sound; else the start of the reason, after the tree's path.
    QString refusal;
};

TEST(OwnFile, OnlyAFileNoOtherUserCouldHaveWrittenOrSwappedIsSound)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving files to another user needs root";
    }
    // The note lies one folder below the tree's root, so a case can change the file or its folder
    // separately. The files belong to root, the user running here.
    const auto note = [](const TempTree& tree) { return tree.WriteFile("folder/note.json", "{}"); };
    const Case cases[] = {
        {"own file", note, {}},
        {"group may write it",
         [&](const TempTree& tree) {
             const QString path = note(tree);
             // The group's write bit alone is enough for a refusal: 0664 & 0022 is 0020. The
             // reason shows the mode in octal without the leading zero.
             ChangeMode(path, 0664);
             return path;
         },
         "/folder/note.json' can be written by other users (mode 664)"},
        {"another user's file",
         [&](const TempTree& tree) {
             const QString path = note(tree);
             GiveAway(path);
             return path;
         },
         "/folder/note.json' belongs to the user 65534"},
        {"others may write its folder",
         [&](const TempTree& tree) {
             const QString path = note(tree);
             // The note itself stays sound, but whoever may write to its folder can put another
             // file in its place.
             ChangeMode(tree.Join("folder"), 0777);
             return path;
         },
         "the folder '<tree>/folder' can be written by other users (mode 777)"},
        {"a folder that keeps entries to their owners",
         [&](const TempTree& tree) {
             const QString path = note(tree);
             // With the sticky bit, others can add entries but neither rename nor remove those of
             // root, so the note cannot be swapped.
             ChangeMode(tree.Join("folder"), 01777);
             return path;
         },
         {}},
        {"a folder above belongs to another user",
         [&](const TempTree& tree) {
             const QString path = tree.WriteFile("theirs/folder/note.json", "{}");
             // Just the upper folder changes hands; the note and its own folder stay root's. The
             // check therefore has to climb beyond the direct parent.
             GiveAway(tree.Join("theirs"));
             return path;
         },
         "the folder '<tree>/theirs' belongs to the user 65534"},
        {"a link to another user's file",
         [&](const TempTree& tree) {
             const QString target = note(tree);
             GiveAway(target);
             const QString link = tree.Join("link.json");
             EXPECT_TRUE(QFile::link(target, link));
             // The link is returned, yet the expected reason names the target: the file behind a
             // link is what gets judged.
             return link;
         },
         "/folder/note.json' belongs to the user 65534"},
        {"a folder in its place",
         [&](const TempTree& tree) { return tree.MakeDir("folder.json"); },
         "/folder.json' is no regular file"},
        {"nothing there", [&](const TempTree& tree) { return tree.Join("missing.json"); },
         "/missing.json' cannot be examined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case, because the cases change modes and owners.
        const TempTree tree;
        const QString path = c.prepare(tree);
        const QString refusal = OwnFileRefusal(path);
        // Sound cases are compared exactly, as any text contains an empty one and the check below
        // would pass whatever came back.
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(refusal, QString());
            continue;
        }
        QString expected = c.refusal;
        // Reasons name resolved paths, so the placeholder takes the tree's canonical path.
        expected.replace("<tree>", QFileInfo(tree.Path()).canonicalFilePath());
        EXPECT_TRUE(refusal.contains(expected)) << refusal.toStdString() << "\nexpected: " << expected.toStdString();
    }
}

} // namespace
} // namespace own_file_test
} // namespace ZolvaInstaller::Testing
