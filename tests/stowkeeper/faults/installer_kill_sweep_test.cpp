// Silent installer runs of the four-component offline package cut short at
// points spread over a whole install, modify, repair and removal: at the
// chosen change of any file by the installer or any program it started
// (back-end runs, the session's completion, the removing copy), every
// process of the run dies at its next change, as in a crash of the machine.
// Then the same command runs again, and must end as the uninterrupted
// command does: the same installed files with the same modes and the same
// registrations, or a refusal when nothing was left to do; the cache
// database stays usable throughout. A rerun that did its work leaves nothing
// of the killed run behind either (partial and temporary files, session
// files, caches of packages no longer registered, the installer's and the
// back end's folders and state after the last product went). A rerun that
// refuses because the kill came after the work finishes the killed run's
// end too: after a removal, the installer and the back end must not stay,
// after an install the consent answer is saved and the product's state
// manifest written. Every state manifest records what the uninterrupted
// command's does (dates aside).
// What else a refusing rerun leaves, and an emptied product folder, are
// counted by kind.
//
// Each command's kill points are spread evenly over the changes its
// uninterrupted run makes and dealt to a few shards (one ctest each). With
// ZOLVA_FULL_KILL_SWEEP set, every change is a kill point. A database
// transaction is a handful of changes among thousands, so a sweep of its
// own kills at changes of the cache database and its journal only.
#include "tests/support/backend_inspection.h"
#include "tests/support/folder_copies.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/recorded_state.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <limits>
#include <map>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {
namespace installer_kill_sweep_test {

using namespace OfflineProduct;

// Kill points per command, and the shards they are dealt to.
constexpr int pointsPerCommand = 72;
constexpr int shards = 6;
constexpr int databasePointsPerCommand = 48;
constexpr int databaseShards = 2;

const QStringList allComponents = {"--components", componentIds.join(':')};
const QStringList keptComponents = {"--components", QStringList{coreId, docsId, pluginsId}.join(':')};

// The registrations with everything they name, without record ids (an
// interrupted run may number rows differently).
const QString registrations =
    "SELECT c.id, c.version, c.language, c.type, p.id, d.id, d.path, k.id, k.version, k.installer_id, "
    "k.installer_cache_path, k.download_cache_path FROM component_owner o "
    "JOIN component c ON c.record_id = o.component LEFT JOIN component p ON p.record_id = o.product "
    "JOIN install_dir d ON d.record_id = o.install_dir LEFT JOIN package k ON k.record_id = o.package "
    "ORDER BY c.id, p.id";

// Makes this process the one that the orphans of a killed run are handed
// to, so that the sweep can wait for them.
void AdoptOrphans()
{
    static const bool adopted = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    ASSERT_TRUE(adopted);
}

// Waits for every child of this process: the programs a killed installer had
// started (its own QProcess is reaped already).
void AwaitOrphans()
{
    for (;;) {
        QList<pid_t> orphans;
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool numeric = false;
            const pid_t pid = pid_t(entry.toInt(&numeric));
            if (!numeric) {
                continue;
            }
            // A process may end while the list is read.
            QFile file("/proc/" + entry + "/stat");
            const QByteArray stat = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            const qsizetype close = stat.lastIndexOf(')');
            if (close < 0) {
                continue;
            }
            const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
            if (fields.size() > 1 && fields.at(1).toInt() == ::getpid()) {
                orphans.append(pid);
            }
        }
        if (orphans.isEmpty()) {
            return;
        }
        for (const pid_t pid : orphans) {
            ::waitpid(pid, nullptr, 0);
        }
    }
}

struct Command {
    const char* name;
    QString action;
    QStringList extra;
};

const Command commands[] = {
    {"Install", "install", allComponents},
    {"Modify", "modify", keptComponents},
    {"Repair", "repair", {}},
    {"Remove", "remove", {}},
};

struct Shard {
    const Command* command;
    int index;
    bool databaseOnly = false; // kills at changes of the cache database only
};

void PrintTo(const Shard& shard, std::ostream* os)
{
    *os << shard.command->name << (shard.databaseOnly ? " database " : " ") << shard.index;
}

