/*
 * Runs Session against real folders and files: how the manifest's path follows from id and folder,
 * what Save writes, what a later Session reads back, and which folders and files are refused
 * because another user could change them. Constructing a Session prepares the folder and loads or
 * starts the manifest; Append changes it in memory, and Save checks the folder again before it
 * writes. Log checks take a mark first and look only at the lines added since. Modes are set
 * explicitly where they decide the outcome, so that the umask plays no part. Tests that need a
 * second user switch to one in a callback or skip without root.
 */
#include "database/session.h"

#include "core/core_exception.h"
#include "core/io/io_exception.h"
#include "datamodel/actions/deferred_custom_action.h"
#include "datamodel/documents/session/session_manifest.h"
#include "manifestloader/manifest_loader.h"
#include "tests/support/environment_guard.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/manifest_description.h"
#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::ReturnCode;
using StowkeeperCommon::Session;

const char* const sessionId = "zolva.sessionmanifest.1700000000000000";
// This is the object id of sessionId plus ".json", so the two constants have to change together.
const char* const fileName = "zolva.sessionmanifest.1700000000000000,v=1.0.json";

mode_t ModeOf(const QString& path)
{
    // Zeroed first, so a path that lstat cannot read yields mode 0 and fails a comparison with
    // 0700 or 0600. lstat describes a link itself, not what it points to.
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so a folder with
    // 02700 would not pass for 0700.
    return info.st_mode & 07777;
}

void SetMode(const QString& path, mode_t mode)
{
    ::chmod(QFile::encodeName(path).constData(), mode);
}

DataModel::ActionInstall Install(const QString& id, const QString& version)
{
    DataModel::ActionInstall action;
    action.SetId(id);
    action.SetVersion(version);
    action.SetFileName(id + ".zip");
    return action;
}

// The deferred action is given as a single object instead of an array; the loader is expected to
// read it as a list of one.
QString SessionText(const QString& id)
{
    return QString(R"j({"id": "%1", "version": "1.0", "type": "sessionmanifest",
        "deferredCustomActions": {"id": "kept", "fileName": "kept.sh"}})j")
        .arg(id);
}

// The folder "logs" does not exist at the start. Tests that need it beforehand create it, and the
// others leave that to the Session constructor.
class SessionTest : public LogLinesTest {
protected:
    QString Folder() const { return tree.Join("logs"); }
    QString File() const { return Folder() + "/" + fileName; }

    TempTree tree;
};

TEST_F(SessionTest, NamesTheFileAfterTheSessionObjectId)
{
    EXPECT_EQ(Session::GenerateSessionObjectId(sessionId), "zolva.sessionmanifest.1700000000000000,v=1.0");
    const QString generated = Session::GenerateSessionId();
    const QRegularExpressionMatch match = QRegularExpression("^zolva\\.sessionmanifest\\.(\\d+)$").match(generated);
    ASSERT_TRUE(match.hasMatch()) << generated.toStdString();
    // Microseconds since 1970: sixteen digits from late 2001 until 2286.
    EXPECT_EQ(match.captured(1).size(), 16);

    EXPECT_EQ(Session(sessionId, Folder()).GetPath(), File());
    // A relative folder is taken from the working folder.
    const QString current = QDir::currentPath();
    // The working folder belongs to the whole process, so it is put back as soon as the path has
    // been taken and before the result is checked.
    ASSERT_TRUE(QDir::setCurrent(tree.Path()));
    const QString relative = Session(sessionId, "logs").GetPath();
    QDir::setCurrent(current);
    EXPECT_EQ(relative, QDir(tree.Path()).absolutePath() + "/logs/" + fileName);
}

TEST_F(SessionTest, WithoutIdAndFolderUsesTheDefaultIdInAPrivateTemporaryFolder)
{
    EnvironmentGuard environment;
    environment.Set("TMPDIR", tree.Path().toLocal8Bit());
    const Session session("", "");
    // The effective user id is part of the name, so users who share one temporary folder get
    // different session folders.
    const QString folder = tree.Path() + "/zolva-sessions-" + QString::number(::geteuid());
    EXPECT_EQ(session.GetPath(), folder + "/zolva.sessionmanifest.0,v=1.0.json");
    EXPECT_EQ(session.GetManifest().GetId(), "zolva.sessionmanifest.0");
    EXPECT_EQ(ModeOf(folder), 0700u);
}

