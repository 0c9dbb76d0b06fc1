// The self remover: the command line it hands to the second installer, the
// paths it refuses, and when it starts that installer.
#include "installclient/package/self_remover.h"

#include "core/io/deferred_release.h"

#include "tests/installclient/package/package_test_support.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/owner_swap.h"
#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using InstallClient::SelfRemover;
using Testing::Sha256Of;

namespace {

QString WriteFileIn(const QString& folder, const QString& relative, const QByteArray& content)
{
    // The relative path may contain a folder, as in bin/installer. The full path is returned so
    // that callers can go on to set permissions on the file or delete it.
    const QString path = QDir(folder).filePath(relative);
    Testing::WriteFileAt(path, content);
    return path;
}

// Waits for one of two files that other processes write in one rename.
bool WaitForEither(const QString& path, const QString& other)
{
    QDeadlineTimer deadline(60000);
    // Existence is tested before the deadline, so a file that is already there succeeds at once.
    // Because the writers rename a finished file into place, a file that exists is also complete
    // and can be read without a further wait. The minute is only an upper limit for a slow
    // machine.
    while (!QFileInfo::exists(path) && !QFileInfo::exists(other)) {
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(5);
    }
    return true;
}

// Waits for a file that another process writes in one rename.
bool WaitForFile(const QString& path)
{
    return WaitForEither(path, path);
}

// Run starts a detached process the test cannot wait for, so a shell script takes the installer's
// place and a marker file reports back. If the marker appears the script ran, and its lines tell
// from which folder and with which arguments.
class SelfRemoverTest : public Testing::LogLinesTest {
protected:
    void SetUp() override
    {
        LogLinesTest::SetUp();
        home = tree.MakeDir("home");
        installerLocation = tree.MakeDir("installer");
        marker = tree.Join("marker");
        // A stand-in for the installer: it writes its folder and its
        // arguments, one per line, and appears in one rename.
        script = QString("#!/bin/sh\n"
                         "{ pwd; for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done; } > '%1.part.'$$ "
                         "&& mv '%1.part.'$$ '%1'\n")
                     .arg(marker)
                     .toUtf8();
        const QString program = WriteFileIn(installerLocation, "bin/installer", script);
        // A freshly written file is not executable, and without this permission no start could
        // succeed.
        ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // A second file beside the program lets the copy test notice a copy that takes only the
        // executable.
        WriteFileIn(installerLocation, "bin/data.txt", "data");
    }

    // A remover ready to start the stand-in from its own folder.
    SelfRemover ReadyRemover() const
    {
        SelfRemover remover(home, logPath);
        remover.SetInstallerLocation(installerLocation);
        remover.SetInstallerExecutableFileName("bin/installer");
        // Hashes the member and not the file on disk, so a test that changes the script has to
        // write it to bin/installer again before it calls this, or the check will refuse the
        // program.
        remover.SetInstallerExecutableCheckSums({Sha256Of(script)});
        // The working folder equals the installer location, which means that Run starts the
        // program in place and makes no copy. Tests that want the copy set another folder
        // afterwards.
        remover.SetWorkingDirectory(installerLocation);
        // At least one location is needed: with none, Run returns without starting or logging
        // anything.
        remover.AppendLocationToRemove("installerLocation", installerLocation);
        return remover;
    }

    // The marker's lines: the current folder, then the arguments.
    QStringList MarkerLines() const
    {
        QStringList lines = QString::fromUtf8(Testing::ReadFile(marker)).split('\n');
        // Every line ends in a newline, so splitting leaves an empty string behind the last one:
        // "/a\n--self-remove\n" gives "/a", "--self-remove" and "". Dropping it leaves the real
        // lines.
        lines.removeLast();
        return lines;
    }

