#include "core/io/cache_folder_record.h"

#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace cache_folder_record_test {

using namespace ZolvaInstaller;
using Core::IO::CacheFolderRecord;

// A folder that existed before (the user's downloads, an offline package's
// folder) is never taken for one a run made: nothing is recorded in it and
// nothing of it is removed.
TEST(CacheFolderRecord, AFolderThatExistedIsNeverRecordedNorRemoved)
{
    Testing::TempTree temp;
    temp.WriteFile("users/zolva.core,v=1.0/manifest.json", "{}");
    const QString folder = temp.Join("users/zolva.core,v=1.0");
    EXPECT_FALSE(CacheFolderRecord::Make(folder, {"manifest.json"}));
    EXPECT_FALSE(CacheFolderRecord::IsRecorded(folder));
    EXPECT_FALSE(CacheFolderRecord::Remove(folder));
    EXPECT_EQ(Testing::SnapshotTree(folder).keys(), QStringList{"manifest.json"});

    const QString linked = temp.Join("linked");
    ASSERT_TRUE(QFile::link(folder, linked));
    EXPECT_FALSE(CacheFolderRecord::Make(linked, {"manifest.json"})) << "a link is no folder a run made";
}

// What a run put into a folder it made goes, through no link; what it did
// not put there stays, with the folder and its record.
TEST(CacheFolderRecord, OnlyTheRecordedEntriesGoAndTheFolderOnceEmpty)
{
    Testing::TempTree temp;
    const QString folder = temp.Join("cache/zolva.core,v=1.0");
    ASSERT_TRUE(CacheFolderRecord::Make(folder, {"manifest.json", "sub/payload.zip", "../escape", "/etc/passwd"}));
    ASSERT_TRUE(CacheFolderRecord::Make(folder, {"late.zip"})) << "a second run adds to the record";
    temp.WriteFile("cache/zolva.core,v=1.0/manifest.json", "{}");
    temp.WriteFile("cache/zolva.core,v=1.0/late.zip", "zip");
    temp.WriteFile("cache/zolva.core,v=1.0/late.zip.0a1b.part", "cut short");
    temp.WriteFile("cache/escape", "the user's");
    temp.WriteFile("outside/payload.zip", "the user's");
    // The folder of a recorded entry became a link to a folder of the user's.
    ASSERT_TRUE(QFile::link(temp.Join("outside"), QDir(folder).filePath("sub")));
    temp.WriteFile("cache/zolva.core,v=1.0/notes.txt", "the user's");

    EXPECT_FALSE(CacheFolderRecord::Remove(folder));
    EXPECT_EQ(Testing::SnapshotTree(folder).keys(),
              (QStringList{CacheFolderRecord::recordFileName, "notes.txt", "sub"}));
    EXPECT_EQ(Testing::ReadFile(temp.Join("outside/payload.zip")), "the user's");
    EXPECT_EQ(Testing::ReadFile(temp.Join("cache/escape")), "the user's");

    ASSERT_TRUE(QFile::remove(QDir(folder).filePath("notes.txt")));
    ASSERT_TRUE(QFile::remove(QDir(folder).filePath("sub")));
    EXPECT_TRUE(CacheFolderRecord::Remove(folder));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo(temp.Join("cache")).isDir()) << "its parent was not recorded";
}

// A kill while a folder was being made leaves it under its making name,
// never under its own without a record; the next Make clears that away.
TEST(CacheFolderRecord, WhatAKillLeftOfAFolderBeingMadeGoesWithTheNextMake)
{
    Testing::TempTree temp;
    const QString folder = temp.Join("cache/zolva.core,v=1.0");
    temp.WriteFile("cache/zolva.core,v=1.0.making/" + CacheFolderRecord::recordFileName + ".1a2b3c4d.tmp", "cut");
    ASSERT_TRUE(CacheFolderRecord::Make(folder, {"manifest.json"}));
    EXPECT_TRUE(CacheFolderRecord::IsRecorded(folder));
    EXPECT_FALSE(QFileInfo::exists(folder + ".making"));
    EXPECT_EQ(Testing::SnapshotTree(temp.Join("cache")).keys(),
              (QStringList{"zolva.core,v=1.0", "zolva.core,v=1.0/" + CacheFolderRecord::recordFileName}));

    // A folder of that name holding anything else is not ours to clear.
    const QString other = temp.Join("cache/zolva.docs,v=1.0");
    temp.WriteFile("cache/zolva.docs,v=1.0.making/notes.txt", "the user's");
    EXPECT_FALSE(CacheFolderRecord::Make(other, {"manifest.json"}));
    EXPECT_EQ(Testing::ReadFile(other + ".making/notes.txt"), "the user's");
}

} // namespace cache_folder_record_test