TEST_F(SessionTest, ANewSessionIsSavedWithItsHeaderIntoAFreshPrivateFolder)
{
    // None of the three levels exists yet, so the constructor has to create the parents too.
    const QString nested = tree.Join("a/b/logs");
    const qsizetype mark = Mark();
    const Session session(sessionId, nested);
    EXPECT_EQ(LevelSince(mark, "MESSAGE"),
              QStringList({"<Session> Session manifest with id zolva.sessionmanifest.1700000000000000 was not opened. "
                           "New manifest will be created."}));
    EXPECT_EQ(ModeOf(nested), 0700u);
    EXPECT_FALSE(IsPresent(session.GetPath())); // nothing is written before Save

    ASSERT_EQ(session.Save(), ReturnCode::Success);
    EXPECT_EQ(ModeOf(session.GetPath()), 0600u);
    // Loading the file directly, without a Session, shows that the header is really in the file
    // and was not filled in on opening.
    const auto saved = ManifestLoader::FromFile<DataModel::SessionManifest>(session.GetPath());
    EXPECT_EQ(DescribeHeader(*saved), QString(sessionId) + "|1.0|sessionmanifest|");
}

TEST_F(SessionTest, CollectsWorkAndHandsItBackAfterAReload)
{
    {
        Session session(sessionId, Folder());
        session.SetEclipsePath("/opt/eclipse");
        DataModel::DeferredCustomAction deferred("post");
        deferred.SetFileName("post.sh");
        session.Append(deferred);
        session.Append(deferred); // deferred actions are never merged
        // Versions 1.0 and 1.0.0 compare as equal, so the second "a" is merged into the first:
        // three actions go in and two remain. The first spelling stays, as the reload below shows
        // with "a|1.0|a.zip|".
        session.Append(QList{Install("a", "1.0"), Install("a", "1.0.0"), Install("b", "1.0")});
        DataModel::ActionRemove remove;
        remove.SetId("old");
        remove.SetVersionRange("[1.0,2.0)");
        // Both entries have the same id and range, so duplicates within one appended list are
        // merged as well.
        session.Append(QList{remove, remove});
        EXPECT_EQ(session.GetDeferredCustomActions().size(), 2);
        EXPECT_EQ(session.GetEclipseInstallActions().size(), 2);
        EXPECT_EQ(session.GetEclipseRemoveActions().size(), 1);
        ASSERT_EQ(session.Save(), ReturnCode::Success);
    }
    // The first session is already destroyed here, so whatever this one holds came from the file.
    const Session reopened(sessionId, Folder());
    EXPECT_EQ(reopened.GetEclipsePath(), "/opt/eclipse");
    EXPECT_EQ(reopened.GetDeferredCustomActions().size(), 2);
    QStringList installs;
    for (const DataModel::ActionInstall& action : reopened.GetEclipseInstallActions()) {
        installs.append(DescribeInstall(action));
    }
    EXPECT_EQ(installs, QStringList({"a|1.0|a.zip|", "b|1.0|b.zip|"}));
    ASSERT_EQ(reopened.GetEclipseRemoveActions().size(), 1);
    // The expected range is formatted by VersionRange itself, so the comparison does not depend on
    // how a range is spelled when saved.
    EXPECT_EQ(DescribeRemove(reopened.GetEclipseRemoveActions().first()),
              "old|" + Core::VersionRange("[1.0,2.0)").ToString());
}

