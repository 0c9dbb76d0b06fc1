/*
 * Feeds hostile and damaged archives to the libarchive handler and requires that extraction fails
 * with a known reason and leaves no trace on the disk. A table pairs a fixture's name with the
 * start of its error text. One plain test compares that table with the fixture folder, and a
 * parameterized test extracts each row's fixture twice into one sandbox, first synchronously, then
 * asynchronously. The snapshot taken before the first run is the yardstick for both, so the second
 * run also relies on the first having cleaned up.
 */
#include "core/archive/archive_factory.h"
#include "core/archive/i_archive.h"
#include "tests/core/archive_test_support.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

using namespace ZolvaInstaller;
using Core::ReturnCode;
using Core::Archive::ArchiveFactory;
using Core::Archive::IArchive;

namespace {

const QString fixtureDir = QStringLiteral(ZOLVA_TEST_DATA_DIR "/archive/");
// The name stored in entry_with_absolute_name.tar.gz. It lies at the root of the file system,
// outside the tree the snapshots cover, so the test has to look for it separately.
const QString absoluteVictim = "/zolva-hostile-absolute-entry";

// Every file of the fixture folder with the start of the reason its
// extraction must fail with. The fixtures assume extraction into S/a/b/dest
// next to the folder S/victim (holding "secret") and the file S/a/x.
struct HostileCase {
    const char* fixture;
    // Compared as a prefix: the symlink cases, for example, stop right before the link would be
    // named.
    const char* reason;
};

// The label at the start of a reason also pins the step that refused: the text file fails on
// opening, the damaged second header on moving to the next entry, the others while an entry is
// being extracted.
const HostileCase hostileCases[] = {
    {"entry_with_dotdot.tar.gz", "extract::archive_read_extract failed with: -25; Entry '../x' does not name a path "
                                 "inside the destination directory"},
    {"entry_with_absolute_name.tar.gz", "extract::archive_read_extract failed with: -25; Entry "
                                        "'/zolva-hostile-absolute-entry' does not name a path inside the destination "
                                        "directory"},
    {"entry_climbing_out_midway.tar.gz", "extract::archive_read_extract failed with: -25; Entry 'a/../../x' does not "
                                         "name a path inside the destination directory"},
    {"file_through_symlink_to_outside.tar.gz", "extract::archive_read_extract failed with: -20; Cannot extract "
                                               "through symlink "},
    {"hardlink_to_outside.tar.gz", "extract::archive_read_extract failed with: -25; Hard link 'h' points outside the "
                                   "destination directory: '../../x'"},
    {"hardlink_to_absolute_path.tar.gz", "extract::archive_read_extract failed with: -25; Hard link 'h' points "
                                         "outside the destination directory: '/etc/hostname'"},
    {"hardlink_through_symlink.tar.gz", "extract::archive_read_extract failed with: -20; Cannot extract through "
                                        "symlink "},
    {"fifo_entry.tar.gz", "extract::archive_read_extract failed with: -25; Entry 'fifo' is a device, FIFO or socket; "
                          "such entries are not extracted"},
    {"char_device_entry.tar.gz", "extract::archive_read_extract failed with: -25; Entry 'null' is a device, FIFO or "
                                 "socket; such entries are not extracted"},
    {"block_device_entry.tar.gz", "extract::archive_read_extract failed with: -25; Entry 'disk' is a device, FIFO or "
                                  "socket; such entries are not extracted"},
    {"truncated_member_data.tar.gz", "extract::archive_read_extract failed with: -30; Truncated tar archive"},
    {"damaged_second_header.tar.gz", "extract::archive_read_next_header failed with: -10; Damaged tar archive"},
    {"not_an_archive.txt", "extract::archive_read_open_filename failed with: -30; Unrecognized archive format"},
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of HostileCase. Without it a failing parameter would be printed as the raw bytes of the struct.
void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.fixture;
}

class HostileArchive : public ::testing::TestWithParam<HostileCase> {};

}  // namespace

TEST(HostileArchives, EveryFixtureHasACase)
{
    // A fixture with an extension outside these patterns goes unnoticed here, so a new kind of
    // file needs its pattern added.
    const QStringList files = QDir(fixtureDir).entryList({"*.gz", "*.txt", "*.tar", "*.zip"}, QDir::Files);
    QStringList covered;
    for (const HostileCase& c : hostileCases) {
        covered.append(c.fixture);
    }
    // QDir sorts by name ignoring case and this sort respects case; the two orders agree while
    // fixture names are lower case.
    covered.sort();
    EXPECT_EQ(files, covered);
}

TEST_P(HostileArchive, IsRefusedWithItsReasonAndLeavesNothingBehind)
{
    const HostileCase& hostile = GetParam();
    // A leftover file would make the check after the extraction blame the wrong run, so the test
    // stops here.
    ASSERT_FALSE(QFileInfo::exists(absoluteVictim)) << "left over from an earlier run";
    Testing::TempTree sandbox;
    sandbox.WriteFile("victim/secret", "outside the destination\n");
    // Seen from a/b/dest, the hard link target '../../x' is this very file, so a link that got
    // through would have something real to share. The entries '../x' and 'a/../../x' would both
    // show up as a new a/b/x instead.
    sandbox.WriteFile("a/x", "outside the destination\n");
    sandbox.MakeDir("a/b");
    const Testing::TreeSnapshot before = Testing::SnapshotTree(sandbox.Path());
    const QString archivePath = fixtureDir + hostile.fixture;
    const QString destination = sandbox.Join("a/b/dest");

    for (const bool async : {false, true}) {
        SCOPED_TRACE(async ? "asynchronous" : "synchronous");
        const std::unique_ptr<IArchive> handler = ArchiveFactory::CreateArchiveHandler("libarchive");
        // Attached before the extraction starts, so that a quick completion is not missed.
        Testing::ArchiveSignals received(handler.get());
        if (async) {
            handler->ExtractAsync(archivePath, destination);
            // The status and message read below are final only once the worker has reported.
            ASSERT_TRUE(received.WaitForCompletion());
            EXPECT_EQ(received.completions.first().first, ReturnCode::Error);
            EXPECT_EQ(received.completions.first().second, handler->GetErrorMessage());
        } else {
            handler->Extract(archivePath, destination);
        }
        EXPECT_EQ(handler->GetStatus(), ReturnCode::Error);
        const QString reason = handler->GetErrorMessage();
        EXPECT_TRUE(reason.startsWith(hostile.reason)) << reason.toStdString();
        EXPECT_TRUE(handler->GetFilesList().isEmpty());

        // Nothing changed outside, and what the extraction made inside is
        // gone again (the destination with it).
        EXPECT_EQ(Testing::SnapshotTree(sandbox.Path()), before);
        EXPECT_FALSE(QFileInfo::exists(absoluteVictim));
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HostileArchive, ::testing::ValuesIn(hostileCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so fifo_entry.tar.gz becomes fifo_entry_tar_gz.
                             QString name = QString::fromLatin1(info.param.fixture);
                             name.replace('.', '_');
                             return name.toStdString();
                         });
