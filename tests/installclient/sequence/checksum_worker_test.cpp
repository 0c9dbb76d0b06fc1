/*
 * Checks how a worker verifies payload files against their SHA-256 and reports the outcome through
 * signals. The fixture builds payload entries and files in a temporary tree, the slot is called
 * directly or through a queued signal, and a signal spy collects the path and verdict. The direct
 * calls run in the test's own thread, so results can be read at once. The last test moves the
 * worker to another thread, where the order of starting, interrupting and emitting matters.
 */
#include "installclient/sequence/checksum_worker.h"

#include "tests/installclient/sequence/collector_test_support.h"
#include "tests/support/read_only_folder.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller;
using InstallClient::ChecksumWorker;
using InstallClient::PayloadData;
using Testing::ReadFile;
using Testing::SeededContent;

class ChecksumWorkerTest : public Testing::MainLogTest {
protected:
    // Only describes a download: no file is written, and the checksum is that of the expected
    // bytes, whatever is on disk. The address is never contacted and matters just as text in error
    // messages.
    PayloadData Downloaded(const QString& relative, const QByteArray& expected) const
    {
        PayloadData entry;
        entry.url = "http://127.0.0.1:1/unused";
        entry.destination = tree.Join(relative);
        entry.checksum = Testing::HexSha256(expected);
        return entry;
    }

    Testing::TempTree tree;
    const QByteArray content = SeededContent(2048, 3);
};

// A downloaded file that fails its check and cannot be deleted: false, an
// error line, nothing thrown out of the slot.
TEST_F(ChecksumWorkerTest, ABadDownloadThatCannotBeDeletedIsReportedFalse)
{
    // The file holds one byte more than the content the checksum is made from, 2049 instead of
    // 2048, so the check must fail. It is written before the folder is locked.
    const QString path = tree.WriteFile("locked/f", content + "x");
    Testing::ReadOnlyFolder locked(tree.Join("locked"));
    // Permissions do not stop every user, root for example, and then the deletion would succeed
    // and the test would prove nothing.
    if (!locked.IsReadOnly()) {
        GTEST_SKIP() << "the folder cannot be made read-only here";
    }
    ChecksumWorker worker;
    QSignalSpy results(&worker, &ChecksumWorker::ChecksumVerified);
    worker.VerifyDownloaded(Downloaded("locked/f", content));
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results.at(0).at(0).toString(), path);
    EXPECT_FALSE(results.at(0).at(1).toBool());
    EXPECT_TRUE(QFileInfo::exists(path));
    const QStringList lines =
        Logged().filter(QString("<ChecksumWorker>: incorrect file '%1' cannot be removed").arg(path));
    EXPECT_EQ(lines.size(), 1);
}

TEST_F(ChecksumWorkerTest, DownloadedFiles)
{
    struct Case {
        const char* name;
        // An empty optional means that no file is written, which separates a missing file from one
        // with wrong content.
        std::optional<QByteArray> written;
        QString checksum;
        bool ok;
        bool kept;
    };
    const QString hash = Testing::HexSha256(content);
    const QString upperHash = hash.toUpper();
    const QList<Case> cases{
        {"matching", content, hash, true, true},
        {"matching in upper case", content, upperHash, true, true},
        {"without checksum", content, "", true, true},
        {"mismatch", content, Testing::HexSha256(content + "x"), false, false},
        {"not a hex checksum", content, "zz", false, false},
        {"missing", std::nullopt, Testing::HexSha256(content), false, false},
    };
    ChecksumWorker worker;
    QSignalSpy results(&worker, &ChecksumWorker::ChecksumVerified);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The spy and the list of interface errors both accumulate, so they are emptied before
        // each case to keep the counts below per case.
        results.clear();
        Core::Log::ClearUserInterfaceErrors();
        PayloadData entry = Downloaded(c.name, content);
        entry.checksum = c.checksum;
        if (c.written) {
            tree.WriteFile(c.name, *c.written);
        }
        worker.VerifyDownloaded(entry);
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results.at(0).at(0).toString(), entry.destination);
        EXPECT_EQ(results.at(0).at(1).toBool(), c.ok);
        EXPECT_EQ(QFileInfo::exists(entry.destination), c.kept);
        // Only a file that was there and failed counts as an integrity error,
        // told with the address it was downloaded from.
        const QStringList told = Core::Log::GetUserInterfaceErrors();
        // The condition groups as (!ok && written) ? 2 : 0. "mismatch" therefore expects two
        // lines, while "missing" fails too but expects none.
        ASSERT_EQ(told.size(), !c.ok && c.written ? 2 : 0) << told.join('\n').toStdString();
        if (!told.isEmpty()) {
            EXPECT_TRUE(told.last().contains(QString("|Address[%1]|Arrived[%2]").arg(entry.url).arg(c.written->size())))
                << told.last().toStdString();
        }
    }
}

// Requests queued behind an interruption are skipped without a result.
TEST_F(ChecksumWorkerTest, AnInterruptedThreadSkipsTheChecksQueuedForIt)
{
    tree.WriteFile("f", content);
    QThread thread;
    // Created without a parent, since an object with a parent cannot be moved to another thread.
    // The connection to finished below frees it.
    auto* worker = new ChecksumWorker;
    worker->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    // The worker's own signals lead to its own slots. Emitted from the test thread, they are
    // queued to the thread the worker lives in.
    QObject::connect(worker, &ChecksumWorker::Check, worker, &ChecksumWorker::VerifyDownloaded);
    QObject::connect(worker, &ChecksumWorker::CheckExisting, worker, &ChecksumWorker::VerifyExisting);
    QSignalSpy downloaded(worker, &ChecksumWorker::ChecksumVerified);
    QSignalSpy existing(worker, &ChecksumWorker::ExistingFileVerificationCompleted);
    thread.start();
    // Has to follow start(), because a request made to a thread that is not running has no effect,
    // and precede the emits, so that both queued checks find it set.
    thread.requestInterruption();
    emit worker->Check(Downloaded("f", content));
    emit worker->CheckExisting(Downloaded("f", content));
    // Queued calls run in the order they were emitted. Once the line of the second slot is logged,
    // the first has been handled too, so its line can be checked without waiting.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Logged().filter("<ChecksumWorker::VerifyExisting>: interruption is requested.").size() == 1; },
        30000));
    EXPECT_EQ(Logged().filter("<ChecksumWorker::VerifyDownloaded>: interruption is requested.").size(), 1);
    thread.quit();
    // After this the worker's thread can emit nothing more, so the zero counts below are final.
    thread.wait();
    EXPECT_EQ(downloaded.size(), 0);
    EXPECT_EQ(existing.size(), 0);
    EXPECT_EQ(ReadFile(tree.Join("f")), content);
}

} // namespace
