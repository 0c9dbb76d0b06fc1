/*
 * Checks the reading side of the archive code: the iterators over files and memory, and the
 * handler's listing, sizing and asynchronous reading. The tests build small archives in a
 * temporary tree or take damaged ones from the fixture folder, then compare names, sizes, status
 * codes and reasons. Failures arrive in two ways: the iterators and size queries throw
 * CoreException, while ReadContent and ReadContentAsync leave a status and a message in the
 * handler. The asynchronous tests attach their signal recorder before starting a read and wait for
 * its completion before they look at the results.
 */
#include "core/archive/archive_factory.h"
#include "core/archive/archive_iterator_p.h"
#include "core/archive/archive_reading_p.h"
#include "core/archive/i_archive.h"
#include "core/core_exception.h"
#include "tests/support/archive_builder.h"
#include "tests/core/archive_test_support.h"
#include "tests/support/temp_tree.h"

#include <QStringList>

#include <archive_entry.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <utility>

namespace archive_reader_test {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Core::Archive;
using Core::CoreException;
using Core::ReturnCode;
using Testing::ArchiveMember;
using Kind = Testing::ArchiveMember::Kind;

namespace {

const QString hostileDir = QStringLiteral(ZOLVA_TEST_DATA_DIR "/archive/");

// Turns a thrown CoreException into its reason text. The marker returned otherwise is not empty,
// so a missing exception cannot be taken for one with an empty reason. Exceptions of other types
// pass through and fail the test.
QString ReasonOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CoreException& e) {
        return e.GetReason();
    }
    return "<no exception>";
}

std::unique_ptr<IArchive> NewHandler()
{
    return ArchiveFactory::CreateArchiveHandler("libarchive");
}

// file10 (10 bytes), dir/, dir/file20 (20 bytes), link -> file10
QString WriteSample(const Testing::TempTree& tree)
{
    const QString path = tree.Join("sample.tar.gz");
    // Other tests rely on the order of these members for the listed names and on their number for
    // the size of the list.
    Testing::WriteArchive(path, "pax", "gzip",
                          {{"file10", Kind::File, QByteArray(10, 'a'), {}},
                           {"dir/", Kind::Directory, {}, {}},
                           {"dir/file20", Kind::File, QByteArray(20, 'b'), {}},
                           {"link", Kind::Symlink, {}, "file10"}});
    return path;
}

}  // namespace

TEST(ArchiveReading, VerifyReturnThrowsOnlyForAnotherResult)
{
    struct Case {
        int result;
        const char* detail;
        QString expected;  // empty: no exception
    };
    // Any result other than the expected 0 throws, the positive 1 as well as the negative ones. A
    // null detail must be accepted and gives the same text as an empty one, with the separator ';
    // ' still at the end.
    const Case cases[] = {
        {0, "ignored", ""},
        {-30, "broken header", "extract::step failed with: -30; broken header"},
        {-20, nullptr, "extract::step failed with: -20; "},
        {1, "", "extract::step failed with: 1; "},
    };
    for (const Case& c : cases) {
        const QString reason = ReasonOf([&] { verifyReturn(c.result, 0, "extract::step", c.detail); });
        EXPECT_EQ(reason, c.expected.isEmpty() ? "<no exception>" : c.expected) << c.result;
    }
}