TEST_F(SessionTest, TwoRunsOfOneSessionAccumulateTheirWork)
{
    // Each run is a process of its own, so the first action can reach the second run only through
    // the session file.
    for (const char* action : {"first.action", "second.action"}) {
        QProcess run;
        run.start(SESSION_PROBE_PROGRAM, {Folder(), sessionId, action});
        ASSERT_TRUE(run.waitForFinished(60000));
        ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().constData();
    }
    const Session session(sessionId, Folder());
    QStringList deferred;
    for (const DataModel::DeferredCustomAction& action : session.GetDeferredCustomActions()) {
        deferred.append(DescribeDeferred(action));
    }
    EXPECT_EQ(deferred, QStringList({"first.action|/opt/app|first.action.sh||check||()|(signer.pem)",
                                     "second.action|/opt/app|second.action.sh||check||()|(signer.pem)"}));
    // The deferred actions have added up to two, but a single install action is left after both
    // runs.
    EXPECT_EQ(session.GetEclipseInstallActions().size(), 1);
    EXPECT_EQ(session.GetEclipsePath(), "/opt/eclipse");

    // A second, unrelated JSON parser reads the file; json.tool exits with a nonzero code when the
    // text is not valid JSON.
    QProcess check;
    check.start("python3", {"-m", "json.tool", File()});
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().constData();
}

TEST_F(SessionTest, AFileOfAnotherIdIsLoadedAndSavedUnchanged)
{
    tree.MakeDir("logs");
    // Folder and file get private modes by hand, because a umask that leaves them writable by
    // others would have the session refused before the id matters.
    SetMode(Folder(), 0700);
    WriteFileAt(File(), SessionText("zolva.sessionmanifest.other").toUtf8());
    SetMode(File(), 0600);
    const Session session(sessionId, Folder());
    // The id inside the file wins over the requested one, both in memory and after Save. The file
    // name still comes from the requested id.
    EXPECT_EQ(session.GetManifest().GetId(), "zolva.sessionmanifest.other");
    EXPECT_EQ(session.GetDeferredCustomActions().size(), 1);
    ASSERT_EQ(session.Save(), ReturnCode::Success);
    EXPECT_EQ(ManifestLoader::FromFile<DataModel::SessionManifest>(File())->GetId(), "zolva.sessionmanifest.other");
}

TEST_F(SessionTest, ACorruptFileIsKeptAsideBeforeTheSessionStartsEmpty)
{
    tree.MakeDir("logs");
    SetMode(Folder(), 0700);
    // The header is complete, but neither the array nor the outer object is closed, so the text as
    // a whole cannot be parsed.
    const QByteArray corrupt = R"j({"id": "zolva.sessionmanifest.1", "version": "1.0", "type": "sessionmanifest",
        "deferredCustomActions": [{"id": "lost"})j";
    WriteFileAt(File(), corrupt);
    SetMode(File(), 0600);

    const qsizetype mark = Mark();
    const Session session(sessionId, Folder());
    EXPECT_TRUE(session.GetDeferredCustomActions().isEmpty());
    const QStringList errors = LevelSince(mark, "ERROR");
    // This has to stop the test on failure, because first() needs a list with at least one entry.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith("<Session> Manifest file '" + File() + "' cannot be read ("));
    EXPECT_TRUE(errors.first().endsWith("it is kept as '" + File() + ".corrupt'"));
    EXPECT_EQ(ReadFile(File() + ".corrupt"), corrupt);

    // Save writes a new manifest under the old name and must leave the copy set aside as it was.
    ASSERT_EQ(session.Save(), ReturnCode::Success);
    EXPECT_EQ(ReadFile(File() + ".corrupt"), corrupt);
    EXPECT_TRUE(
        ManifestLoader::FromFile<DataModel::SessionManifest>(File())->GetDeferredCustomActionActions().isEmpty());
}

TEST_F(SessionTest, AnIdThatIsNoIdIsRefusedBeforeAnyPathIsBuilt)
{
    // "../x" would name a file outside the folder.
    tree.WriteFile("x,v=1.0.json", SessionText("x").toUtf8());
    // The file just written is what "logs/../x,v=1.0.json" leads to. If the id went unchecked, a
    // readable manifest would be found there and the session accepted.
    for (const char* id : {"../x", "a b", ".."}) {
        try {
            Session session(id, Folder());
            ADD_FAILURE() << id << " was accepted";
        } catch (const Core::LogicErrorException& e) {
            EXPECT_EQ(e.GetReason(), QString("Incorrect id format: ") + id);
        }
    }
    // The refusal also comes before the folder is created.
    EXPECT_FALSE(IsPresent(Folder()));
}

