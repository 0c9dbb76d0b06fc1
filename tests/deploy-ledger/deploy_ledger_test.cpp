/*
 * Runs the deploy-ledger program as a process of its own and checks what it leaves behind: exit
 * code, console text, the JSON history under the home folder and the log. A test lays out a
 * temporary home, starts the program with an installation folder and usually a log folder, then
 * reads the files back. One group needs root and lets another user prepare the home, to show whose
 * files the program refuses to touch. The last tests call the program's functions directly, where
 * the clock, the environment or the file to be written has to be chosen by the test.
 */
#include "deploy-ledger/history_file.h"
#include "deploy-ledger/install_record.h"
#include "deploy-ledger/ledger.h"

#include "tests/support/environment_override.h"
#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ZolvaInstaller::DeployLedger;
using ZolvaInstaller::Testing::EnvironmentOverride;
using ZolvaInstaller::Testing::ReadFile;
using ZolvaInstaller::Testing::TempTree;

namespace {

struct RunResult {
    // Is -1 when the program was ended by a signal instead of exiting.
    int exitCode;
    QByteArray output;
    QByteArray errors;
};

// Runs the program with HOME set to `home` (or unset when null), in the
// working folder when one is given.
RunResult RunProgram(const QStringList& arguments, const QString& home, const QString& workingFolder = QString())
{
    QProcess process;
    if (!workingFolder.isEmpty()) {
        process.setWorkingDirectory(workingFolder);
    }
    // The rest of the environment is passed on unchanged, so that HOME is the one variable that
    // differs from the test's own surroundings.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A null string removes HOME, while an empty but non-null one would set it to nothing; these
    // are two different cases for the program.
    if (home.isNull()) {
        environment.remove("HOME");
    } else {
        environment.insert("HOME", home);
    }
    process.setProcessEnvironment(environment);
    process.start(DEPLOY_LEDGER_PROGRAM, arguments);
    process.waitForFinished(10000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

// Replaces the calling (forked) process with the program, HOME unset or set
// to `home`; returns only when the program cannot be started.
int ExecProgram(const char* installDir, const char* logDir, const char* home, const char* program = DEPLOY_LEDGER_PROGRAM)
{
    // The environment array points into this string, so it has to stay alive until execle has
    // replaced the process.
    std::string homeVariable = std::string("HOME=") + (home ? home : "");
    // Without a home the first entry is already the closing null, so the program starts with an
    // entirely empty environment and not just without HOME.
    char* environment[] = {home ? homeVariable.data() : nullptr, nullptr};
    // The argument list is variadic, so its end must be passed as a real char pointer; a bare NULL
    // may have another type and size. The environment follows after it.
    execle(program, program, installDir, logDir, static_cast<char*>(nullptr), environment);
    return 127;
}

// Lists the recorded folders in file order. Text that does not parse, or that has no "install"
// array, gives an empty list and no error, so callers compare with the full list they expect.
QStringList InstallDirs(const QString& historyPath)
{
    QStringList dirs;
    for (const QJsonValue& record : QJsonDocument::fromJson(ReadFile(historyPath)).object()["install"].toArray()) {
        dirs << record["installDir"].toString();
    }
    return dirs;
}

// Home and log folder are separate trees, so a test can tell what the program did to the user's
// home from what it logged. Both are new for each test, since GoogleTest builds a fixture object
// per test.
class DeployLedgerTest : public ::testing::Test {
protected:
    QString History() const { return home.Join(".zolva/zolva-sw-deploy-ledger.json"); }
    QString Log() const { return logs.Join("zolva-sw-deploy-ledger.json.log"); }

    TempTree home;
    TempTree logs;
};

TEST_F(DeployLedgerTest, WithoutArgumentsPrintsUsageAndTouchesNothing)
{
    const RunResult result = RunProgram({}, home.Path());
    // Missing arguments end with 1 and the usage on the standard output, while refused arguments
    // end with 3 and write to the standard error.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "Usage: deploy-ledger <install-dir> [log-dir]\n");
    EXPECT_TRUE(QDir(home.Path()).isEmpty());
}

// Options are never taken for a folder: the usage is asked for with -h or
// --help, anything else starting with "-" is refused with it, and so is an
// empty installation folder.
TEST_F(DeployLedgerTest, OptionsAndEmptyFoldersAreNeverRecorded)
{
    // Asked-for usage goes to the standard output with code 0; after a refusal the same text
    // follows the reason on the standard error. The cases with a second argument show that an
    // option is refused in either place, and that a usable log folder does not rescue an empty
    // installation folder.
    const QByteArray usage = "Usage: deploy-ledger <install-dir> [log-dir]\n";
    const struct {
        QStringList arguments;
        int exitCode;
        QByteArray output;
        QByteArray errors;
    } cases[] = {
        {{"--help"}, 0, usage, ""},
        {{"-h"}, 0, usage, ""},
        {{"--version"}, 3, "", "deploy-ledger: unknown option '--version'\n" + usage},
        {{"-x", logs.Path()}, 3, "", "deploy-ledger: unknown option '-x'\n" + usage},
        {{"/opt/x", "--log"}, 3, "", "deploy-ledger: unknown option '--log'\n" + usage},
        {{""}, 3, "", "deploy-ledger: the installation folder is empty\n" + usage},
        {{"", logs.Path()}, 3, "", "deploy-ledger: the installation folder is empty\n" + usage},
    };
    for (const auto& one : cases) {
        const RunResult result = RunProgram(one.arguments, home.Path());
        EXPECT_EQ(result.exitCode, one.exitCode) << one.arguments.join(' ').toStdString();
        EXPECT_EQ(result.output, one.output) << one.arguments.join(' ').toStdString();
        EXPECT_EQ(result.errors, one.errors) << one.arguments.join(' ').toStdString();
        EXPECT_TRUE(QDir(home.Path()).isEmpty()) << one.arguments.join(' ').toStdString();
        // The refusal comes before the log is opened: no log appears even in the cases that name a
        // valid log folder.
        EXPECT_FALSE(QFile::exists(Log())) << one.arguments.join(' ').toStdString();
    }
}

// A folder given relative to the working folder is recorded as the folder
// it names.
TEST_F(DeployLedgerTest, ARelativeFolderIsRecordedAbsolute)
{
    TempTree work;
    // Neither "product" nor "a" exists in the working folder, so the ".." and the closing slash
    // have to be resolved on the text of the path, without help from the file system.
    for (const QString& given : {QString("product"), QString("./a/../product/")}) {
        ASSERT_EQ(RunProgram({given, logs.Path()}, home.Path(), work.Path()).exitCode, 0);
    }
    // The working folder as the system names it, links resolved.
    const QString expected = QFileInfo(work.Path()).canonicalFilePath() + "/product";
    // Both runs name the same folder and both are recorded; the history is a list of
    // installations, not a set of folders.
    EXPECT_EQ(InstallDirs(History()), QStringList({expected, expected}));
}

TEST_F(DeployLedgerTest, NewUserGetsAOneLineHistoryWithOneRecord)
{
    const RunResult result = RunProgram({"/opt/product", logs.Path()}, home.Path());
    ASSERT_EQ(result.exitCode, 0);
    const QByteArray content = ReadFile(History());
    // The JSON is written compactly, without even a closing line feed.
    EXPECT_FALSE(content.contains('\n'));
    EXPECT_FALSE(content.contains(' ') && !content.contains("\"rfc3339\":\""));
    const QJsonObject root = QJsonDocument::fromJson(content).object();
    ASSERT_EQ(root.keys(), QStringList({"install"}));
    const QJsonArray install = root["install"].toArray();
    ASSERT_EQ(install.size(), 1);
    const QJsonObject record = install[0].toObject();
    EXPECT_EQ(record["installDir"].toString(), "/opt/product");
    // The time is counted in seconds since 1970; the bound is passed by any clock set later than
    // November 2023 and catches a stamp of zero.
    EXPECT_GT(record["timeStamp"].toInteger(), 1700000000);
    // The order of the members is checked on the raw text because QJsonObject sorts its keys and
    // would hide a change.
    EXPECT_TRUE(content.startsWith("{\"install\":[{\"timeStamp\":"));
    EXPECT_TRUE(content.contains(",\"rfc3339\":\"") && content.contains(",\"installDir\":\"/opt/product\"}]}"));

    const QStringList logLines = QString::fromUtf8(ReadFile(Log())).split('\n', Qt::SkipEmptyParts);
    // The log text is compared letter by letter, spelling included, so a changed message has to be
    // changed here as well. The first line names the history before anything is done with it, and
    // the last one tells that it is being written.
    EXPECT_EQ(logLines.first(), "Dumping install information to file: " + History());
    EXPECT_TRUE(logLines.contains("New dump will be created"));
    EXPECT_TRUE(logLines.contains("Creating directory: " + home.Join(".zolva")));
    EXPECT_EQ(logLines.last(), "Writting JSON file: " + History());
}

// A folder name is recorded as it is, but in the log it stays on its line:
// its line feed cannot add a line of its own.
TEST_F(DeployLedgerTest, AFolderWithALineFeedStaysOnItsLogLine)
{
    // The text imitates a genuine log line, so if the line feed went through unescaped, the log
    // would seem to report a file that was never written.
    const QString forged = "Writting JSON file: /forged";
    // Besides the line feed the name carries a carriage return and a terminal sequence, which
    // could overwrite or clear what a reader sees on the screen.
    const QString folder = "/opt/x\n" + forged + "\r\x1b[2J";
    ASSERT_EQ(RunProgram({folder, logs.Path()}, home.Path()).exitCode, 0);
    // The history keeps the exact name, because JSON has its own escapes for these characters; the
    // log's escaping must not leak into it.
    EXPECT_EQ(InstallDirs(History()), QStringList({folder}));

    const QStringList logLines = QString::fromUtf8(ReadFile(Log())).split('\n', Qt::SkipEmptyParts);
    EXPECT_FALSE(logLines.contains(forged)) << logLines.join('\n').toStdString();
    const QStringList values = logLines.filter("installDir=");
    ASSERT_EQ(values.size(), 1);
    // In the log the control characters appear as visible text, a backslash followed by n, r or
    // x1b, while the printable rest of the name is unchanged.
    EXPECT_TRUE(values.first().endsWith(", installDir=/opt/x\\n" + forged + "\\r\\x1b[2J"))
        << values.first().toStdString();
    EXPECT_EQ(logLines.last(), "Writting JSON file: " + History());
}

// The members stand in an order that is not alphabetical, so reading and writing through a sorted
// map would put "alpha" first and fail. The comparison is made on the bytes: the text before and
// after the new record has to be as it was.
TEST_F(DeployLedgerTest, ExistingMembersAreKeptInOrderAndInstallIsExtended)
{
    home.WriteFile(".zolva/zolva-sw-deploy-ledger.json",
                   R"({"zeta":1,"install":[{"timeStamp":1,"rfc3339":"x","installDir":"/first"}],"alpha":[true]})");
    ASSERT_EQ(RunProgram({"/second", logs.Path()}, home.Path()).exitCode, 0);
    const QByteArray content = ReadFile(History());
    EXPECT_TRUE(content.startsWith(R"({"zeta":1,"install":[{"timeStamp":1,"rfc3339":"x","installDir":"/first"},{)"));
    EXPECT_TRUE(content.endsWith(R"("installDir":"/second"}],"alpha":[true]})"));
}

TEST_F(DeployLedgerTest, Utf16HistoryIsReadAndWrittenBackAsUtf8)
{
    const QString text = QString::fromUtf8(R"({"note":"gr\u00fc\u00df","install":[]})");
    // The two bytes are the byte order mark of little-endian UTF-16; the length is given
    // explicitly, and the text follows with two bytes per unit, hence the size times 2.
    QByteArray utf16("\xFF\xFE", 2);
    utf16 += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    home.WriteFile(".zolva/zolva-sw-deploy-ledger.json", utf16);
    ASSERT_EQ(RunProgram({"/x", logs.Path()}, home.Path()).exitCode, 0);
    const QByteArray content = ReadFile(History());
    // The output starts directly with the brace, so no byte order mark is written, and the escaped
    // letters come back as plain UTF-8 bytes.
    EXPECT_TRUE(content.startsWith("{\"note\":\"gr\xc3\xbc\xc3\x9f\",\"install\":[{"));
    EXPECT_TRUE(QFile(Log()).open(QIODevice::ReadOnly));
    EXPECT_TRUE(ReadFile(Log()).contains("Imported old dump file"));
}

TEST_F(DeployLedgerTest, UnusableHistoryIsKeptAsideBeforeANewOneStarts)
{
    // One text is valid JSON whose root is not an object, the other breaks off in the middle; both
    // count as unusable.
    for (const QByteArray& broken : {QByteArray("[1,2,3]"), QByteArray("{\"install\": [")}) {
        // Clears the file kept aside in the previous turn, which would otherwise be counted again
        // below.
        QDir(home.Join(".zolva")).removeRecursively();
        home.WriteFile(".zolva/zolva-sw-deploy-ledger.json", broken);
        ASSERT_EQ(RunProgram({"/x", logs.Path()}, home.Path()).exitCode, 0);
        const QJsonObject root = QJsonDocument::fromJson(ReadFile(History())).object();
        EXPECT_EQ(root["install"].toArray().size(), 1);
        const QStringList aside = QDir(home.Join(".zolva")).entryList({"*.invalid.*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << broken.toStdString();
        // The old content has to survive byte for byte, so that it can still be repaired by hand.
        EXPECT_EQ(ReadFile(home.Join(".zolva/" + aside.first())), broken);
    }
}

// Unlike an unusable history, this one is a proper object whose other members may matter to
// someone. It is therefore neither moved aside nor overwritten: the run fails, and the file keeps
// its exact bytes.
TEST_F(DeployLedgerTest, InstallThatIsNotAnArrayStaysAndTheRunFails)
{
    for (const QByteArray history : {R"({"install":"x"})", R"({"install":{"a":1},"other":[2]})"}) {
        home.WriteFile(".zolva/zolva-sw-deploy-ledger.json", history);
        const RunResult result = RunProgram({"/x", logs.Path()}, home.Path());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(ReadFile(History()), history);
        EXPECT_FALSE(ReadFile(Log()).contains("Added new install info"));
        // Compares just the beginning, as the message about the log file comes after this line.
        EXPECT_TRUE(result.errors.startsWith("deploy-ledger: the installation was not recorded: Cannot add to JSON "
                                             "file: " +
                                             History().toUtf8() + " (its \"install\" member is not a list)\n"))
            << result.errors.toStdString();
    }
}

TEST_F(DeployLedgerTest, UnwritableHistoryFolderFailsAndKeepsNothingHalfWritten)
{
    // A plain file at the folder's name stops the program even when the tests run as root, whom
    // permission bits would not stop. The lock file would lie inside that folder, so it is the
    // lock that is reported as the reason.
    home.WriteFile(".zolva", "a file where the folder should be");
    const RunResult result = RunProgram({"/x", logs.Path()}, home.Path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(ReadFile(Log()).contains("Cannot write JSON file: " + History().toUtf8()));
    // The reason and where the log is, for the user who ran it.
    EXPECT_EQ(result.errors, "deploy-ledger: the installation was not recorded: Cannot write JSON file: " +
                                 History().toUtf8() + " (its lock file " + History().toUtf8() +
                                 ".lock cannot be taken)\ndeploy-ledger: log file: " + Log().toUtf8() + "\n");
    // A failure is written to the standard error alone, so a caller who reads the standard output
    // gets nothing that looks like a result.
    EXPECT_TRUE(result.output.isEmpty());
    EXPECT_EQ(ReadFile(home.Join(".zolva")), "a file where the folder should be");
}

TEST_F(DeployLedgerTest, TwentyRunsAtOnceKeepEveryRecord)
{
    // The history starts with a record of its own, so the test also notices when the runs keep
    // each other's records but lose what was there before.
    home.WriteFile(".zolva/zolva-sw-deploy-ledger.json", R"({"install":[{"installDir":"/before"}]})");
    QStringList expected {"/before"};
    // QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> runs;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.Path());
    // Every run is started before the first one is awaited, so their reading
    // and writing of the one history overlap.
    for (int i = 0; i < 20; ++i) {
        const QString installDir = "/opt/product-" + QString::number(i);
        expected << installDir;
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->setProcessEnvironment(environment);
        // Each run gets its own log folder; one shared log would add a second point of contention
        // that this test is not about.
        runs.back()->start(DEPLOY_LEDGER_PROGRAM, {installDir, logs.MakeDir(QString::number(i))});
    }
    for (const auto& run : runs) {
        ASSERT_TRUE(run->waitForFinished(30000));
        EXPECT_EQ(run->exitCode(), 0) << run->readAllStandardError().toStdString();
    }
    QStringList dirs = InstallDirs(History());
    // New records are appended, so the earlier one must still be first, whatever order the runs
    // came in.
    EXPECT_EQ(dirs.first(), "/before");
    // Which run takes the lock first is left to chance, so both lists are sorted; a lost or
    // doubled record still makes them differ.
    dirs.sort();
    expected.sort();
    EXPECT_EQ(dirs, expected);
    // Only the history and its lock file: no staging file is left behind.
    EXPECT_EQ(QDir(home.Join(".zolva")).entryList(QDir::Files | QDir::Hidden),
              QStringList({"zolva-sw-deploy-ledger.json", "zolva-sw-deploy-ledger.json.lock"}));
}

// The history may be a link, for instance into a folder the user keeps elsewhere. The record has
// to reach the file behind it while the link stays a link; replacing the name with a new file
// would cut the two apart.
TEST_F(DeployLedgerTest, SymlinkedHistoryKeepsItsLinkAndTheTargetGetsTheRecord)
{
    struct Case {
        const char* name;
        // This text goes into the link unchanged. A relative one counts from the folder the link
        // lies in, so "../kept/history.json" inside .zolva leads to kept/history.json in the home.
        QString linkText;
        QString targetPath;
        QByteArray targetContent;  // null: the link leads to nothing yet
        QStringList expectedDirs;
    };
    const QString absoluteTarget = home.Join("kept/absolute.json");
    const QByteArray oldHistory = R"({"install":[{"installDir":"/old"}]})";
    const QList<Case> cases {
        {"relative link", "../kept/history.json", home.Join("kept/history.json"), oldHistory, {"/old", "/new"}},
        {"absolute link", absoluteTarget, absoluteTarget, oldHistory, {"/old", "/new"}},
        {"link to nothing", "../kept/fresh.json", home.Join("kept/fresh.json"), QByteArray(), {"/new"}},
        {"link to an unusable file", "../kept/broken.json", home.Join("kept/broken.json"), "[1,", {"/new"}},
    };
    home.MakeDir("kept");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QDir(home.Join(".zolva")).removeRecursively();
        home.MakeDir(".zolva");
        // The null array marks the case without a target: no file is made, the link dangles, and
        // the program has to create the file it names.
        if (!test.targetContent.isNull()) {
            ZolvaInstaller::Testing::WriteFileAt(test.targetPath, test.targetContent);
            // Reading for the group gives the file the mode 0640, which is compared after the run.
            QFile::setPermissions(test.targetPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        }
        ASSERT_EQ(symlink(test.linkText.toUtf8().constData(), History().toUtf8().constData()), 0);

        ASSERT_EQ(RunProgram({"/new", logs.Path()}, home.Path()).exitCode, 0);
        if (test.targetContent == "[1,") {
            // The unusable history is kept aside under its own name (the
            // link moves aside), and the file it led to stays as it was.
            EXPECT_EQ(ReadFile(test.targetPath), "[1,");
            EXPECT_FALSE(QFileInfo(History()).isSymLink());
            EXPECT_EQ(InstallDirs(History()), test.expectedDirs);
            // QDir::System makes the listing include links that lead nowhere, so the moved link
            // would be found even if its target had been lost.
            const QStringList aside =
                QDir(home.Join(".zolva")).entryList({"zolva-sw-deploy-ledger.json.invalid.*"}, QDir::AllEntries | QDir::System);
            ASSERT_EQ(aside.size(), 1);
            // The link was renamed within its folder, so its relative text still leads to the same
            // file.
            EXPECT_EQ(QFileInfo(home.Join(".zolva/" + aside.first())).symLinkTarget(),
                      QFileInfo(test.targetPath).absoluteFilePath());
            continue;
        }
        EXPECT_EQ(QFileInfo(History()).symLinkTarget(), QFileInfo(test.targetPath).absoluteFilePath());
        // Reading the target by its own path, not through the link, proves that the record arrived
        // there.
        EXPECT_EQ(InstallDirs(test.targetPath), test.expectedDirs);
        EXPECT_TRUE(QFileInfo(History()).isSymLink());
        // Compares the mode where a history existed before; the dangling link had no earlier mode
        // to keep.
        if (test.targetContent == oldHistory) {
            struct stat info {};
            ASSERT_EQ(stat(test.targetPath.toUtf8().constData(), &info), 0);
            // The mask 07777 drops the file type bits. 0640 is reading and writing for the owner
            // and reading for the group, so a file put in place of the old one has to take over
            // its mode.
            EXPECT_EQ(info.st_mode & 07777, 0640u);
        }
    }
}

// Root recording into a user's home (HOME kept by the command that gave root
// its rights): nothing of the user's is followed, moved or written.
class DeployLedgerAsRootTest : public DeployLedgerTest {
protected:
    // A number that is not root's is enough, since ownership is compared by id.
    static constexpr unsigned user = 47021;

    void SetUp() override
    {
        // Only root can give the home to another user and then act as that user. A skip in SetUp
        // keeps the test body from running.
        if (!ZolvaInstaller::Testing::IsRoot()) {
            GTEST_SKIP() << "needs root to meet another user's files";
        }
        ZolvaInstaller::Testing::MakeWorldUsable(home.Path().toUtf8().constData());
        // The home has to belong to the user before a test lays it out, as the user could not
        // create .zolva in it otherwise.
        ASSERT_EQ(chown(home.Path().toUtf8().constData(), user, user), 0);
    }

    // Runs `body` as the user, who lays out the home.
    void AsUser(const std::function<int()>& body)
    {
        ASSERT_EQ(ZolvaInstaller::Testing::RunAsUser(user, user, body), 0);
    }

    // Belongs to root and stands for the system's files that the user's links point at.
    TempTree system;
};

TEST_F(DeployLedgerAsRootTest, AHistoryLinkedByTheUserToRootsFileTouchesNothing)
{
    // The target is a valid history, so nothing about its content would stop the program from
    // recording into it; whatever makes the run fail has to be the link's owner.
    const QString rootsFile = system.WriteFile("shadow", R"({"install":[]})");
    const QString history = History();
    AsUser([&] {
        return mkdir(QFile::encodeName(home.Join(".zolva")).constData(), 0755) == 0 &&
                       symlink(QFile::encodeName(rootsFile).constData(), QFile::encodeName(history).constData()) == 0
                   ? 0
                   : 1;
    });
    const RunResult result = RunProgram({"/opt/product", logs.Path()}, home.Path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.errors.contains("belongs to another user")) << result.errors.toStdString();
    EXPECT_EQ(ReadFile(rootsFile), R"({"install":[]})");
    // The listing also rules out a lock, a staging file or a copy kept aside next to the link's
    // target.
    EXPECT_EQ(QDir(system.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"shadow"}));
    EXPECT_TRUE(QFileInfo(history).isSymLink());
    // The refusal comes before the lock is made, so the user's folder gets no file owned by root
    // either.
    EXPECT_FALSE(ZolvaInstaller::Testing::IsPresent(history + ".lock"));
}

// Here the folder is the link, not the history in it. Root may write to the target, so without the
// check for the link's owner the run would succeed and leave its files in root's folder.
TEST_F(DeployLedgerAsRootTest, AHistoryFolderLinkedByTheUserIsNotUsed)
{
    const QString rootsFolder = system.MakeDir("etc");
    const QString folder = home.Join(".zolva");
    AsUser([&] {
        return symlink(QFile::encodeName(rootsFolder).constData(), QFile::encodeName(folder).constData()) == 0 ? 0 : 1;
    });
    const RunResult result = RunProgram({"/opt/product", logs.Path()}, home.Path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.errors.contains("is a link of another user")) << result.errors.toStdString();
    EXPECT_TRUE(QDir(rootsFolder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

TEST_F(DeployLedgerAsRootTest, ALinkAtTheLogsNameInASharedFolderLeavesItsTargetAlone)
{
    const QString rootsFile = system.WriteFile("passwd", "root's content");
    ZolvaInstaller::Testing::MakeWorldUsable(logs.Path().toUtf8().constData());
    // 01777 is the mode of a shared folder such as /tmp: all may create entries, and the sticky
    // bit keeps others from removing them. This is what lets the user take the log's name before
    // the program does.
    ASSERT_EQ(chmod(logs.Path().toUtf8().constData(), 01777), 0);
    const QString log = Log();
    AsUser([&] {
        return symlink(QFile::encodeName(rootsFile).constData(), QFile::encodeName(log).constData()) == 0 ? 0 : 1;
    });
    // Root's own history, so that the run itself goes through.
    const TempTree rootsHome;
    const RunResult result = RunProgram({"/opt/product", logs.Path()}, rootsHome.Path());
    EXPECT_EQ(result.exitCode, 0) << result.errors.toStdString();
    EXPECT_EQ(ReadFile(rootsFile), "root's content");
    // The link at the log's name has given way to a regular file, and the next check shows that
    // the log of this run went into it.
    EXPECT_FALSE(QFileInfo(log).isSymLink());
    EXPECT_TRUE(ReadFile(log).contains("Dumping install information"));
}

// An empty log-folder argument counts as none (the log never goes to the root).
TEST_F(DeployLedgerTest, WithoutALogFolderTheLogFolderGoesAwayUnlessTheRunFails)
{
    // The program makes its log folder in /tmp; a private /tmp (a test folder
    // mounted over it in a mount namespace of the run's own) shows what it leaves.
    struct Case {
        const char* name;
        // An empty list passes no argument at all, while a list with an empty string passes an
        // argument of length zero; both must behave alike.
        QStringList logFolderArgument;
        bool blockHistoryFolder;
        int exitCode;
        // A failed run leaves its log folder so that the reason can be read, a successful one
        // removes it.
        int logFoldersLeft;
    };
    for (const Case& test : {Case {"success", {}, false, 0, 0}, Case {"failure", {}, true, 1, 1},
                             Case {"empty log folder, success", {""}, false, 0, 0},
                             Case {"empty log folder, failure", {""}, true, 1, 1}}) {
        SCOPED_TRACE(test.name);
        // This folder is seen as /tmp by the program and under its own path by the test, so
        // "/tmp/home" there is the "home" made here.
        TempTree privateTmp;
        privateTmp.MakeDir("home");
        if (test.blockHistoryFolder) {
            privateTmp.WriteFile("home/.zolva", "a file where the folder should be");
        }
        // The mount hides whatever was in /tmp before, possibly the built program too, so a copy
        // is placed where it can be seen afterwards.
        ASSERT_TRUE(QFile::copy(DEPLOY_LEDGER_PROGRAM, privateTmp.Join("deploy-ledger")));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", "/tmp/home");
        process.setProcessEnvironment(environment);
        // The first word after the script becomes $0, here the folder to mount, and the rest
        // becomes "$@", whose quotes keep an empty argument from vanishing. Private propagation
        // keeps the mount out of the surrounding system. The script ends with 125 when the mount
        // fails, a code that the cases do not expect from the program.
        process.start("unshare", QStringList {"--mount", "--propagation", "private", "sh", "-c",
                                              "mount --bind \"$0\" /tmp || exit 125; exec /tmp/deploy-ledger /opt/x \"$@\"",
                                              privateTmp.Path()} +
                                     test.logFolderArgument);
        ASSERT_TRUE(process.waitForFinished(10000));
        if (process.exitCode() == 125 || process.error() == QProcess::FailedToStart ||
            process.readAllStandardError().contains("unshare failed")) {
            GTEST_SKIP() << "no private mount namespace here";
        }
        EXPECT_EQ(process.exitCode(), test.exitCode);
        const QStringList logFolders = QDir(privateTmp.Path()).entryList({"tmpjsonlogdir.*"}, QDir::Dirs);
        // Has to be an assertion that ends the test, because the next step reads the first entry
        // of this list.
        ASSERT_EQ(logFolders.size(), test.logFoldersLeft);
        if (test.logFoldersLeft) {
            EXPECT_TRUE(ReadFile(privateTmp.Join(logFolders.first() + "/zolva-sw-deploy-ledger.json.log"))
                            .contains("Cannot write JSON file: /tmp/home/.zolva/zolva-sw-deploy-ledger.json"));
        } else {
            EXPECT_EQ(InstallDirs(privateTmp.Join("home/.zolva/zolva-sw-deploy-ledger.json")), QStringList({"/opt/x"}));
        }
    }
}

TEST_F(DeployLedgerTest, WithoutHomeTheHistoryGoesToTheHomeOfThePasswordDatabase)
{
    if (!ZolvaInstaller::Testing::IsRoot()) {
        GTEST_SKIP() << "needs root to run as a user whose home is not this test's";
    }
    // The password database is asked instead of assuming a path, as the home of this user differs
    // between systems.
    const struct passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const QString nobodyHome = QString::fromLocal8Bit(nobody->pw_dir);
    // The program runs without root's rights here and has to be able to create its log in this
    // folder.
    ZolvaInstaller::Testing::MakeWorldUsable(logs.Path().toUtf8().constData());
    // A home taken as empty text would turn the history's path into /.zolva. Whether that folder
    // was there before is remembered, so that one that already existed is not blamed on the run.
    const bool rootFolderExisted = QFileInfo::exists("/.zolva");
    for (const char* home : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(home ? "empty HOME" : "HOME unset");
        const QByteArray logDir = logs.Path().toUtf8();
        const ZolvaInstaller::Testing::ReachableProgram program(DEPLOY_LEDGER_PROGRAM);
        // The result is not checked, since it depends on whether this user's home exists and can
        // be written; the first log line already shows which home was chosen.
        ZolvaInstaller::Testing::RunUnprivileged(
            [&] { return ExecProgram("/x", logDir.constData(), home, program.Path().c_str()); });
        const QStringList logLines = QString::fromUtf8(ReadFile(Log())).split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(logLines.isEmpty());
        EXPECT_EQ(logLines.first(), "Dumping install information to file: " + nobodyHome + "/.zolva/zolva-sw-deploy-ledger.json");
        EXPECT_EQ(QFileInfo::exists("/.zolva"), rootFolderExisted);
    }
}

TEST_F(DeployLedgerTest, WithoutAnyHomeNothingIsWritten)
{
    if (!ZolvaInstaller::Testing::IsRoot()) {
        GTEST_SKIP() << "needs root to run as a user the password database does not know";
    }
    const unsigned unknownUser = 3987654;
    // The test means nothing if the id happens to have an entry, so this is made certain first.
    ASSERT_EQ(getpwuid(unknownUser), nullptr);
    ZolvaInstaller::Testing::MakeWorldUsable(logs.Path().toUtf8().constData());
    const bool rootFolderExisted = QFileInfo::exists("/.zolva");
    const QByteArray logDir = logs.Path().toUtf8();
    const ZolvaInstaller::Testing::ReachableProgram program(DEPLOY_LEDGER_PROGRAM);
    EXPECT_EQ(ZolvaInstaller::Testing::RunAsUser(
                  unknownUser, unknownUser,
                  [&] { return ExecProgram("/x", logDir.constData(), nullptr, program.Path().c_str()); }),
              1);
    // Compares the whole log: without a home the program reports this one line and does not go on
    // to name or write a history.
    EXPECT_EQ(ReadFile(Log()),
              "Cannot write JSON file: no home folder (HOME is not set and the password database names none)\n");
    EXPECT_EQ(QFileInfo::exists("/.zolva"), rootFolderExisted);
    // The log folder must not become a substitute for the missing home, so the log is the one
    // entry in it.
    EXPECT_EQ(QDir(logs.Path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"zolva-sw-deploy-ledger.json.log"}));
}

TEST(DeployLedgerInProcess, HomeComesFromTheEnvironmentOrElseThePasswordDatabase)
{
    const struct passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    // Copied into a string because getpwuid returns a record in static storage, which a later
    // lookup may overwrite.
    const std::string databaseHome = user->pw_dir;
    {
        const EnvironmentOverride home("HOME", "/somewhere/else");
        EXPECT_EQ(getHomeDir(), "/somewhere/else");
    }
    // An empty HOME counts the same as an unset one. The cast gives both list entries one type,
    // which the loop needs to deduce the list.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        const EnvironmentOverride home("HOME", value);
        EXPECT_EQ(getHomeDir(), databaseHome) << (value ? "empty" : "unset");
    }
}

// Calls Run in this process because the time is passed in as an argument, which a run of the
// program would take from the clock.
TEST(DeployLedgerInProcess, TimeStampKeepsTheFull64BitValue)
{
    TempTree home;
    TempTree logs;
    const QByteArray previous = qgetenv("HOME");
    qputenv("HOME", home.Path().toUtf8());
    // Lies above 2147483647, the largest signed 32-bit number; cut to that size it would turn into
    // -192522496.
    const std::time_t after2038 = 4102444800;  // 2100-01-01
    std::ostringstream console;
    EXPECT_EQ(ZolvaInstaller::DeployLedger::Run({"/x", logs.Path().toStdString()}, after2038, console), 0);
    qputenv("HOME", previous);
    const QJsonObject record =
        QJsonDocument::fromJson(ReadFile(home.Join(".zolva/zolva-sw-deploy-ledger.json"))).object()["install"][0].toObject();
    // Checked in the history and in the log, as the two are separate outputs and either could
    // narrow the number on its own.
    EXPECT_EQ(record["timeStamp"].toInteger(), 4102444800LL);
    EXPECT_TRUE(ReadFile(logs.Join("zolva-sw-deploy-ledger.json.log")).contains("timeStamp=4102444800, rfc3339="));
    EXPECT_EQ(FormatRfc3339(after2038).substr(0, 4), "2100");
}

TEST(DeployLedgerInProcess, FailedWriteLeavesTheOldFileIntact)
{
    TempTree folder;
    const QString path = folder.WriteFile("history.json", "{\"install\":[]}");
    ZolvaInstaller::Testing::MakeWorldUsable(folder.Path().toUtf8().constData());
    // Others may write the file itself, so writing in place would succeed and destroy the old
    // content; the test would notice that.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
    // A folder that refuses new files (the staging file) must not cost the old content.
    QFile::setPermissions(folder.Path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    // Root could create files in the folder in spite of its mode, so the write runs without root's
    // rights.
    const int result = ZolvaInstaller::Testing::RunUnprivileged([&] {
        // The new document is an empty object, which differs from the old content, so even a
        // completed write would be seen.
        rapidjson::Document document;
        document.SetObject();
        // Success is turned into 1 and refusal into 0, so the expected 0 means that the write was
        // reported as failed.
        return WriteJSONFile(path.toStdString(), document) ? 1 : 0;
    });
    // Gives the owner back the right to write, without which the folder's content could not be
    // removed afterwards.
    QFile::setPermissions(folder.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(path), "{\"install\":[]}");
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files), QStringList({"history.json"}));
}

}  // namespace
