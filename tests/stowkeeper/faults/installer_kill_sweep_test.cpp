// Silent installer runs of the four-component offline package cut short at
// points spread over a whole install, modify, repair and removal: at the
// chosen change of any file by the installer or any program it started
// (back-end runs, the session's completion, the removing copy), every
// process of the run dies at its next change, as in a crash of the machine.
// Then the same command runs again, and must end as the uninterrupted
// command does: the same installed files with the same modes and the same
// registrations, or a refusal when nothing was left to do; the cache
// database stays usable throughout. The rerun leaves nothing of the killed
// run behind either (partial and temporary files, session files, caches of
// packages no longer registered, the installer's and the back end's folders
// and state after the last product went), also when it refuses because the
// kill came after the work: it then finishes the killed run's end (after a
// removal the self-removal, after an install the consent answer and the
// product's state manifest). Every state manifest records what the
// uninterrupted command's does (dates aside). When the kill came inside the
// self-removal and took the installer, the rerun is the installer as
// shipped, fetched again. An emptied product folder, and an entry missing
// after a refused rerun (but a state manifest), are counted by kind.
//
// Each command's kill points are spread evenly over the changes its
// uninterrupted run makes and dealt to a few shards (one ctest each), few
// enough that a shard ends well within its time-out on a busy machine of
// two cores. ZOLVA_KILL_SWEEP_POINTS=<n> spreads n points over each command
// instead (and n / 2 over its database changes); with ZOLVA_FULL_KILL_SWEEP
// set, every change is a kill point. A database transaction is a handful of
// changes among thousands, so a sweep of its own kills at changes of the
// cache database and its journal only.
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/orphans.h"
#include "tests/support/recorded_state.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {
namespace installer_kill_sweep_test {

using namespace OfflineProduct;

// Kill points per command by default, and the shards they are dealt to.
constexpr int defaultPointsPerCommand = 16;
constexpr int shards = 4;
constexpr int defaultDatabasePointsPerCommand = 8;

// The points per command that ZOLVA_KILL_SWEEP_POINTS asks for, else the
// default.
int PointsPerCommand()
{
    bool isNumber = false;
    const int points = qEnvironmentVariableIntValue("ZOLVA_KILL_SWEEP_POINTS", &isNumber);
    return isNumber && points > 0 ? points : defaultPointsPerCommand;
}
int DatabasePointsPerCommand()
{
    return qEnvironmentVariableIsSet("ZOLVA_KILL_SWEEP_POINTS") ? std::max(1, PointsPerCommand() / 2)
                                                                : defaultDatabasePointsPerCommand;
}
// A database sweep takes one shard; a wider one (more points asked for, or
// every change) two.
int DatabaseShards()
{
    return qEnvironmentVariableIsSet("ZOLVA_FULL_KILL_SWEEP") || DatabasePointsPerCommand() > 16 ? 2 : 1;
}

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
    // The installation folder is chosen through a link above it (a home or
    // /opt kept on another disk).
    bool linkedFolder = false;
};