TEST(ArchiveReading, IteratorGivesNamesTypesSizesAndLinkTargets)
{
    Testing::TempTree tree;
    const QString path = tree.Join("names.tar");
    // The names mix Latin and Cyrillic letters and one has a space, so a conversion through a
    // narrower character set on the way in or out would show. The link target takes the same path
    // as the names.
    Testing::WriteArchive(path, "pax", "",
                          {{"dïr/", Kind::Directory, {}, {}},
                           {"dïr/файл.txt", Kind::File, "12345", {}},
                           {"to file", Kind::Symlink, {}, "dïr/файл.txt"}});
    FileArchiveIterator entries(path);
    ASSERT_TRUE(entries.Next());
    EXPECT_EQ(entries.GetPathName(), "dïr/");
    EXPECT_EQ(entries.GetFileType(), unsigned(AE_IFDIR));
    ASSERT_TRUE(entries.Next());
    EXPECT_EQ(entries.GetPathName(), "dïr/файл.txt");
    EXPECT_EQ(entries.GetFileType(), unsigned(AE_IFREG));
    EXPECT_EQ(entries.GetSize(), 5);
    // Reads the data of the entry the iterator stands on, so it has to come before the next call
    // of Next, which moves past that data.
    EXPECT_EQ(decodeEntry(entries.GetArchivePtr()), "12345");
    EXPECT_TRUE(entries.GetSymlink().isEmpty());
    ASSERT_TRUE(entries.Next());
    EXPECT_EQ(entries.GetFileType(), unsigned(AE_IFLNK));
    EXPECT_EQ(entries.GetSymlink(), "dïr/файл.txt");
    EXPECT_FALSE(entries.Next());
    // After the end there is no entry to ask for a name, size or type, so callers must stop as
    // soon as Next returns false.
    EXPECT_EQ(entries.GetEntry(), nullptr);
    EXPECT_FALSE(entries.Next()) << "the end stays the end";
}

TEST(ArchiveReading, MissingOrUnreadableFilesFailWithTheOpeningLabel)
{
    Testing::TempTree tree;
    // The constructor opens the file, so the exception comes without a single call of Next.
    const QString missing = ReasonOf([&] { FileArchiveIterator entries(tree.Join("nothing-here.tgz")); });
    EXPECT_TRUE(missing.startsWith("extract::archive_read_open_filename failed with: -30; ")) << missing.toStdString();
    EXPECT_TRUE(missing.contains("nothing-here.tgz")) << missing.toStdString();

    // libarchive may refuse a plain text file on opening or at its first
    // header; either way the reason says which.
    const QString text = ReasonOf([&] {
        FileArchiveIterator entries(hostileDir + "not_an_archive.txt");
        entries.Next();
    });
    EXPECT_TRUE(text.startsWith("extract::archive_read_open_filename failed with: -30; ") ||
                text.startsWith("extract::archive_read_next_header failed with: "))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Unrecognized archive format")) << text.toStdString();
}

TEST(ArchiveReading, DamagedHeaderEndsTheWalkWithItsReason)
{
    FileArchiveIterator entries(hostileDir + "damaged_second_header.tar.gz");
    // The first header is intact, so the walk starts normally and the failure belongs to the
    // second step alone.
    ASSERT_TRUE(entries.Next());
    EXPECT_EQ(entries.GetPathName(), "inside.txt");
    const QString reason = ReasonOf([&] { entries.Next(); });
    EXPECT_EQ(reason, "extract::archive_read_next_header failed with: -10; Damaged tar archive");
    EXPECT_EQ(entries.GetEntry(), nullptr) << "no stale entry after a failed header";
}

TEST(ArchiveReading, MemoryIteratorReadsOneCompressedStream)
{
    QByteArray original;
    for (int i = 0; i < 100000; ++i) {
        // Steps of 7919 modulo 100003 jump about: i = 12 gives 95028 and i = 13 wraps round to
        // 2944. The digits still compress, but have no short repetition that would shrink the
        // stream to a few bytes, so half of it is a real amount of data.
        original.append(QByteArray::number(i * 7919 % 100003));
    }
    const QByteArray compressed = Testing::Gzip(original);
    ASSERT_LT(compressed.size(), original.size());
    MemoryArchiveIterator stream(compressed);
    // A compressed stream without an archive inside appears as exactly one entry, which is why the
    // second call of Next below returns false.
    ASSERT_TRUE(stream.Next());
    EXPECT_EQ(QByteArray::fromStdString(decodeEntry(stream.GetArchivePtr())), original);
    EXPECT_FALSE(stream.Next());

    const QString broken = ReasonOf([&] {
        // Held in a variable declared before the iterator, so the bytes outlive the iterator that
        // reads them.
        const QByteArray cut = compressed.left(compressed.size() / 2);
        MemoryArchiveIterator half(cut);
        half.Next();
        // The first half still begins like a valid stream, so Next passes and the cut is noticed
        // only when the data runs out. The label expected below, archive_read_data, pins the
        // failure to this call.
        decodeEntry(half.GetArchivePtr());
    });
    EXPECT_TRUE(broken.startsWith("extract_to_memory::archive_read_data failed with: ")) << broken.toStdString();
}