// A folder or file that someone else could have written is never read nor
// written.
TEST_F(SessionTest, RefusesFoldersAndFilesOthersCouldWrite)
{
    struct Case {
        const char* name;
        // Runs when the folder already exists with mode 0700 and the file does not, and before the
        // snapshot is taken.
        std::function<void(const QString& folder, const QString& file)> prepare;
    };
    // Each case spoils one thing and leaves the rest acceptable. In 0703 the last digit is write
    // plus search for others, while the group has no rights at all.
    const Case cases[] = {
        {"folder writable by the group", [](const QString& folder, const QString&) { SetMode(folder, 0770); }},
        {"folder writable by others", [](const QString& folder, const QString&) { SetMode(folder, 0703); }},
        {"folder is a link",
         [](const QString& folder, const QString&) {
             // The moved folder keeps its mode 0700, so the link is the only ground for refusal.
             const QString real = folder + ".real";
             QDir().rename(folder, real);
             QFile::link(real, folder);
         }},
        {"folder is a file",
         [](const QString& folder, const QString&) {
             QDir(folder).removeRecursively();
             WriteFileAt(folder, "x");
         }},
        {"file writable by others",
         [](const QString&, const QString& file) {
             WriteFileAt(file, SessionText(sessionId).toUtf8());
             SetMode(file, 0666);
         }},
        {"file is a link",
         [](const QString& folder, const QString& file) {
             WriteFileAt(folder + "/elsewhere.json", SessionText(sessionId).toUtf8());
             // The target is private and holds a valid manifest; again only the link is wrong.
             SetMode(folder + "/elsewhere.json", 0600);
             QFile::link(folder + "/elsewhere.json", file);
         }},
        {"file is a folder", [](const QString&, const QString& file) { QDir().mkpath(file); }},
    };
    for (const Case& c : cases) {
        // A new tree for each case keeps the changes of one from reaching the next.
        const TempTree root;
        const QString folder = root.MakeDir("logs");
        SetMode(folder, 0700);
        const QString file = folder + "/" + fileName;
        c.prepare(folder, file);
        // Taken after the preparation, so the comparison at the end covers just what the refused
        // constructor did.
        const TreeSnapshot before = SnapshotTree(root.Path());
        const qsizetype mark = Mark();
        try {
            Session session(sessionId, folder);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const Core::DataIntegrityViolationException& e) {
            // The cut-off prefix matches both "Session folder" and "Session file", so one check
            // serves all the cases.
            EXPECT_TRUE(e.GetReason().startsWith("<Session> Session f")) << c.name;
        }
        EXPECT_EQ(LevelSince(mark, "ERROR").size(), 1) << c.name;
        EXPECT_EQ(SnapshotTree(root.Path()), before) << c.name;
    }
}

TEST_F(SessionTest, SaveRefusesAFolderThatBecameShared)
{
    const Session session(sessionId, Folder());
    // The folder was still private when the constructor looked at it, so Save has to look again.
    SetMode(Folder(), 0777);
    const qsizetype mark = Mark();
    EXPECT_EQ(session.Save(), ReturnCode::Error);
    EXPECT_FALSE(IsPresent(File()));
    ASSERT_EQ(LevelSince(mark, "ERROR").size(), 1);
    EXPECT_TRUE(LevelSince(mark, "ERROR").first().startsWith("<Session> Session folder '" + Folder() + "' is refused"));
}