void PrintTo(const Shard& shard, std::ostream* os)
{
    *os << shard.command->name << (shard.databaseOnly ? " database " : shard.linkedFolder ? " linked " : " ")
        << shard.index;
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

    void SetUp() override
    {
        AdoptOrphans();
        if (GetParam().linkedFolder) {
            const QString disk = QDir(package.Root()).filePath("disk");
            ASSERT_TRUE(QDir().mkpath(disk));
            ASSERT_TRUE(QFile::link(disk, QDir(package.Root()).filePath("linked")));
            installDir = QDir(package.Root()).filePath("linked/install");
        }
    }

    QString Saved() const { return QDir(package.Root()).filePath("saved"); }
    QString Counter() const { return QDir(package.Root()).filePath("changes"); }
    // The program that made each change the last run counted, one byte per
    // change (see the fault shim).
    QByteArray ProgramsOfChanges() const
    {
        QFile counter(Counter());
        return counter.open(QIODevice::ReadOnly) ? counter.readAll() : QByteArray();
    }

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

    void Save() const
    {
        QDir(Saved()).removeRecursively();
        QStringList existing = StateFolders();
        existing.removeIf([](const QString& folder) { return !QFileInfo::exists(folder); });
        ASSERT_TRUE(SaveFolders(existing, Saved()));
    }
    void Restore() const { ASSERT_TRUE(PutFoldersBack(StateFolders(), Saved())); }

    // Whether the installer's and the back end's folders hold every file
    // they were shipped with.
    bool ProgramsWhole() const
    {
        for (const QString& folder : {package.InstallerFolder(), package.StowkeeperFolder()}) {
            const QString shipped = QDir(Saved()).filePath(QFileInfo(folder).fileName());
            for (const QString& file : FilesBelow(shipped)) {
                if (!QFileInfo::exists(QDir(folder).filePath(file))) {
                    return false;
                }
            }
        }
        return true;
    }
    // The installer and the back end as shipped, as a user who fetched the
    // installer again has them.
    void RestoreShippedPrograms() const
    {
        ASSERT_TRUE(PutFoldersBack({package.InstallerFolder(), package.StowkeeperFolder()}, Saved()));
    }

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

    // Every entry below the state folders, logs aside, and the installation
    // folder itself (a removal takes it when the install made it).
    QStringList Entries() const
    {
        QStringList entries;
        if (QFileInfo::exists(installDir)) {
            entries << QDir(package.Root()).relativeFilePath(installDir);
        }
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

// The installation folder itself, which an uninterrupted removal takes: a
// violation unless something counted of its own still lies in it.
constexpr const char* installationFolderLeft = "installation folder left";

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
    if (path == "install" || path == "linked/install") {
        return installationFolderLeft;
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
    if (path.startsWith("install/") || path.startsWith("linked/install/")) {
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

std::string ProgramName(char tag)
{
    switch (tag) {
    case 'i':
        return "the installer";
    case 'r':
        return "the self-removing copy";
    case 'b':
        return "the back end";
    default:
        return "other programs";
    }
}

// The kill points of one shard (1 for the first change): every `stride`-th
// change of the command, dealt to the shards in turn. A program whose
// changes no point of any shard meets (the self-removing copy, say, whose
// few changes come at the end) gets one point of its own, at the middle of
// its changes, dealt to a shard too, so that a sparse sweep still kills
// every program of the run.
std::vector<long> ShardPoints(const QByteArray& programs, long stride, int shard, int shardCount)
{
    const long changes = programs.size();
    std::vector<long> everyPoint;
    for (long at = 1; at <= changes; at += stride) {
        everyPoint.push_back(at);
    }
    std::string programsMet;
    for (const long at : everyPoint) {
        programsMet += programs.at(at - 1);
    }
    std::string seen;
    for (long at = 1; at <= changes; ++at) {
        const char program = programs.at(at - 1);
        if (seen.find(program) != std::string::npos || programsMet.find(program) != std::string::npos) {
            continue;
        }
        seen += program;
        std::vector<long> its;
        for (long change = at; change <= changes; ++change) {
            if (programs.at(change - 1) == program) {
                its.push_back(change);
            }
        }
        everyPoint.push_back(its.at(its.size() / 2));
    }
    std::vector<long> points;
    for (std::size_t i = shard; i < everyPoint.size(); i += shardCount) {
        points.push_back(everyPoint.at(i));
    }
    std::sort(points.begin(), points.end());
    return points;
}

TEST_P(InstallerKillSweepTest, EveryRerunEndsAsTheUninterruptedCommand)
{
    // ZOLVA_KILL_SWEEP_AT="6367,6373" has the first shard kill at those
    // changes only: points another sweep reported, again.
    std::vector<long> chosen;
    for (const QString& point : qEnvironmentVariable("ZOLVA_KILL_SWEEP_AT").split(',', Qt::SkipEmptyParts)) {
        chosen.push_back(point.toLong());
    }
    if (!chosen.empty() && GetParam().index != 0) {
        GTEST_SKIP() << "only the first shard kills at the chosen changes";
    }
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
    const QByteArray programs = ProgramsOfChanges();
    const Outcome uninterrupted = Now();
    const bool databaseOnly = GetParam().databaseOnly;
    const int pointsPerCommand = PointsPerCommand();
    ASSERT_GT(changes, databaseOnly ? 0 : pointsPerCommand) << "the shim counted the run's changes";
    // Where the command removed the installer: what the installer as
    // shipped, fetched again and run with the same command, then leaves.
    Outcome refetched = uninterrupted;
    if (!ProgramsWhole()) {
        RestoreShippedPrograms();
        Run(command);
        refetched = Now();
    }

    const bool full = qEnvironmentVariableIsSet("ZOLVA_FULL_KILL_SWEEP");
    const long stride =
        full ? 1 : std::max(1L, changes / (databaseOnly ? DatabasePointsPerCommand() : pointsPerCommand));
    std::map<std::string, int> violations;
    std::map<std::string, int> debrisByKind; // points with debris of that kind
    QStringList described;
    int points = 0;
    int debris = 0;
    int nothingLeft = 0;
    const int shardCount = GetParam().databaseOnly ? DatabaseShards() : shards;
    const std::vector<long> atPoints =
        chosen.empty() ? ShardPoints(programs, stride, GetParam().index, shardCount) : chosen;
    std::map<std::string, int> pointsByProgram;
    for (const long at : atPoints) {
        Restore();
        RunKilledAt(command, at, killed);
        if (!killed) {
            continue; // this run made fewer changes than the uninterrupted one
        }
        ++points;
        ++pointsByProgram[ProgramName(at <= programs.size() ? programs.at(at - 1) : 0)];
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
        // the user then runs the installer as shipped again.
        const bool installerGone = !ProgramsWhole();
        if (installerGone) {
            RestoreShippedPrograms();
        }
        // Unless the self-removal had ended (its mark gone), the installer
        // fetched again finishes it.
        const bool selfRemovalLeft = !afterKill.entries.filter(QRegularExpression("\\.self-removal$")).isEmpty();
        const Outcome& expected = installerGone && !selfRemovalLeft ? refetched : uninterrupted;
        const SilentRunResult rerun = Run(command);
        const Outcome afterRerun = Now();
        if (!chosen.empty()) {
            // A point looked at again: what differs from the uninterrupted
            // command after the kill and after the rerun, whole.
            const auto differing = [&expected](const Outcome& outcome) {
                QStringList lines;
                for (const QString& entry : outcome.entries) {
                    if (!expected.entries.contains(entry)) {
                        lines << "+" + entry;
                    }
                }
                for (const QString& entry : expected.entries) {
                    if (!outcome.entries.contains(entry)) {
                        lines << "-" + entry;
                    }
                }
                return lines.join(' ').toStdString();
            };
            std::cout << where.toStdString() << "after the kill: " << differing(afterKill) << "\nafter the rerun ("
                      << rerun.exitCode << "): " << differing(afterRerun) << "\nrerun log ends: "
                      << LastLoggedText(rerun.mainLog).toStdString() << std::endl;
        }
        // A rerun that took what a removal cut short left of the copy of the
        // product's package (its package manifest or its state manifest,
        // also inside the copy's own deletion) completed that removal: it
        // says so and succeeds.
        static const QRegularExpression copyFile("installer/cache/[^/]+/[^/]+/(state|packagemanifest)\\.json$");
        const bool copyTaken = !afterKill.entries.filter(copyFile).isEmpty() && afterRerun.entries.filter(copyFile).isEmpty();
        if (command.action == "remove" && copyTaken && rerun.exitCode != 0) {
            violation("rerun completed the removal and refused",
                      QString::number(rerun.exitCode) + " " + (rerun.standardOutput + rerun.standardError).trimmed().left(300));
        }
        if (rerun.exitCode != 0) {
            const auto done = [](const Outcome& outcome, const Outcome& expected) {
                return outcome.files == expected.files && outcome.modes == expected.modes &&
                       outcome.rows == expected.rows;
            };
            // The self-removal starts only after the command's work.
            if ((installerGone || done(afterKill, uninterrupted)) && done(afterRerun, expected)) {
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
            // A rerun holds the installer's lock and sweeps what killed runs
            // left; one that refused (the kill came after the work) also
            // finishes what the killed run left of its end, the
            // self-removal after the last product went among it: nothing
            // may remain. An entry missing after a refused rerun is counted.
            const bool refused = rerun.exitCode != 0;
            const bool heldByDebris = std::any_of(kinds.cbegin(), kinds.cend(), [](const auto& kind) {
                return kind.second.startsWith("install/") || kind.second.startsWith("linked/install/");
            });
            for (const auto& [kind, entry] : kinds) {
                const std::string counted =
                    kind + (installerGone ? " (installer run again as shipped)" : refused ? " (rerun refused)" : "");
                ++debrisByKind[counted];
                const bool failed = kind != emptiedFolder && kind != leftByTheUninterrupted &&
                                    !(refused && std::string(kind) == "missing entry") &&
                                    !(std::string(kind) == installationFolderLeft && heldByDebris);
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
    for (const auto& [program, count] : pointsByProgram) {
        std::cout << ", " << count << " in " << program;
    }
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
    EXPECT_GE(points, !chosen.empty() || GetParam().databaseOnly ? 1 : pointsPerCommand / shards / 2)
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
        // A repair changes no row.
        const int databaseShardsRun = command.action == "repair" ? 0 : DatabaseShards();
        for (int index = 0; index < databaseShardsRun; ++index) {
            all.push_back({&command, index, true});
        }
        if (command.action != "repair") {
            // One shard's points through a linked folder: the removals there
            // are what a link above the folder used to defeat.
            all.push_back({&command, 0, false, true});
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Commands, InstallerKillSweepTest, ::testing::ValuesIn(Shards()),
                         [](const ::testing::TestParamInfo<Shard>& info) {
                             return std::string(info.param.command->name) +
                                    (info.param.databaseOnly   ? "_Database_"
                                     : info.param.linkedFolder ? "_Linked_"
                                                               : "_") +
                                    std::to_string(info.param.index);
                         });

} // namespace installer_kill_sweep_test
} // namespace ZolvaInstaller::Testing