TEST(ArchiveReading, ReadContentListsNamesAsStoredInArchiveOrder)
{
    Testing::TempTree tree;
    const std::unique_ptr<IArchive> handler = NewHandler();
    handler->ReadContent(WriteSample(tree));
    EXPECT_EQ(handler->GetStatus(), ReturnCode::Success);
    // Folders keep their trailing slash and the link appears under its own name, not its target's.
    EXPECT_EQ(handler->GetFilesList(), QList<QString>({"file10", "dir/", "dir/file20", "link"}));
    EXPECT_TRUE(handler->GetErrorMessage().isEmpty());
}

TEST(ArchiveReading, ReadContentOfBrokenArchivesGivesErrorAndReason)
{
    struct Case {
        const char* fixture;
        const char* reasonStart;
    };
    // The archive with truncated data fails here under the label of the next header, while
    // extraction reports it under archive_read_extract: a listing does not ask for the data and
    // meets the cut only when it moves on past the member.
    const Case cases[] = {
        {"damaged_second_header.tar.gz", "extract::archive_read_next_header failed with: -10; Damaged tar archive"},
        {"truncated_member_data.tar.gz", "extract::archive_read_next_header failed with: -30; "},
        {"missing.tar.gz", "extract::archive_read_open_filename failed with: -30; "},
    };
    // One handler serves all the cases, so each call also has to replace the status and reason of
    // the one before.
    const std::unique_ptr<IArchive> handler = NewHandler();
    for (const Case& c : cases) {
        handler->ReadContent(hostileDir + c.fixture);
        EXPECT_EQ(handler->GetStatus(), ReturnCode::Error) << c.fixture;
        EXPECT_TRUE(handler->GetErrorMessage().startsWith(c.reasonStart))
            << c.fixture << ": " << handler->GetErrorMessage().toStdString();
        // The archive with the damaged second header yields inside.txt first, so an empty list
        // shows that names gathered before a failure are dropped and not offered as a partial
        // result.
        EXPECT_TRUE(handler->GetFilesList().isEmpty()) << c.fixture;
    }
}

TEST(ArchiveReading, ReadContentAsyncReportsOnceThroughTheInterface)
{
    Testing::TempTree tree;
    const QString path = WriteSample(tree);
    std::unique_ptr<IArchive> handler = NewHandler();
    Testing::ArchiveSignals received(handler.get());
    handler->ReadContentAsync(path);
    ASSERT_TRUE(received.WaitForCompletion());
    EXPECT_EQ(received.completions.first().first, ReturnCode::Success);
    EXPECT_EQ(handler->GetFilesList().size(), 4);

    handler->ReadContentAsync(hostileDir + "damaged_second_header.tar.gz");
    // The recorder keeps earlier completions, so 2 is the total to wait for, the first read
    // included.
    ASSERT_TRUE(received.WaitForCompletion(2));
    handler.reset();  // waits for the worker, so nothing more can be queued
    // Hands over whatever is still queued, so a second report for the same read would raise the
    // count checked next. Without this step it would go unseen.
    Testing::ArchiveSignals::DeliverPending();
    ASSERT_EQ(received.completions.size(), 2);
    EXPECT_EQ(received.completions.last().first, ReturnCode::Error);
    EXPECT_TRUE(received.completions.last().second.contains("Damaged tar archive"));
}