TEST_F(SessionTest, SaveIntoAFolderWithoutWritePermissionFails)
{
    const QString folder = tree.MakeDir("readonly");
    // The unprivileged user must be able to pass through both folders and create its own one in
    // the inner one.
    MakeWorldUsable(tree.Path().toLocal8Bit().constData());
    MakeWorldUsable(folder.toLocal8Bit().constData());
    // Root may write regardless of permission bits, so this runs as another user. The callback
    // answers by number: 3 if its folder could not be made, 1 if Save gave the wrong result or
    // left a file, 0 if it failed as expected.
    const int result = RunUnprivileged([&] {
        // The folder is the unprivileged user's own, but not writable.
        const QString own = folder + "/own";
        if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0) {
            return 3;
        }
        const Session session(sessionId, own);
        // Withdrawn only after construction. Mode 0500 gives nobody else write access, so unlike
        // 0777 it does not make the folder shared; it is the owner who can no longer write.
        SetMode(own, 0500);
        return session.Save() == ReturnCode::Error && !IsPresent(session.GetPath()) ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(LogLines(logPath).filter(QRegularExpression(" : WARNING : .*readonly/own")).isEmpty());
}

TEST_F(SessionTest, AFilePlantedByAnotherUserIsRefused)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to plant a file owned by another user";
    }
    // The folder belongs to the unprivileged user and is private; the file
    // in it was planted by root.
    const passwd* user = ::getpwnam("nobody");
    // Systems without a "nobody" account get the number commonly used for it.
    const uid_t uid = user ? user->pw_uid : 65534;
    const gid_t gid = user ? user->pw_gid : 65534;
    const QString folder = tree.MakeDir("logs");
    MakeWorldUsable(tree.Path().toLocal8Bit().constData());
    WriteFileAt(File(), SessionText(sessionId).toUtf8());
    // With 0644 only the owner can write, so the mode gives no ground for refusal and the owner
    // has to be the reason.
    SetMode(File(), 0644);
    // Only the folder changes hands. The file in it was written by root and stays root's.
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), uid, gid), 0);
    SetMode(folder, 0700);
    const QByteArray before = ReadFile(File());

    // The callback returns 1 if the session was accepted and 2 if it was refused for some other
    // reason.
    const int refused = RunAsUser(uid, gid, [&] {
        try {
            Session session(sessionId, folder);
            return 1;
        } catch (const Core::DataIntegrityViolationException& e) {
            return e.GetReason().contains("Session file '" + File() + "' is refused") ? 0 : 2;
        }
    });
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(ReadFile(File()), before);
}

// The stable session folder lies in a data folder that nobody but the
// effective user (and root) can swap: a data folder the environment names
// that another user owns or anyone may write (an administrator run that
// kept the user's HOME or XDG_DATA_HOME) is passed over.
TEST(SessionStableFolder, LiesInADataFolderNoOtherUserCanSwap)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to give folders to another user";
    }
    TempTree tree;
    const QString own = tree.MakeDir("own");
    const QString othersHome = tree.MakeDir("others");
    const QString othersData = tree.MakeDir("others/.local/share");
    const QString shared = tree.MakeDir("shared");
    // With -R the nested .local/share changes owner too, so both the home and the data folder
    // belong to the other user.
    ASSERT_EQ(QProcess::execute("chown", {"-R", "47021:47021", othersHome}), 0);
    SetMode(shared, 0777);
    // The account database names the home folder independently of HOME, which is where the last
    // two cases must end up.
    const passwd* account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    // cleanPath removes a doubled slash: a home of "/" gives "//.local/share", which becomes
    // "/.local/share".
    const QString accountData = QDir::cleanPath(QString::fromLocal8Bit(account->pw_dir) + "/.local/share");

    struct Case {
        const char* what;
        QString home;
        QString data; // XDG_DATA_HOME; empty: unset
        QString expected;
    };
    // Neither own/data nor shared/data exists. The first is accepted all the same, and the second
    // is passed over because of the folder above it.
    const Case cases[] = {
        {"the environment's own folder", own, own + "/data", own + "/data"},
        {"the home's, without XDG_DATA_HOME", own, QString(), own + "/.local/share"},
        {"another user's XDG_DATA_HOME", own, othersData, own + "/.local/share"},
        {"a folder anyone may write", own, shared + "/data", own + "/.local/share"},
        {"another user's HOME", othersHome, QString(), accountData},
        {"another user's HOME and XDG_DATA_HOME", othersHome, othersData, accountData},
    };
    for (const Case& c : cases) {
        EnvironmentGuard environment;
        environment.Set("HOME", c.home.toLocal8Bit());
        if (c.data.isEmpty()) {
            environment.Unset("XDG_DATA_HOME");
        } else {
            environment.Set("XDG_DATA_HOME", c.data.toLocal8Bit());
        }
        EXPECT_EQ(Session::StableFolder(), c.expected + "/zolva/sessions") << c.what;
    }
    // Naming the folder makes nothing.
    EXPECT_EQ(QDir(othersData).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

} // namespace