// What a command leaves that must be the same after an interrupted one and
// its rerun as after an uninterrupted one.
struct Outcome {
    TreeSnapshot files;
    QMap<QString, QString> modes;
    QStringList rows;
    QStringList entries; // every path below the home and the installation folder, logs aside
    QStringList emptyFolders; // those of the entries that are empty folders
    QMap<QString, QString> states; // what each state manifest below the home records, dates aside

    bool operator==(const Outcome&) const = default;
};

class InstallerKillSweepTest : public ::testing::TestWithParam<Shard> {
protected:
    InstallerKillSweepTest() { ServePackageFolder(server, package); }

    void SetUp() override { AdoptOrphans(); }

    QString Saved() const { return QDir(package.Root()).filePath("saved"); }
    QString Counter() const { return QDir(package.Root()).filePath("changes"); }

    QStringList Arguments(const Command& command) const
    {
        return runs.ActionArguments(command.action, OfflineProduct::productId, productVersion,
                                    command.action == "install" ? installDir : QString()) +
               command.extra;
    }

    SilentRunResult Run(const Command& command, const QProcessEnvironment& environment) const
    {
        const SilentRunResult result = runs.Run(Arguments(command), environment);
        AwaitOrphans();
        return result;
    }

    SilentRunResult Run(const Command& command) const { return Run(command, runs.Environment()); }

    // Runs the command with every process of it killed from the change `at`
    // on (0: never), and waits for all of them; the number of changes
    // counted, and whether a kill came.
    long RunKilledAt(const Command& command, long at, bool& killed) const
    {
        QFile::remove(Counter());
        QProcessEnvironment environment = runs.Environment();
        if (GetParam().databaseOnly) {
            environment.insert("ZOLVA_FAULT_PATH", RunDatabaseFile(package));
        }
        environment.insert("LD_PRELOAD",
                           (environment.value("LD_PRELOAD") + " " + ZOLVA_FAULT_SHIM_LIBRARY).trimmed());
        environment.insert("ZOLVA_FAULT_KILL_AT", QString::number(at > 0 ? at : std::numeric_limits<int>::max()));
        environment.insert("ZOLVA_FAULT_COUNTER", Counter());
        if (at == 0) {
            const SilentRunResult result = Run(command, environment);
            killed = result.crashed;
            EXPECT_EQ(result.exitCode, 0) << (result.standardOutput + result.standardError).toStdString();
        } else {
            QString logFolder;
            const std::unique_ptr<QProcess> process = runs.Start(Arguments(command), environment, logFolder);
            FinishRun(*process);
            AwaitOrphans();
            // The call `at` came, and its process died (the installer, or
            // a program it started, whose failure the installer then met).
            killed = QFileInfo(Counter()).size() >= at;
        }
        return QFileInfo(Counter()).size();
    }

    // The machine's state, saved and put back: the home folder with the
    // database and caches, the installation folder, and the folders of the
    // installer and the back end (a removal of the last product removes
    // them).
    QStringList StateFolders() const
    {
        return {package.Home(), installDir, package.InstallerFolder(), package.StowkeeperFolder()};
    }

    void Save() const { ASSERT_TRUE(FolderCopies(StateFolders(), Saved()).Save()); }
    void Restore() const { ASSERT_TRUE(FolderCopies(StateFolders(), Saved()).Restore()); }

    // From a fresh machine to the state the command starts from.
    void PrepareFor(const Command& command) const
    {
        if (command.action == "install") {
            return;
        }
        const SilentRunResult install = Run(commands[0]);
        ASSERT_EQ(install.exitCode, 0) << install.standardError.toStdString();
        if (command.action == "repair") {
            const QDir folder(installDir);
            ASSERT_TRUE(QFile::remove(folder.filePath(InstalledNames({docsId}).first())));
            ASSERT_EQ(::chmod(QFile::encodeName(folder.filePath(InstalledNames({coreId}).first())).constData(), 0600),
                      0);
        }
    }