TEST(ArchiveReading, ReadContentAsyncInterruptedBeforeTheFirstEntryIsCancelled)
{
    Testing::TempTree tree;
    const QString fifo = tree.Join("archive.fifo");
    // Opening a FIFO for reading blocks until somebody opens it for writing, so the worker cannot
    // get through the archive before the interrupt is set. An ordinary file would make this a
    // race.
    Testing::MakeFifo(fifo);
    const QString sample = WriteSample(tree);
    const std::unique_ptr<IArchive> handler = NewHandler();
    Testing::ArchiveSignals received(handler.get());

    handler->ReadContentAsync(fifo);  // the worker waits for the archive's first bytes
    handler->Interrupt();
    // Started only after the interrupt. The bytes form a valid archive, so the cancellation cannot
    // be put down to broken input.
    std::thread feeder = Testing::FeedFifo(fifo, Testing::ReadFile(sample));
    const bool completed = received.WaitForCompletion();
    // Joined before the assertion, because a failing ASSERT returns from the test at once and
    // destroying a thread that can still be joined terminates the whole program.
    feeder.join();
    ASSERT_TRUE(completed);
    EXPECT_EQ(received.completions.first().first, ReturnCode::Cancel);
    EXPECT_EQ(handler->GetStatus(), ReturnCode::Cancel);
    EXPECT_TRUE(handler->GetFilesList().isEmpty());
}

TEST(ArchiveReading, UncompressedSizeSumsEntriesAndThrowsForBrokenArchives)
{
    Testing::TempTree tree;
    const QString path = tree.Join("sizes.tar.xz");
    Testing::WriteArchive(path, "ustar", "xz",
                          {{"ten", Kind::File, QByteArray(10, 'x'), {}},
                           {"folder/", Kind::Directory, {}, {}},
                           {"folder/twenty", Kind::File, QByteArray(20, 'y'), {}}});
    const std::unique_ptr<IArchive> handler = NewHandler();
    // Fills the handler's list first, so that the check after the sizing has three names to find
    // unchanged.
    handler->ReadContent(path);
    // 10 for the first file, nothing for the folder and 20 for the second file make 30.
    EXPECT_EQ(handler->GetUncompressedSize(path), 30);
    EXPECT_EQ(handler->GetFilesList().size(), 3) << "sizing leaves the handler's results alone";

    // Sizing throws where a listing would set a status, so a caller cannot take the sum of the
    // readable part for the size of the whole archive.
    EXPECT_THROW(handler->GetUncompressedSize(hostileDir + "damaged_second_header.tar.gz"), CoreException);
    EXPECT_THROW(handler->GetUncompressedSize(hostileDir + "truncated_member_data.tar.gz"), CoreException);
    EXPECT_THROW(handler->GetUncompressedSize(tree.Join("missing.zip")), CoreException);
}

// What a space check counts before anything is unpacked: the regular files
// with their sizes, never a folder or a link (a hard link's data is its
// target's), and an archive that cannot be read to its end is an error.
TEST(ArchiveReading, FileSizesListTheRegularFilesFromTheHeadersAlone)
{
    Testing::TempTree tree;
    const std::unique_ptr<IArchive> handler = NewHandler();
    // The same members go through a zip and a compressed tar, because the two formats store sizes
    // and links differently and must still give the same list.
    for (const auto& [format, filter] : {std::pair{"zip", ""}, std::pair{"ustar", "gzip"}}) {
        SCOPED_TRACE(format);
        const QString path = tree.Join(QString("sizes.") + format);
        QList<Testing::ArchiveMember> members = {{"ten", Kind::File, QByteArray(10, 'x'), {}},
                                                 {"folder/", Kind::Directory, {}, {}},
                                                 {"folder/empty", Kind::File, {}, {}},
                                                 {"folder/link", Kind::Symlink, {}, "../ten"}};
        if (QString(format) != "zip") {
            members.append({"folder/again", Kind::Hardlink, {}, "ten"}); // zip has no hard links
        }
        // Added after the links, so a walk that ended at a link instead of passing over it would
        // lose this file.
        members.append({"folder/twenty", Kind::File, QByteArray(20, 'y'), {}});
        Testing::WriteArchive(path, format, filter, members);
        QStringList listed;
        for (const ArchiveFileSize& file : handler->GetFileSizes(path)) {
            listed << QString("%1=%2").arg(file.name).arg(file.size);
        }
        // The empty file is listed with size 0: what counts is being a regular file, not having
        // data.
        EXPECT_EQ(listed, (QStringList{"ten=10", "folder/empty=0", "folder/twenty=20"}));
    }
    EXPECT_THROW(handler->GetFileSizes(hostileDir + "damaged_second_header.tar.gz"), CoreException);
    EXPECT_THROW(handler->GetFileSizes(hostileDir + "truncated_member_data.tar.gz"), CoreException);
    EXPECT_THROW(handler->GetFileSizes(tree.Join("missing.zip")), CoreException);
}