    Testing::TempTree tree;
    QString home;
    QString installerLocation;
    QString marker;
    QByteArray script;
};

TEST_F(SelfRemoverTest, ArgumentsAreTheLogFolderTheFlagAndOnePropertyPerLocationInKeyOrder)
{
    SelfRemover remover(home, logPath);
    remover.AppendLocationToRemove("stowkeeperLocation", "/opt/zolva/stowkeeper");
    remover.AppendLocationToRemove("applicationCacheLocation", "/var/cache/zolva/first");
    // Set between the two calls for the same key, so the log expectation below covers the
    // replacing call alone and shows that it logs like a first addition.
    const qsizetype mark = Mark();
    remover.AppendLocationToRemove("applicationCacheLocation", "/var/cache/zolva/second");

    // Three additions give two properties, since the second path for applicationCacheLocation
    // replaces the first. That key also comes before stowkeeperLocation although it was added
    // later, so the order is that of the keys and not of the calls.
    EXPECT_EQ(remover.GetArguments(),
              (QStringList{"--log-dir", QFileInfo(logPath).absolutePath(), "--self-remove", "--property",
                           "applicationCacheLocation=/var/cache/zolva/second", "--property",
                           "stowkeeperLocation=/opt/zolva/stowkeeper"}));
    EXPECT_EQ(LinesSince(mark),
              QStringList{"MESSAGE <SelfRemove> Add 'applicationCacheLocation': '/var/cache/zolva/second' for removal."});
    EXPECT_TRUE(Logged().contains("<SelfRemove> Add 'applicationCacheLocation': '/var/cache/zolva/first' for removal."));

    EXPECT_EQ(SelfRemover(home, QString()).GetArguments(), QStringList{"--self-remove"})
        << "without a main log there is no log folder to hand on";
}

TEST_F(SelfRemoverTest, PathsThatCouldTakeTooMuchAreRefused)
{
    // A link whose own path looks harmless but which leads to the home folder; it can only be
    // refused if the path is resolved before it is compared.
    const QString linkToHome = tree.Join("home-link");
    ASSERT_TRUE(QFile::link(home, linkToHome));
    // Several entries are other spellings of a refused folder: /opt/zolva/../.. comes out as the
    // root, and a trailing slash must not make /usr or the home folder acceptable. The bracketed
    // entry still holds a variable name that nobody has replaced.
    const QString refused[] = {"",           "relative/cache", "/opt/[InstallerCache]/x", "/", "/usr", "/usr/",
                               "/opt/zolva/../..", home, home + "/", linkToHome};
    SelfRemover remover(home, logPath);
    for (const QString& path : refused) {
        SCOPED_TRACE(path.toStdString());
        const qsizetype mark = Mark();
        EXPECT_FALSE(remover.AppendLocationToRemove("installerLocation", path));
        EXPECT_EQ(LevelSince(mark, "ERROR").size(), 1);
    }
    // A refused path leaves no trace in the map, not even an empty value under its key.
    EXPECT_TRUE(remover.GetLocationsToRemove().isEmpty());

    // The home folder itself is refused, but a folder below it is accepted, as is one two levels
    // below the root.
    EXPECT_TRUE(remover.AppendLocationToRemove("installerLocation", home + "/zolva/installer"));
    EXPECT_TRUE(remover.AppendLocationToRemove("applicationCacheLocation", "/opt/zolva"));
    EXPECT_EQ(remover.GetLocationsToRemove().size(), 2);
}

TEST_F(SelfRemoverTest, RunStartsTheInstallerDetachedWithExactlyItsArguments)
{
    SelfRemover remover = ReadyRemover();
    const qsizetype mark = Mark();

    remover.Run();

    ASSERT_TRUE(WaitForFile(marker));
    const QStringList expectedArguments{"--log-dir",   QFileInfo(logPath).absolutePath(),
                                        "--self-remove", "--property",
                                        "installerLocation=" + installerLocation};
    // The script prints its current folder with pwd, so the expected side is made canonical too; a
    // temporary folder reached through a link would otherwise compare unequal.
    EXPECT_EQ(MarkerLines(), QStringList{QDir(installerLocation).canonicalPath()} + expectedArguments);
    EXPECT_EQ(remover.GetArguments(), expectedArguments) << "no workingDirectory without a copy";
    EXPECT_EQ(LevelSince(mark, "MESSAGE").filter("<SelfRemove> Started installer from path '").size(), 1);
}

// The archives the run's end removed and kept go with the started copy: it
// holds them (their blocks are freed when it ends) and this process holds
// none of them any more.
TEST_F(SelfRemoverTest, TheStartedCopyTakesAlongTheArchivesTheRunKept)
{
    // A stand-in that lists what its descriptors lead to (the one of the
    // listing itself is gone when it is read).
    script = QString("#!/bin/sh\n"
                     "{ for descriptor in /proc/$$/fd/*; do readlink \"$descriptor\"; done; true; } > '%1.part.'$$ "
                     "&& mv '%1.part.'$$ '%1'\n")
                 .arg(marker)
                 .toUtf8();
    const QString program = WriteFileIn(installerLocation, "bin/installer", script);
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString archive = WriteFileIn(tree.MakeDir("downloads"), "core.zip", QByteArray(64 * 1024, 'z'));
    // Has to come before the release object's scope ends, so that the archive is kept at that
    // point and is still held when the remover starts the program.
    Core::IO::DeferredRelease::KeepUntilReleased();
    {
        // Created while the archive still exists under its name, with the 64 KiB that were written
        // to it. The file is removed inside the scope, so when the scope ends only an open
        // descriptor leads to its content.
        const Core::IO::DeferredRelease release({archive}, 64 * 1024);
        ASSERT_TRUE(QFile::remove(archive));
    }
    SelfRemover remover = ReadyRemover();

    remover.Run();

    ASSERT_TRUE(WaitForFile(marker));
    // Linux adds " (deleted)" to the target of a descriptor link whose file has lost its name, so
    // this entry proves that the started program inherited the open archive.
    EXPECT_TRUE(MarkerLines().contains(archive + " (deleted)")) << MarkerLines().join('\n').toStdString();
    // Waits for outstanding releases first, so that the count and the descriptor listing below do
    // not catch one halfway.
    Core::IO::DeferredRelease::WaitForReleases();
    EXPECT_EQ(Core::IO::DeferredRelease::KeptCount(), 0);
    const QDir descriptors("/proc/self/fd");
    // QDir::System is needed because descriptor links that lead to sockets, pipes or vanished
    // files are listed as system entries and would be left out without it.
    for (const QString& entry : descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        EXPECT_NE(QFile::symLinkTarget(descriptors.filePath(entry)), archive + " (deleted)");
    }
}

TEST_F(SelfRemoverTest, RunStartsNothingWhenSomethingIsMissingOrTheExecutableIsNotTheListedOne)
{
    struct Case {
        const char* name;
        // Takes a remover that would start successfully and breaks one thing about it, so the
        // refusal can be put down to that change.
        std::function<void(SelfRemover&)> spoil;
        const char* error; // null: nothing is logged
    };
    const QByteArray otherContent = "#!/bin/sh\nexit 0\n";
    // The first row swaps in a new remover that lacks every setting, yet nothing is logged: the
    // empty list of locations is looked at before the settings are. In the row with
    // ../installer/bin/installer the path leads back to the valid program and is still refused for
    // its form.
    const Case cases[] = {
        {"no locations", [this](SelfRemover& r) { r = SelfRemover(home, logPath); }, nullptr},
        {"no installer location", [](SelfRemover& r) { r.SetInstallerLocation(""); },
         "<SelfRemove> installer location is empty."},
        {"no executable name", [](SelfRemover& r) { r.SetInstallerExecutableFileName(""); },
         "<SelfRemove> installer executable file name is empty."},
        {"no working folder", [](SelfRemover& r) { r.SetWorkingDirectory(""); },
         "<SelfRemove> working directory is empty."},
        {"executable outside the location", [](SelfRemover& r) { r.SetInstallerExecutableFileName("../installer/bin/installer"); },
         "<SelfRemove> installer executable file name '../installer/bin/installer' does not name a file inside the "
         "installer location."},
        {"checksum mismatch", [&](SelfRemover& r) { r.SetInstallerExecutableCheckSums({Sha256Of(otherContent)}); },
         "<SelfRemove> Failed to validate integrity of installer executable, self-remove process will be skipped."},
        {"no checksum listed", [](SelfRemover& r) { r.SetInstallerExecutableCheckSums({}); },
         "<SelfRemove> No checksum is known for the installer executable, self-remove process will be skipped."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelfRemover remover = ReadyRemover();
        c.spoil(remover);
        // Taken after the change, because the setters and the new remover are not what the log
        // expectations are about.
        const qsizetype mark = Mark();

        remover.Run();

        if (c.error) {
            // The whole list is compared, so a refusal logs exactly one error and does not go on
            // to complain about later steps.
            EXPECT_EQ(LevelSince(mark, "ERROR"), QStringList{c.error});
        } else {
            EXPECT_EQ(LinesSince(mark), QStringList{});
        }
        // The missing marker alone would prove little, as a started script might not have written
        // it yet. The start message is logged by this process, so its absence settles the question
        // without waiting.
        EXPECT_TRUE(LevelSince(mark, "MESSAGE").filter("Started installer").isEmpty());
        EXPECT_FALSE(QFileInfo::exists(marker));
    }
}

TEST_F(SelfRemoverTest, ASeparateWorkingFolderIsAFreshCopyAndAnExistingFolderIsLeftAlone)
{
    const QString requested = tree.MakeDir("work");
    // Gives the existing folder content that does not belong to the installer, so using, emptying
    // or overwriting the folder would show in the snapshot comparison.
    WriteFileIn(requested, "keep.txt", "someone else's");
    const Testing::TreeSnapshot before = Testing::SnapshotTree(requested);
    const Testing::TreeSnapshot installer = Testing::SnapshotTree(installerLocation);
    SelfRemover remover = ReadyRemover();
    remover.SetWorkingDirectory(requested);

    remover.Run();

    ASSERT_TRUE(WaitForFile(marker));
    EXPECT_EQ(Testing::SnapshotTree(requested), before);
    // Run adds the copy to the locations itself, under this key, so that the started installer is
    // told to remove the folder it is running from as well. The caller learns the chosen path only
    // here.
    const QString copy = remover.GetLocationsToRemove().value("workingDirectory");
    ASSERT_FALSE(copy.isEmpty());
    // Both sides are cleaned first, so that a different spelling of the requested folder does not
    // count as a different folder.
    EXPECT_NE(QDir::cleanPath(copy), QDir::cleanPath(requested));
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(requested).absolutePath()) << "the copy lies beside it";
    EXPECT_EQ(Testing::SnapshotTree(copy), installer);
    const QStringList lines = MarkerLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QDir(copy).canonicalPath()) << "started from the copy";
    EXPECT_TRUE(lines.contains("workingDirectory=" + copy));
}