    QStringList Entries() const
    {
        QStringList entries;
        for (const QString& folder : StateFolders()) {
            QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = QDir(package.Root()).relativeFilePath(it.next());
                if (!path.contains("/logs/") && !path.endsWith("/logs")) {
                    entries << path;
                }
            }
        }
        entries.sort();
        return entries;
    }

    Outcome Now() const
    {
        Outcome outcome;
        const auto isLog = [](const auto& entry) { return entry.key() == "logs" || entry.key().startsWith("logs/"); };
        outcome.files = SnapshotTree(installDir);
        outcome.files.removeIf(isLog);
        outcome.modes = ModesBelow(installDir);
        outcome.modes.removeIf(isLog);
        const QString database = RunDatabaseFile(package);
        outcome.rows = QFileInfo::exists(database) ? SqliteRows(database, registrations) : QStringList();
        outcome.entries = Entries();
        outcome.states = RecordedStatesBelow(package.Home());
        for (const QString& entry : std::as_const(outcome.entries)) {
            const QString path = QDir(package.Root()).filePath(entry);
            if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() &&
                QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
                outcome.emptyFolders << entry;
            }
        }
        return outcome;
    }

    HttpTestServer server;
    TestPackage package{Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    QString installDir = QDir(package.Root()).filePath("install");
};

// The paths whose entries differ, with what each side has ("-": nothing).
QString Differences(const QMap<QString, QString>& found, const QMap<QString, QString>& expected)
{
    QStringList differing;
    QStringList keys = found.keys() + expected.keys();
    keys.removeDuplicates();
    keys.sort();
    for (const QString& key : std::as_const(keys)) {
        if (found.value(key, "-") != expected.value(key, "-")) {
            differing << key + " " + found.value(key, "-").left(12) + " instead of " + expected.value(key, "-").left(12);
        }
    }
    return differing.mid(0, 6).join(", ");
}

// Where two texts part: a little of each from just before the first
// character that differs.
QString TextDifference(const QString& found, const QString& expected)
{
    qsizetype at = 0;
    while (at < found.size() && at < expected.size() && found.at(at) == expected.at(at)) {
        ++at;
    }
    const qsizetype from = std::max<qsizetype>(0, at - 60);
    return "..." + found.mid(from, 200) + " instead of ..." + expected.mid(from, 200);
}

// Drops the empty folders of `found` that `expected` does not have: a removal
// cut short can leave a folder it emptied, which is debris of the killed run
// (counted, not failed), not a difference in what is installed.
template <typename Map>
Map WithoutLeftEmptyFolders(Map found, const TreeSnapshot& foundFiles, const TreeSnapshot& expectedFiles)
{
    for (auto entry = foundFiles.cbegin(); entry != foundFiles.cend(); ++entry) {
        const QString& path = entry.key();
        if (entry.value() != "dir" || expectedFiles.contains(path)) {
            continue;
        }
        const auto next = foundFiles.lowerBound(path + "/");
        const bool empty = next == foundFiles.cend() || !next.key().startsWith(path + "/");
        if (empty) {
            found.remove(path);
        }
    }
    return found;
}

// A folder a removal cut short emptied, which the rerun keeps while a stale
// file list of the unregistered package still names it: counted, not failed.
constexpr const char* emptiedFolder = "emptied product folder";
// An empty folder the uninterrupted command leaves and the rerun after a
// kill does not: nothing of the killed run, counted.
constexpr const char* leftByTheUninterrupted = "empty folder only the uninterrupted command leaves";

// The installer's and the back end's folders and state after the last
// product went.
constexpr const char* unfinishedSelfRemoval = "installer, back end or their state left by an unfinished self-removal";

// The user's consent answer, which the end of an install saves.
constexpr const char* missingConsent = "missing consent file";
// The product's state in the installer cache, which the end of an install
// writes.
constexpr const char* missingStateManifest = "missing state manifest";

// What a killed run can leave behind, by where it lies (paths relative to
// the package's root); an entry the uninterrupted command has and the rerun
// does not is "missing entry".
const char* DebrisKindOf(const QString& path, bool missing, bool emptyFolder)
{
    static const QRegularExpression downloadCache("^home/(machine|user)/installer/downloads(/|$)");
    const QString name = QFileInfo(path).fileName();
    if (missing) {
        if (path == "home/zolva/yopa") {
            return missingConsent;
        }
        if (name == "state.json") {
            return missingStateManifest;
        }
        return emptyFolder ? leftByTheUninterrupted : "missing entry";
    }
    if (path.startsWith("home/.local/share/zolva/sessions/")) {
        return "session file";
    }
    if (name.endsWith(".creating")) {
        return "database being created";
    }
    if (downloadCache.match(path).hasMatch()) {
        return name.endsWith(".part") ? "partial file in the download cache"
                                      : "download cache of an unregistered package";
    }
    if (path.startsWith("install/")) {
        if (name.endsWith(".tmp") || name.endsWith(".part")) {
            return "temporary or partial file in the installation folder";
        }
        return emptyFolder ? emptiedFolder : "other entry in the installation folder";
    }
    if (name.endsWith(".part") || name.endsWith(".tmp")) {
        return "temporary or partial file elsewhere";
    }
    if (path.startsWith("stowkeeper/") || path.startsWith("installer/") || path.startsWith("home/")) {
        return unfinishedSelfRemoval;
    }
    return "other";
}

