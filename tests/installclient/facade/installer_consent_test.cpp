// The consent status of the software-improvement programme and its file
// "~/zolva/yopa" in a temporary home.
#include "tests/installclient/facade/texts_fixture.h"
#include "tests/support/privileges.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using InstallClient::IInstaller;
using InstallClient::YopaConsentStatus;

namespace {

using ConsentTest = Testing::FacadeWithProductTest;

// A missing file counts as an answer: the load turns the status to No and leaves it to be saved,
// so the save makes both the folder and the file. The exact comparison with "0" is what catches an
// added line end.
TEST_F(ConsentTest, NoFileIsANoAndTheEndOfTheRunWritesZeroWithoutLineEnd)
{
    const auto installer = MakeInstaller();
    // The folder has to be missing at the start, or the later read would not show that the save
    // creates it.
    ASSERT_FALSE(QFileInfo::exists(package.Home() + "/zolva"));
    installer->LoadYopaConsentStatusFile();
    EXPECT_EQ(installer->GetYopaConsentStatus(), YopaConsentStatus::No);
    EXPECT_TRUE(Logged().contains(QString("Loading Yopa consent status failed: file '%1' is not found. Set Yopa "
                                          "consent status to 'No'.")
                                      .arg(ConsentFile())));
    installer->SaveYopaConsentStatusFile();
    EXPECT_EQ(Testing::ReadFile(ConsentFile()), "0");
    EXPECT_TRUE(Logged().contains(QString("Saving Yopa consent status 'No' to file '%1'").arg(ConsentFile())));

    // A second save without a new answer writes nothing.
    Testing::WriteFileAt(ConsentFile(), "edited");
    // The first save used up the pending answer. If this one wrote again, "edited" would turn back
    // into "0".
    installer->SaveYopaConsentStatusFile();
    EXPECT_EQ(Testing::ReadFile(ConsentFile()), "edited");
}

// The first byte decides. "1\n" begins with 1 and gives Yes, while " 1" begins with a blank and
// gives Unknown although a 1 follows.
TEST_F(ConsentTest, OnlyALeadingOneOrZeroIsAnAnswer)
{
    struct Case {
        const char* name;
        QByteArray content;
        YopaConsentStatus expected;
    };
    // The binary row passes its length of 3 because a plain C string would end at the zero byte
    // and lose the last one.
    const Case cases[] = {
        {"one with a line end", "1\n", YopaConsentStatus::Yes},
        {"zero", "0", YopaConsentStatus::No},
        {"a word", "yes", YopaConsentStatus::Unknown},
        {"a blank first", " 1", YopaConsentStatus::Unknown},
        {"binary bytes", QByteArray("\xff\x00\x01", 3), YopaConsentStatus::Unknown},
        {"empty", "", YopaConsentStatus::Unknown},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Testing::WriteFileAt(ConsentFile(), test.content);
        // Each row needs a new installer, since a status set earlier would win over what the file
        // says.
        const auto installer = MakeInstaller();
        installer->LoadYopaConsentStatusFile();
        EXPECT_EQ(installer->GetYopaConsentStatus(), test.expected);
        // What was read is written back as the one character; what was not
        // is left alone.
        installer->SaveYopaConsentStatusFile();
        // The row "1\n" comes back as "1", without its line end; the Unknown rows must keep their
        // bytes, so " 1" stays " 1".
        const QByteArray expectedContent = test.expected == YopaConsentStatus::Yes  ? QByteArray("1")
                                           : test.expected == YopaConsentStatus::No ? QByteArray("0")
                                                                                    : test.content;
        EXPECT_EQ(Testing::ReadFile(ConsentFile()), expectedContent);
    }
    // Checked once after all rows: the Yes lines come from the first row, the Unknown line from
    // the last four.
    EXPECT_TRUE(Logged().contains(QString("Loading Yopa consent status 'Yes' from file '%1'").arg(ConsentFile())));
    EXPECT_TRUE(Logged().contains("Yopa consent status is 'Unknown'"));
    EXPECT_TRUE(UserLogged().contains("Yopa consent status is 'Yes'"));
}

TEST_F(ConsentTest, AFolderAtTheFileIsNeitherAnAnswerNorReplaced)
{
    // A folder in the file's place makes the open fail for the superuser too, which taking away
    // read permission would not do.
    ASSERT_TRUE(QDir().mkpath(ConsentFile()));
    const auto installer = MakeInstaller();
    installer->LoadYopaConsentStatusFile();
    EXPECT_EQ(installer->GetYopaConsentStatus(), YopaConsentStatus::Unknown);
    EXPECT_TRUE(
        Logged().contains(QString("Loading Yopa status failed: cannot open file '%1' for reading").arg(ConsentFile())));
    // Without a new answer the save would have nothing to write, and the folder's survival would
    // prove nothing.
    installer->SetYopaConsentStatus(YopaConsentStatus::Yes);
    installer->SaveYopaConsentStatusFile();
    EXPECT_TRUE(QFileInfo(ConsentFile()).isDir());
}

// One installer goes through the whole sequence, so the signal counts add up: 0 after Unknown, 1
// after Yes twice, 2 after the return to Unknown.
TEST_F(ConsentTest, SettingTheStatusSignalsOnlyChangesAndUnknownIsSavedAsNo)
{
    const auto installer = MakeInstaller();
    QSignalSpy changed(installer.get(), &IInstaller::yopaConsentStatusChanged);
    installer->SetYopaConsentStatus(YopaConsentStatus::Unknown);
    EXPECT_EQ(changed.size(), 0);
    // Unknown that was not changed leaves no file. The Unknown set further down, after a Yes, is a
    // change and is saved as "0".
    installer->SaveYopaConsentStatusFile();
    EXPECT_FALSE(QFileInfo::exists(ConsentFile()));

    installer->SetYopaConsentStatus(YopaConsentStatus::Yes);
    installer->SetYopaConsentStatus(YopaConsentStatus::Yes);
    EXPECT_EQ(changed.size(), 1);
    installer->SetYopaConsentStatus(YopaConsentStatus::Unknown);
    EXPECT_EQ(changed.size(), 2);
    installer->SaveYopaConsentStatusFile();
    EXPECT_EQ(Testing::ReadFile(ConsentFile()), "0");
    EXPECT_TRUE(Logged().contains(
        QString("Yopa consent status is 'Unknown'. Saving 'No' to file '%1' instead").arg(ConsentFile())));

    // An earlier save does not close the matter: a later change in the same installer replaces the
    // "0" on disk.
    installer->SetYopaConsentStatus(YopaConsentStatus::Yes);
    installer->SaveYopaConsentStatusFile();
    EXPECT_EQ(Testing::ReadFile(ConsentFile()), "1");
}

TEST_F(ConsentTest, AStatusChosenBeforeTheRunIsNotOverriddenByTheFile)
{
    Testing::WriteFileAt(ConsentFile(), "1");
    const auto installer = MakeInstaller();
    // The order matters: the choice comes before the load, so the stored "1" must neither replace
    // it nor be logged as loaded, and the save then turns the file into "0".
    installer->SetYopaConsentStatus(YopaConsentStatus::No);
    installer->LoadYopaConsentStatusFile();
    EXPECT_EQ(installer->GetYopaConsentStatus(), YopaConsentStatus::No);
    EXPECT_FALSE(Logged().contains(QString("Loading Yopa consent status 'Yes' from file '%1'").arg(ConsentFile())));
    EXPECT_TRUE(UserLogged().contains("Yopa consent status is 'No'"));
    installer->SaveYopaConsentStatusFile();
    EXPECT_EQ(Testing::ReadFile(ConsentFile()), "0");
}

TEST_F(ConsentTest, ALinkAtTheFileOrItsFolderIsNeitherReadNorWrittenThrough)
{
    const Testing::TempTree elsewhere;
    const QString victim = elsewhere.Path() + "/victim";
    Testing::WriteFileAt(victim, "1");
    // The target holds "1" and the test saves No, so a write through the link would leave "0" and
    // change the hash.
    const QByteArray victimHash = Testing::FileSha256(victim);
    // Making a link does not create the folders above it.
    QDir().mkpath(package.Home() + "/zolva");
    ASSERT_TRUE(QFile::link(victim, ConsentFile()));
    {
        const auto installer = MakeInstaller();
        installer->LoadYopaConsentStatusFile();
        // The target has a valid "1", so a read that followed the link would give Yes here.
        EXPECT_EQ(installer->GetYopaConsentStatus(), YopaConsentStatus::Unknown);
        installer->SetYopaConsentStatus(YopaConsentStatus::No);
        installer->SaveYopaConsentStatusFile();
    }
    EXPECT_EQ(Testing::FileSha256(victim), victimHash);
    // The link itself must survive too; a rename onto its path would have put a plain file there.
    EXPECT_TRUE(QFileInfo(ConsentFile()).isSymLink());

    // The folder "zolva" itself a link to another folder.
    QFile::remove(ConsentFile());
    // The real folder must go first, because a link cannot be made at a path that exists.
    QDir(package.Home() + "/zolva").removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere.Path(), package.Home() + "/zolva"));
    // Under this name the target is what the consent path reaches through the linked folder, so a
    // save that followed it would change the hash.
    QFile::rename(victim, elsewhere.Path() + "/yopa");
    {
        const auto installer = MakeInstaller();
        installer->SetYopaConsentStatus(YopaConsentStatus::No);
        installer->SaveYopaConsentStatusFile();
    }
    EXPECT_EQ(Testing::FileSha256(elsewhere.Path() + "/yopa"), victimHash);
}