TEST_F(SelfRemoverTest, AWorkingFolderInsideTheInstallerLocationIsRefused)
{
    SelfRemover remover = ReadyRemover();
    // A copy placed here would lie inside the very tree that is being copied.
    remover.SetWorkingDirectory(installerLocation + "/bin/work");
    const Testing::TreeSnapshot installer = Testing::SnapshotTree(installerLocation);
    const qsizetype mark = Mark();

    remover.Run();

    EXPECT_EQ(LevelSince(mark, "ERROR").size(), 1);
    // The refusal comes before anything is written: the installer's folder holds no partial copy
    // and no empty work folder.
    EXPECT_EQ(Testing::SnapshotTree(installerLocation), installer);
    EXPECT_FALSE(QFileInfo::exists(marker));
}

// The installer location is another user's folder, or its program that
// user's file: once the program passed its check, its owner puts another
// program at its name (renamed over it, or written into it). What starts as
// root is the checked program, or nothing; never the owner's.
struct OwnersSwap {
    const char* name;
    Testing::OwnerSwap how;
    // False for the program renamed over the checked one, where Run has to notice and refuse; true
    // for the program written into the checked file, where the content that passed the check has
    // to run all the same.
    bool checkedRuns; // else the start is refused: the checked file changed
};

// GoogleTest finds this function through the type's namespace and prints the name for a failing
// parameter, where it would otherwise print the raw bytes of the struct.
void PrintTo(const OwnersSwap& swap, std::ostream* out)
{
    *out << swap.name;
}