// A stop that answers true ends the reading of the file sizes where it
// stands and is not asked again: in a zip at the next entry, in a tgz also
// within an entry whose data is inflated to be passed over (8 MiB here, the
// stop asked once a block), so a large member is not read to its end first.
TEST(ArchiveReading, FileSizesEndAtTheStepWhereTheStopAnswers)
{
    Testing::TempTree tree;
    const std::unique_ptr<IArchive> handler = NewHandler();
    // 8 << 20 is 8388608 bytes. Since they are all alike, the compressed archive stays small while
    // passing over the member still takes many blocks.
    const QList<ArchiveMember> members = {{"large", Kind::File, QByteArray(8 << 20, 'z'), {}},
                                          {"small", Kind::File, QByteArray(3, 's'), {}}};
    const struct {
        const char* format;
        const char* filter;
        int stopAt; // the call of the stop that answers true
    } cases[] = {{"zip", "", 2}, {"ustar", "gzip", 3}, {"ustar", "gzip", 6}};
    // With two members, a stop asked just once a member would never get to call 6; that case
    // passes only if the question is also put while the large member's data is being skipped.
    for (const auto& [format, filter, stopAt] : cases) {
        SCOPED_TRACE(QString("%1 %2, stop at call %3").arg(format, filter).arg(stopAt).toStdString());
        const QString path = tree.Join(QString("stopped.%1.%2").arg(format, filter));
        Testing::WriteArchive(path, format, filter, members);
        int asked = 0;
        // Answers false until call number stopAt and true from then on. The counter goes up with
        // every call, so one more question after the first true would leave asked at stopAt + 1
        // and fail the comparison below.
        const QString reason = ReasonOf([&] { handler->GetFileSizes(path, [&] { return ++asked >= stopAt; }); });
        EXPECT_TRUE(reason.contains("called off")) << reason.toStdString();
        EXPECT_EQ(asked, stopAt);
    }
}

TEST(ArchiveReading, UncompressedSizeRefusesClaimsThatDoNotAddUp)
{
    // Headers may claim any size: two of the largest overflow the sum, and a
    // negative one would make it shrink; either would pass a space check.
    struct Case {
        const char* name;
        QByteArray mtree;
        // The end of the expected reason; null marks a listing whose size must be accepted.
        const char* offender;
    };
    // An mtree file is a plain text listing, so it can claim any size without holding a byte of
    // data. The first entry alone brings the sum to 9223372036854775807, the largest qint64; the
    // second would overflow it and is therefore the one the reason has to name.
    const Case cases[] = {
        {"overflowing",
         "#mtree\nzolva-none-1 type=file size=9223372036854775807\n"
         "zolva-none-2 type=file size=9223372036854775807\n",
         "entry 'zolva-none-2' claims 9223372036854775807 bytes"},
        {"largest single", "#mtree\nzolva-none-1 type=file size=9223372036854775807\n", nullptr},
    };
    Testing::TempTree tree;
    const std::unique_ptr<IArchive> handler = NewHandler();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tree.WriteFile(QString(c.name) + ".mtree", c.mtree);
        if (!c.offender) {
            // A sum equal to the limit is still valid: the refusal is for overflow, not for an
            // implausibly large size.
            EXPECT_EQ(handler->GetUncompressedSize(path), std::numeric_limits<qint64>::max());
            continue;
        }
        try {
            handler->GetUncompressedSize(path);
            // Reached only if the call returned a sum. The failure is recorded without ending the
            // test.
            ADD_FAILURE() << "no exception";
        } catch (const CoreException& e) {
            // Only the end is compared, which holds the entry's name and its claimed size, so the
            // wording in front of it may change.
            EXPECT_TRUE(e.GetReason().endsWith(c.offender)) << e.GetReason().toStdString();
        }
    }
}

}  // namespace archive_reader_test