// The database's own check, with a connection that may write: a transaction a
// kill cut short is rolled back first, as every run of ours does.
QString IntegrityOf(const QString& database)
{
    if (!QFileInfo::exists(database)) {
        return "ok";
    }
    QProcess sqlite;
    sqlite.start("sqlite3", {database, "PRAGMA integrity_check;"});
    if (!sqlite.waitForFinished(60000) || sqlite.exitStatus() != QProcess::NormalExit) {
        return "sqlite3 did not finish";
    }
    return QString::fromUtf8(sqlite.readAllStandardOutput() + sqlite.readAllStandardError()).trimmed();
}

TEST_P(InstallerKillSweepTest, EveryRerunEndsAsTheUninterruptedCommand)
{
    const Command& command = *GetParam().command;
    PrepareFor(command);
    if (HasFatalFailure()) {
        return;
    }
    Save();

    // The uninterrupted command, counting the changes it makes.
    bool killed = false;
    const long changes = RunKilledAt(command, 0, killed);
    ASSERT_FALSE(killed);
    const Outcome expected = Now();
    const bool databaseOnly = GetParam().databaseOnly;
    ASSERT_GT(changes, databaseOnly ? 0 : pointsPerCommand) << "the shim counted the run's changes";

    const bool full = qEnvironmentVariableIsSet("ZOLVA_FULL_KILL_SWEEP");
    const long stride =
        full ? 1 : std::max(1L, changes / (databaseOnly ? databasePointsPerCommand : pointsPerCommand));
    std::map<std::string, int> violations;
    std::map<std::string, int> debrisByKind; // points with debris of that kind
    QStringList described;
    int points = 0;
    int debris = 0;
    int nothingLeft = 0;
    const int shardCount = GetParam().databaseOnly ? databaseShards : shards;
    for (long at = 1 + GetParam().index * stride; at <= changes; at += stride * shardCount) {
        Restore();
        RunKilledAt(command, at, killed);
        if (!killed) {
            continue; // this run made fewer changes than the uninterrupted one
        }
        ++points;
        const QString where = QString("killed at change %1 of %2: ").arg(at).arg(changes);
        const auto violation = [&](const std::string& kind, const QString& text) {
            ++violations[kind];
            described << where + QString::fromStdString(kind) + ": " + text;
        };
        if (const QString integrity = IntegrityOf(RunDatabaseFile(package)); integrity != "ok") {
            violation("database unusable after the kill", integrity);
        }
        const Outcome afterKill = Now();
        // A kill inside the self-removal can take the installer itself:
        // then there is no program left to run again.
        const bool installerGone = !QFileInfo::exists(package.InstallerProgram());
        const SilentRunResult rerun = Run(command);
        const Outcome afterRerun = Now();
        if (rerun.exitCode != 0) {
            const auto done = [&expected](const Outcome& outcome) {
                return outcome.files == expected.files && outcome.modes == expected.modes &&
                       outcome.rows == expected.rows;
            };
            if (done(afterKill) && done(afterRerun)) {
                ++nothingLeft; // the kill came after the work; the rerun refuses, changing nothing of it
            } else {
                violation("rerun failed", QString::number(rerun.exitCode) + (rerun.crashed ? " (crashed) " : " ") +
                                              (rerun.standardOutput + rerun.standardError).trimmed().left(300) +
                                              (rerun.mainLog.isEmpty() ? QString(" (no log)")
                                                                       : " log ends: " + LastLoggedText(rerun.mainLog)));
            }
        }
        if (const QString integrity = IntegrityOf(RunDatabaseFile(package)); integrity != "ok") {
            violation("database unusable after the rerun", integrity);
        }
        const TreeSnapshot files = WithoutLeftEmptyFolders(afterRerun.files, afterRerun.files, expected.files);
        const QMap<QString, QString> modes = WithoutLeftEmptyFolders(afterRerun.modes, afterRerun.files, expected.files);
        if (files != expected.files) {
            violation("files differ", Differences(files, expected.files));
        } else if (modes != expected.modes) {
            violation("modes differ", Differences(modes, expected.modes));
        }
        if (afterRerun.rows != expected.rows) {
            violation("registrations differ", afterRerun.rows.join("; ").left(300));
        }
        if (afterRerun.states != expected.states) {
            violation("state manifest differs", TextDifference(afterRerun.states.keys().join("; ") + ": " +
                                                                   afterRerun.states.values().join("; "),
                                                               expected.states.keys().join("; ") + ": " +
                                                                   expected.states.values().join("; ")));
        }
        if (afterRerun.entries != expected.entries) {
            ++debris;
            // Each kind once per point, with its first entry.
            std::map<std::string, QString> kinds;
            const auto note = [&](const QStringList& from, const QStringList& without, bool missing) {
                for (const QString& entry : from) {
                    if (std::binary_search(without.cbegin(), without.cend(), entry)) {
                        continue;
                    }
                    const QStringList& empty = missing ? expected.emptyFolders : afterRerun.emptyFolders;
                    kinds.try_emplace(DebrisKindOf(entry, missing, empty.contains(entry)), entry);
                }
            };
            note(afterRerun.entries, expected.entries, false);
            note(expected.entries, afterRerun.entries, true);
            // A rerun that did its work holds the installer's lock and
            // sweeps what killed runs left: nothing may remain. One that
            // refused (the kill came after the work) finishes what the
            // killed run left of its end: the self-removal after the last
            // product went must follow; what else it leaves is counted.
            const bool refused = rerun.exitCode != 0;
            for (const auto& [kind, entry] : kinds) {
                const std::string counted =
                    kind + (installerGone ? " (self-removal cut short)" : refused ? " (rerun refused)" : "");
                ++debrisByKind[counted];
                const bool failed = refused ? !installerGone && (kind == unfinishedSelfRemoval || kind == missingConsent ||
                                                                 kind == missingStateManifest)
                                            : kind != emptiedFolder && kind != leftByTheUninterrupted;
                if (failed) {
                    violation("debris: " + counted, entry);
                }
            }
        }
    }

    std::cout << "installer kill sweep " << command.name << (GetParam().databaseOnly ? " database" : "") << " shard "
              << GetParam().index << ": " << points
              << " points of " << changes << " changes, " << nothingLeft << " with nothing left to do, " << debris
              << " with debris";
    for (const auto& [kind, count] : violations) {
        std::cout << ", " << kind << ": " << count;
    }
    for (const auto& [kind, count] : debrisByKind) {
        std::cout << "; debris " << kind << ": " << count;
        RecordProperty("debris " + kind, count);
    }
    std::cout << std::endl;
    RecordProperty("points", points);
    RecordProperty("debris", debris);
    EXPECT_GE(points, GetParam().databaseOnly ? 1 : pointsPerCommand / shards / 2)
        << "the kills are spread over the whole command";
    EXPECT_EQ(described, QStringList());
}

std::vector<Shard> Shards()
{
    std::vector<Shard> all;
    for (const Command& command : commands) {
        for (int index = 0; index < shards; ++index) {
            all.push_back({&command, index});
        }
        int databaseShardsRun = databaseShards;
        if (command.action == "repair") {
            databaseShardsRun = 0; // a repair changes no row
        } else if (command.action == "install" && !qEnvironmentVariableIsSet("ZOLVA_FULL_KILL_SWEEP")) {
            databaseShardsRun = 1; // every sixth change of the database is enough by default
        }
        for (int index = 0; index < databaseShardsRun; ++index) {
            all.push_back({&command, index, true});
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Commands, InstallerKillSweepTest, ::testing::ValuesIn(Shards()),
                         [](const ::testing::TestParamInfo<Shard>& info) {
                             return std::string(info.param.command->name) +
                                    (info.param.databaseOnly ? "_Database_" : "_") + std::to_string(info.param.index);
                         });

} // namespace installer_kill_sweep_test
} // namespace ZolvaInstaller::Testing