class SelfRemoverOfAnotherUsersInstaller : public SelfRemoverTest, public ::testing::WithParamInterface<OwnersSwap> {};

TEST_P(SelfRemoverOfAnotherUsersInstaller, StartsWhatWasCheckedNeverTheOwnersProgram)
{
    // Changing a file's owner and acting as another user both need root. Skipping reports the test
    // as not run, which is more honest than a pass.
    if (!Testing::IsRoot()) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    // Handed to chown as a number, so no account with this id has to exist on the machine.
    constexpr unsigned owner = 47036;
    const OwnersSwap& swap = GetParam();
    const QString program = QDir(installerLocation).filePath("bin/installer");
    // The other user has to pass through these folders to reach the program by its path, so others
    // get read and search permission on them.
    for (const QString& folder : {tree.Path(), installerLocation}) {
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther));
    }
    // Renaming over a file needs write access to its folder, while writing into it needs access to
    // the file itself. Only the one that the swap requires changes hands; the rest stays with
    // root.
    const QString owned = swap.how == Testing::OwnerSwap::RenamedOver ? QFileInfo(program).absolutePath() : program;
    ASSERT_EQ(QProcess::execute("chown", {QString("%1:%1").arg(owner), owned}), 0);
    const QString ownersMark = tree.Join("owners-program-ran");
    const QByteArray ownersProgram = QString("#!/bin/sh\ntouch '%1'\n").arg(ownersMark).toUtf8();
    bool swapped = false;
    // The hook runs inside Run, after the program was checked and before it is started, which is
    // the moment the swap has to hit. It is static and refers to locals of this test, so the guard
    // below clears it before they go out of scope, also when an assertion returns early.
    SelfRemover::SetCheckedHook(
        [&](const QString& path) { swapped = Testing::SwapAsOwner(owner, path, ownersProgram, swap.how); });
    const auto unhook = qScopeGuard([] { SelfRemover::SetCheckedHook(nullptr); });
    SelfRemover remover = ReadyRemover();
    const qsizetype mark = Mark();

    remover.Run();

    // If the swap did not happen, the expectations below would say nothing about it, so the test
    // ends here.
    ASSERT_TRUE(swapped);
    EXPECT_EQ(Testing::ReadFile(program), ownersProgram) << "the owner's program is at the name";
    if (swap.checkedRuns) {
        // Waiting for either file lets the test fail quickly when the wrong program runs, instead
        // of using up the minute for a marker that will not come.
        ASSERT_TRUE(WaitForEither(marker, ownersMark));
        EXPECT_TRUE(QFileInfo::exists(marker)) << "the checked program ran";
        EXPECT_EQ(LevelSince(mark, "MESSAGE").filter("<SelfRemove> Started installer from path '").size(), 1);
    } else {
        // The path is left open in the pattern, but the reason is anchored at the end, so a start
        // that fails for any other cause does not pass as this refusal.
        EXPECT_EQ(LevelSince(mark, "ERROR").filter(QRegularExpression(
                      "^<SelfRemove> Failed to start installer from path '.*': the program file changed after its "
                      "check$")).size(),
                  1)
            << LinesSince(mark).join('\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(marker));
    }
    // Whatever started has run its file by now (or nothing started).
    EXPECT_FALSE(QFileInfo::exists(ownersMark)) << "root ran the owner's program";
}

// The last argument makes each case's name part of the test name, so names have to be unique and
// may contain letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Swaps, SelfRemoverOfAnotherUsersInstaller,
    ::testing::Values(OwnersSwap{"RenamedOverInTheOwnersFolder", Testing::OwnerSwap::RenamedOver, false},
                      OwnersSwap{"WrittenIntoTheOwnersFile", Testing::OwnerSwap::WrittenInto, true}),
    [](const ::testing::TestParamInfo<OwnersSwap>& info) { return std::string(info.param.name); });

} // namespace
