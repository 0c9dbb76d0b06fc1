#include "downloadmanager/open_partial_file.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using ZolvaInstaller::Core::DownloadManager::OpenPartialFile;
using ZolvaInstaller::Testing::ReadFile;
using ZolvaInstaller::Testing::TempTree;

// Whatever holds the part file's name when a download starts gives way to a
// new, empty part file of the download's size; a link there is removed, not
// followed, so its target keeps its content. Only a folder at the name stops
// the download, with the reason.
TEST(OpenPartialFileTest, WhateverHoldsThePartNameGivesWayToANewPartFile)
{
    enum class Before { Nothing, StaleFile, LinkToAFile, DanglingLink, Folder };
    const struct {
        const char* name;
        Before before;
        bool made;
    } cases[] = {
        {"nothing", Before::Nothing, true},
        {"an earlier part file", Before::StaleFile, true},
        {"a link to a file", Before::LinkToAFile, true},
        {"a link to nothing", Before::DanglingLink, true},
        {"a folder", Before::Folder, false},
    };
    for (const auto& c : cases) {
        TempTree tree;
        const QString target = tree.Join("out/f.bin");
        const QString part = target + ".part";
        const QString outside = tree.WriteFile("outside/kept.conf", "outside content");
        QDir().mkpath(tree.Join("out"));
        switch (c.before) {
        case Before::Nothing:
            break;
        case Before::StaleFile:
            tree.WriteFile("out/f.bin.part", QByteArray(10000, 's'));
            break;
        case Before::LinkToAFile:
            ASSERT_TRUE(QFile::link(outside, part)) << c.name;
            break;
        case Before::DanglingLink:
            ASSERT_TRUE(QFile::link(tree.Join("outside/missing"), part)) << c.name;
            break;
        case Before::Folder:
            tree.MakeDir("out/f.bin.part");
            break;
        }

        QString error;
        const std::shared_ptr<OpenPartialFile> made = OpenPartialFile::Create(target, 100, error);
        EXPECT_EQ(ReadFile(outside), "outside content") << c.name;
        EXPECT_FALSE(QFileInfo::exists(tree.Join("outside/missing"))) << c.name;
        if (!c.made) {
            EXPECT_FALSE(made) << c.name;
            EXPECT_TRUE(error.contains("cannot be replaced")) << c.name << ": " << error.toStdString();
            EXPECT_TRUE(QFileInfo(part).isDir()) << c.name;
            continue;
        }
        ASSERT_TRUE(made) << c.name << ": " << error.toStdString();
        struct stat status;
        ASSERT_EQ(::lstat(QFile::encodeName(part).constData(), &status), 0) << c.name;
        EXPECT_TRUE(S_ISREG(status.st_mode)) << c.name;
        EXPECT_EQ(status.st_size, 100) << c.name;
        EXPECT_TRUE(made->IsInPlace()) << c.name;
        EXPECT_EQ(ReadFile(part), QByteArray(100, '\0')) << c.name;
        EXPECT_EQ(::write(made->Descriptor(), "new", 3), 3) << c.name;
        EXPECT_TRUE(ReadFile(part).startsWith("new")) << c.name;
    }
}

} // namespace