// Writing files of any size fails while it lives (SIGXFSZ ignored, so a
// write returns an error instead of ending the process).
class NoFileGrowth {
public:
    // The signal is ignored before the body lowers the limit, so no write can meet the zero limit
    // while the signal still ends the process.
    NoFileGrowth() : previousHandler(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        // The copy keeps the hard limit and lowers the soft one alone. An ordinary user cannot
        // raise a hard limit again, so lowering it would make the restore fail.
        rlimit none = previous;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoFileGrowth()
    {
        // The reverse of the constructor's order: the limit is lifted before the signal gets its
        // old handler back.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    // A copy would restore the limit and the handler of the whole process a second time, at the
    // end of its own life.
    NoFileGrowth(const NoFileGrowth&) = delete;
    NoFileGrowth& operator=(const NoFileGrowth&) = delete;

private:
    rlimit previous{};
    void (*previousHandler)(int);
};

// A save that cannot complete leaves the earlier answer, not an empty file
// that the next run would read as no answer at all; nothing else is left
// beside it.
TEST_F(ConsentTest, ASaveThatCannotBeWrittenKeepsTheEarlierAnswer)
{
    Testing::WriteFileAt(ConsentFile(), "1");
    {
        const auto installer = MakeInstaller();
        installer->SetYopaConsentStatus(YopaConsentStatus::No);
        // Declared after the installer, so it is destroyed first and the installer goes away under
        // the normal limit. The limit holds for the whole process, so the files are checked after
        // the block.
        const NoFileGrowth full;
        installer->SaveYopaConsentStatusFile();
    }
    EXPECT_EQ(Testing::ReadFile(ConsentFile()), "1");
    // Hidden entries are listed because a temporary such as ".yopa.123.tmp" begins with a dot and
    // would otherwise be missed.
    EXPECT_EQ(QDir(package.Home() + "/zolva").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"yopa"});
}

// A writer killed between its temporary file and the rename leaves the
// temporary: the next save takes it away, and nothing of a writer that still
// runs or of anyone else.
TEST_F(ConsentTest, ASaveRemovesTheTemporaryFilesOfKilledWriters)
{
    QProcess ended;
    ended.start("true");
    ASSERT_TRUE(ended.waitForStarted());
    // The id has to be read while the process is known to have started and before the wait for its
    // end, since QProcess gives 0 once it has finished.
    const qint64 gone = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    const QString folder = package.Home() + "/zolva";
    ASSERT_GT(gone, 0);
    const QString killed = folder + QString("/.yopa.%1.tmp").arg(gone);
    Testing::WriteFileAt(killed, "1");
    // The parent of the test process is still running, so its id stands for a live writer.
    const QString running = folder + QString("/.yopa.%1.tmp").arg(::getppid());
    Testing::WriteFileAt(running, "1");
    // This name has the same beginning and end as a temporary, but "notes" is not a process id.
    const QString other = folder + "/.yopa.notes.tmp";
    Testing::WriteFileAt(other, "mine");

    const auto installer = MakeInstaller();
    installer->SetYopaConsentStatus(YopaConsentStatus::Yes);
    installer->SaveYopaConsentStatusFile();
    EXPECT_EQ(Testing::ReadFile(ConsentFile()), "1");
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_TRUE(QFileInfo::exists(running));
    EXPECT_TRUE(QFileInfo::exists(other));
}

// Looks at the entry itself, not at the target of a link. It returns 0 on failure, so callers must
// rule out 0 before comparing two results.
ino_t InodeOf(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// The answer the file holds already is not written again (a rename over it
// would give it a new inode); another answer, or the same one in a file
// that says more, is.
TEST_F(ConsentTest, AFileThatHoldsTheAnswerAlreadyStaysAsItIs)
{
    struct Case {
        const char* name;
        QByteArray stored;
        YopaConsentStatus chosen;
        QByteArray expected;
        // Whether the inode must be the same after the save.
        bool kept;
    };
    const Case cases[] = {
        {"the same no", "0", YopaConsentStatus::Unknown, "0", true},
        {"the same yes", "1", YopaConsentStatus::Unknown, "1", true},
        {"yes with a line end", "1\n", YopaConsentStatus::Unknown, "1", false},
        {"another answer chosen", "0", YopaConsentStatus::Yes, "1", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QFile::remove(ConsentFile());
        Testing::WriteFileAt(ConsentFile(), test.stored);
        const ino_t before = InodeOf(ConsentFile());
        ASSERT_NE(before, ino_t(0));
        const auto installer = MakeInstaller();
        // Setting Unknown is no choice, so the load takes the file's answer; the Yes of the last
        // row is a choice and stands against the stored "0".
        installer->SetYopaConsentStatus(test.chosen);
        installer->LoadYopaConsentStatusFile();
        installer->SaveYopaConsentStatusFile();
        EXPECT_EQ(Testing::ReadFile(ConsentFile()), test.expected);
        EXPECT_EQ(InodeOf(ConsentFile()) == before, test.kept);
        // The line is expected in the kept rows as well, so it does not show that the file was
        // written; the inode does.
        EXPECT_TRUE(Logged().contains(QString("Saving Yopa consent status '%1' to file '%2'")
                                          .arg(test.expected == "1" ? "Yes" : "No", ConsentFile())));
    }
}

TEST_F(ConsentTest, AsRootTheFileAndItsFolderBelongToTheOwnerOfTheHome)
{
    if (!Testing::IsRoot()) {
        GTEST_SKIP() << "only the superuser hands files to another user";
    }
    const uid_t nobody = 65534;
    // The home now belongs to someone other than the user running the test, so files left with the
    // superuser would show up in the owner checks.
    ASSERT_EQ(::chown(QFile::encodeName(package.Home()).constData(), nobody, nobody), 0);
    const auto installer = MakeInstaller();
    installer->SetYopaConsentStatus(YopaConsentStatus::Yes);
    installer->SaveYopaConsentStatusFile();
    for (const QString& path : {package.Home() + "/zolva", ConsentFile()}) {
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
        EXPECT_EQ(status.st_uid, nobody) << path.toStdString();
    }
    EXPECT_EQ(Testing::ReadFile(ConsentFile()), "1");

    // The same answer in a file of the superuser's is written again, for
    // the owner of the home.
    ASSERT_EQ(::chown(QFile::encodeName(ConsentFile()).constData(), 0, 0), 0);
    // A new installer that just loads and saves has the same Yes as the file. With the right owner
    // that file would be left alone, so the changed owner below shows that ownership counts as
    // well as content.
    const auto again = MakeInstaller();
    again->LoadYopaConsentStatusFile();
    again->SaveYopaConsentStatusFile();
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(ConsentFile()).constData(), &status), 0);
    EXPECT_EQ(status.st_uid, nobody);
    EXPECT_EQ(Testing::ReadFile(ConsentFile()), "1");
}

} // namespace
