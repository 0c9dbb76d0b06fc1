// The package's state manifest: what is written, what a later run reads
// back, and bad files that leave the package without one.
#include "core/core_exception.h"
#include "core/log/log.h"
#include "datamodel/documents/state_manifest.h"
#include "installclient/package/package.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/package/package_fixture.h"
#include "tests/installclient/package/package_test_support.h"
#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ZolvaInstaller;
using DataModel::InstallationState;
using InstallClient::ComponentNode;
using InstallClient::Package;
using Testing::KeysAtIndent;
using Testing::TestPackage;
using Testing::TestPackageDescription;

namespace {

// The suite with one more component that no product depends on; the state
// file records it as installed.
TestPackageDescription SuiteWithAnUnreachedComponent()
{
    // Starts from the standard suite, so the extra component is the only difference that the tests
    // have to account for.
    TestPackageDescription description = Testing::InstallerPackageDescription();
    Testing::TestUnifiedPackage extra;
    extra.id = "zolva.extra";
    description.packages.append(extra);
    // Being listed here gives the component a node when content loads, although no dependency
    // leads a product graph to it.
    description.contentManifests[0].packages.append("zolva.extra");
    Testing::TestPackageState installed;
    installed.id = "zolva.extra";
    // The directory and size differ from every value the tests set themselves, so finding them
    // again proves that they were carried over from the file.
    installed.installDir = "/opt/old";
    installed.installSize = 7;
    // Relies on the standard description already having a state; the pointer is not checked here.
    description.state->packages.append(installed);
    return description;
}

// Reads a string member of the top-level object straight from the text. The pattern needs exactly
// four spaces at the start of a line, so a package entry's "id", indented by twelve, never
// matches. A missing member gives an empty string. The key enters the pattern unescaped and must
// be a plain name.
QString Member(const QByteArray& text, const QString& key)
{
    const QRegularExpression member(QString("^    \"%1\": \"([^\"]*)\"").arg(key), QRegularExpression::MultilineOption);
    return member.match(QString::fromUtf8(text)).captured(1);
}

// Looks in the states, not in the node pool, so it also works on a package whose content was never
// loaded. The tests treat null as no entry for that id, version and language.
const DataModel::PackageState* StateOf(const Package& package, const QString& id, const QString& version = "1.0",
                                       const QString& language = QString())
{
    return package.GetPackageStates().FindObject(id, Core::Version(version), language);
}

class PackageStateManifestTest : public Testing::WrittenPackageTest {
protected:
    // A folder apart from the written package, so tests can make, remove and block files without
    // touching the package's own state file.
    Testing::TempTree out;
};

TEST_F(PackageStateManifestTest, TheWrittenStateReadsBackWithItsSettingsAndKeepsWhatNoGraphReached)
{
    const TestPackage written(SuiteWithAnUnreachedComponent());
    Package package(written.PackageManifestPath(), written.StateManifestPath(), root);
    ASSERT_NE(package.GetStateManifest(), nullptr);
    package.LoadContent();
    // Needs the nodes made by LoadContent. The graph starts at the suite and does not reach
    // zolva.extra, whose state must therefore survive without it.
    const auto graph = package.CreateProductGraph("zolva.suite", Core::Version("2024.1"), "en-us");
    ASSERT_NE(graph, nullptr);
    ComponentNode* compiler = package.GetNodePool()->FindObject("zolva.compiler", Core::Version("1.0"), QString());
    // The results of an installation are set by hand on the nodes; nothing is installed. The tools
    // node is left alone and must be written as not installed.
    compiler->installationState = InstallationState::installed;
    compiler->installedSizeOwn = 42;
    compiler->metaVariables->SetVariable("InstallDir", "/opt/zolva/compiler");
    graph->root->installationState = InstallationState::installed;
    graph->root->installedSizeOwn = 1;
    // The suite's own 1 plus the compiler's 42. The file must hold this 43 and not the 1, which is
    // why the two are set apart.
    graph->root->installedSizeOwnPlusChildren = 43;
    graph->root->metaVariables->SetVariable("InstallDir", "/opt/zolva");
    package.SetUserLogFileLocation("/var/log/zolva/user.log");
    // A new path, so what is read back below can only come from this write and not from the state
    // file the package came with.
    const QString path = out.Path() + "/state.json";

    ASSERT_EQ(package.WriteStateManifest(path), Core::ReturnCode::Success);

    // A parser outside this program judges the text, so a mistake shared by the writer and the
    // reader cannot hide invalid JSON.
    QProcess jsonTool;
    jsonTool.start("python3", {"-m", "json.tool", path});
    ASSERT_TRUE(jsonTool.waitForFinished(60000));
    EXPECT_EQ(jsonTool.exitCode(), 0) << jsonTool.readAllStandardError().toStdString();
    const QByteArray text = Testing::ReadFile(path);
    // Order counts as well as presence: the keys are listed as they stand in the text, and an
    // indent of four picks out the top-level members.
    EXPECT_EQ(KeysAtIndent(text, 4), (QStringList{"id", "version", "type", "manifestVersion", "installDate",
                                                  "modifyDate", "settings", "packages"}));
    // Products and components in pool order; the product with its
    // language, sizes with children; not installed ones without directory.
    EXPECT_EQ(KeysAtIndent(text, 12),
              (QStringList{"id", "version", "type", "installState", "installDir", "installSize",  // compiler
                           "id", "version", "type", "installState", "installDir", "installSize",  // extra
                           "id", "version", "language", "type", "installState", "installDir", "installSize",
                           "id", "version", "type", "installState"}));  // tools
    // The install date is taken over from the loaded file unchanged, while the modify date has to
    // be a new UTC time.
    EXPECT_EQ(Member(text, "installDate"), "2024-01-15T10:00:00");
    EXPECT_TRUE(Member(text, "modifyDate").endsWith('Z')) << Member(text, "modifyDate").toStdString();
    EXPECT_NE(Member(text, "modifyDate"), "2024-01-16T10:00:00");

    // LoadContent is not called on this package, so the states and the log location below come
    // from the file alone.
    Package again(written.PackageManifestPath(), path, root);
    ASSERT_NE(again.GetStateManifest(), nullptr);
    EXPECT_EQ(again.GetUserLogFileLocation(), "/var/log/zolva/user.log");
    EXPECT_EQ(again.GetStateManifest()->GetInstallDateString(), "2024-01-15T10:00:00");
    struct Expected {
        const char* id;
        const char* version;
        const char* language;
        InstallationState state;
        const char* directory;
        qint64 size;
    };
    // The extra component keeps /opt/old and 7 although no graph touched it. For tools, the keys
    // left out of the file read back as an empty directory and size 0.
    for (const Expected& expected :
         {Expected{"zolva.compiler", "1.0", "", InstallationState::installed, "/opt/zolva/compiler", 42},
          Expected{"zolva.extra", "1.0", "", InstallationState::installed, "/opt/old", 7},
          Expected{"zolva.suite", "2024.1", "en-us", InstallationState::installed, "/opt/zolva", 43},
          Expected{"zolva.tools", "1.0", "", InstallationState::notinstalled, "", 0}}) {
        SCOPED_TRACE(expected.id);
        const DataModel::PackageState* state = StateOf(again, expected.id, expected.version, expected.language);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->GetInstallationState(), expected.state);
        EXPECT_EQ(state->GetInstallationDirectory(), expected.directory);
        EXPECT_EQ(state->GetInstallationSize(), expected.size);
    }
}

// A state manifest that loads without an install date is written back with
// this run's date (which the next run reads again), never an empty one.
TEST_F(PackageStateManifestTest, AMissingInstallDateIsWrittenBackAsTheRunsDate)
{
    const TestPackage written(Testing::InstallerPackageDescription());
    // The smallest file these tests load: id, version, type and an empty package list, with no
    // date at all.
    const QString path = out.WriteFile(
        "state.json", R"({"id": "zolva.suite.package", "version": "2024.1", "type": "statemanifest", "packages": []})");
    Package package(written.PackageManifestPath(), root);
    package.SetStateManifest(path);
    ASSERT_NE(package.GetStateManifest(), nullptr);
    // One second early, because a date written in whole seconds can lie before the moment it was
    // taken: at 10:00:00.7 the file may say 10:00:00, which is still later than 09:59:59.7.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);

    ASSERT_EQ(package.WriteStateManifest(path), Core::ReturnCode::Success);

    const QByteArray text = Testing::ReadFile(path);
    const QDateTime date = QDateTime::fromString(Member(text, "installDate"), Qt::ISODate);
    // An empty or malformed date parses as invalid, so this also rules out an empty member.
    ASSERT_TRUE(date.isValid()) << text.toStdString();
    EXPECT_GE(date, before);
    // The strings are equal, so one moment serves for both members and not two readings of the
    // clock.
    EXPECT_EQ(Member(text, "installDate"), Member(text, "modifyDate"));
    Package again(written.PackageManifestPath(), root);
    again.SetStateManifest(path);
    ASSERT_NE(again.GetStateManifest(), nullptr) << "the next run reads it";
    EXPECT_EQ(again.GetStateManifest()->GetInstallDate(), date);
}

TEST_F(PackageStateManifestTest, BadFilesLoadAsTheLoaderSaysOrLeaveThePackageWithoutAStateManifest)
{
    const TestPackage written(Testing::InstallerPackageDescription());
    // Left without braces so that each case can add its own members before closing the object.
    const QString header = R"("id": "zolva.suite.package", "version": "2024.1", "type": "statemanifest")";
    // The placeholder stands for the whole JSON value, so callers pass the state with its quotes.
    const QString entry = R"({"id": "zolva.compiler", "version": "1.0", "type": "component", "installState": %1})";
    // One state file and the expected outcome. The size is compared only when the file loads; its
    // default of 0 is what the negative size has to give.
    struct Case {
        const char* name;
        QString text;
        bool loads;
        qint64 compilerSize = 0; // when it loads
    };
    // Most rows spoil one thing in an otherwise good file. "/opt/..//" comes down to "/" and is
    // refused like the plain root. In the duplicate row, replace() puts a size before the closing
    // brace of the first entry, giving installed with 9, followed by a notinstalled entry without
    // one. Reading installed and 9 shows that the second entry changed nothing.
    const std::vector<Case> cases{
        {"root is an array", "[]", false},
        {"wrong type", R"({"id": "x", "version": "1.0", "type": "contentmanifest"})", false},
        {"no id", R"({"version": "1.0", "type": "statemanifest"})", false},
        {"entry without installState",
         "{" + header + R"(, "packages": [{"id": "zolva.compiler", "version": "1.0", "type": "component"}]})", false},
        {"unknown installState", "{" + header + ", \"packages\": [" + entry.arg("\"broken\"") + "]}", false},
        {"non-ISO date", "{" + header + R"(, "installDate": "15.01.2024"})", false},
        {"negative installSize: no size is known",
         "{" + header + R"(, "packages": [{"id": "zolva.compiler", "version": "1.0", "type": "component",
           "installState": "installed", "installSize": -5}]})",
         true},
        {"huge installSize",
         "{" + header + R"(, "packages": [{"id": "zolva.compiler", "version": "1.0", "type": "component",
           "installState": "installed", "installSize": 1e40}]})",
         false},
        {"the root as installation directory",
         "{" + header + R"(, "packages": [{"id": "zolva.compiler", "version": "1.0", "type": "component",
           "installState": "installed", "installDir": "/", "installSize": 9}]})",
         false},
        {"the root spelt otherwise",
         "{" + header + R"(, "packages": [{"id": "zolva.compiler", "version": "1.0", "type": "component",
           "installState": "installed", "installDir": "/opt/..//", "installSize": 9}]})",
         false},
        {"a relative installation directory",
         "{" + header + R"(, "packages": [{"id": "zolva.compiler", "version": "1.0", "type": "component",
           "installState": "installed", "installDir": "opt/zolva", "installSize": 9}]})",
         false},
        {"the largest size",
         "{" + header + R"(, "packages": [{"id": "zolva.compiler", "version": "1.0", "type": "component",
           "installState": "installed", "installDir": "/opt/zolva/not-there", "installSize": 9223372036854775807}]})",
         false},
        {"a folder below the root and a size the disk holds",
         "{" + header + R"(, "packages": [{"id": "zolva.compiler", "version": "1.0", "type": "component",
           "installState": "installed", "installDir": "/opt/zolva/not-there", "installSize": 4096}]})",
         true, 4096},
        {"duplicate entries: the first wins",
         "{" + header + ", \"packages\": [" + entry.arg("\"installed\"").replace("}", R"(, "installSize": 9})") +
             ", " + entry.arg("\"notinstalled\"") + "]}",
         true, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's position in the vector names its file, 0.json for the first. This works
        // because `c` refers to the element itself and is not a copy.
        const QString path = out.WriteFile(QString("%1.json").arg(&c - cases.data()), c.text.toUtf8());
        const qsizetype logStart = Logged().size();
        // A new package each time, so a state manifest loaded by one case cannot be mistaken for
        // the next one's.
        Package package(written.PackageManifestPath(), root);

        // A bad file must not stop the caller. It shows only in the log and in the missing state
        // manifest, which the next checks look at.
        EXPECT_NO_THROW(package.SetStateManifest(path));

        const QStringList failures = Logged().mid(logStart).filter("State manifest loading failed: ");
        EXPECT_EQ(package.GetStateManifest() != nullptr, c.loads);
        // A refused file is reported exactly once, and a file that loads leaves no such line, not
        // even the one with the negative size.
        EXPECT_EQ(failures.size(), c.loads ? 0 : 1) << failures.join('\n').toStdString();
        if (c.loads) {
            const DataModel::PackageState* compiler = StateOf(package, "zolva.compiler");
            ASSERT_NE(compiler, nullptr);
            EXPECT_EQ(compiler->GetInstallationState(), InstallationState::installed);
            // For the size of -5 the entry stays installed and the size reads 0: the bad number
            // costs the size, not the entry.
            EXPECT_EQ(compiler->GetInstallationSize(), c.compilerSize);
        }
    }
}

// No signature vouches for the state manifest: one that another user could
// have written is not read at all (no state, no settings), while the same
// file as root or this user wrote it is.
TEST_F(PackageStateManifestTest, AFileAnotherUserCouldHaveWrittenIsNotRead)
{
    const TestPackage written(SuiteWithAnUnreachedComponent());
    const QString path = written.StateManifestPath();
    struct Case {
        const char* name;
        mode_t mode;
        bool read;
    };
    // Only the write bits matter here: 0646 adds write for others and 0664 adds it for the group.
    // The first case shows that the same file loads when neither bit is set.
    for (const Case& c : {Case{"as the installer writes it", 0644, true}, Case{"others may write it", 0646, false},
                          Case{"its group may write it", 0664, false}}) {
        SCOPED_TRACE(c.name);
        // The mode is set outright because the process's umask would mask the one given when a
        // file is created. chmod is not subject to it.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        const qsizetype logStart = Logged().size();
        Package package(written.PackageManifestPath(), root);
        package.SetStateManifest(path);
        EXPECT_EQ(package.GetStateManifest() != nullptr, c.read);
        // zolva.extra is recorded in this file, so its absence shows that no state was taken from
        // a refused file.
        EXPECT_EQ(StateOf(package, "zolva.extra") != nullptr, c.read);
        const QStringList refusals = Logged().mid(logStart).filter(
            QString("The state manifest '%1' is not read: '").arg(path));
        EXPECT_EQ(refusals.size(), c.read ? 0 : 1) << Logged().mid(logStart).join('\n').toStdString();
        if (!c.read) {
            // The mode is logged in octal without a leading zero, so 0646 has to appear as "(mode
            // 646)".
            EXPECT_TRUE(refusals.first().contains(
                QString("can be written by other users (mode %1)").arg(QString::number(c.mode, 8))))
                << refusals.first().toStdString();
        }
    }
}

TEST_F(PackageStateManifestTest, RewritingInPlaceNeedsALoadedFileThatStillExists)
{
    const TestPackage written(Testing::InstallerPackageDescription());
    Package without(written.PackageManifestPath(), root);
    // Without a loaded state manifest there is nothing to rewrite, and that counts as success, not
    // as an error.
    EXPECT_EQ(without.WriteStateManifest(), Core::ReturnCode::Success);

    // A copy, so that removing it below leaves the package's own state file in place.
    const QString path = out.WriteFile("state.json", Testing::ReadFile(written.StateManifestPath()));
    Package package(written.PackageManifestPath(), path, root);
    ASSERT_NE(package.GetStateManifest(), nullptr);
    ASSERT_TRUE(QFile::remove(path));
    // The manifest is still in memory but its file is gone. The call succeeds and must not bring
    // the file back, as the next check shows.
    EXPECT_EQ(package.WriteStateManifest(), Core::ReturnCode::Success);
    EXPECT_FALSE(QFileInfo::exists(path));

    // A folder that cannot be made: Error.
    const QString blocker = out.WriteFile("blocker");
    EXPECT_EQ(package.WriteStateManifest(blocker + "/state.json"), Core::ReturnCode::Error);
    // Into a cache root: the package's own folder there.
    ASSERT_EQ(package.UpdateStateManifest(out.Path() + "/cache"), Core::ReturnCode::Success);
    // The folder is named after the package's object id, and the cache root did not exist before
    // the call, so both had to be made on the way.
    EXPECT_TRUE(QFileInfo(out.Path() + "/cache/zolva.suite.package,v=2024.1/state.json").isFile());
}

// The text with the value of "modifyDate" blanked: two writes differ only
// there.
QByteArray WithoutModifyDate(QByteArray text)
{
    // Only the value is emptied and the member stays, so a text that lost its modify date
    // altogether still compares as different.
    return QString::fromUtf8(text)
        .replace(QRegularExpression("\"modifyDate\": \"[^\"]*\""), "\"modifyDate\": \"\"")
        .toUtf8();
}

// One run of the writer with the fault shim killing it at its `killAt`-th
// change of the state file (0: never). True when it ended by itself.
bool RunWriter(const TestPackage& written, int killAt)
{
    // The writer runs in a process of its own, since the kill has to end it at once without taking
    // the test down.
    QProcess probe;
    // Starts from this process's environment, so the probe finds its libraries as usual. The
    // settings added below apply to the probe alone.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", FAULT_SHIM_LIBRARY);
    environment.insert("ZOLVA_FAULT_PATH", "state.json");
    environment.insert("ZOLVA_FAULT_KILL_AT", QString::number(killAt));
    probe.setProcessEnvironment(environment);
    probe.start(STATE_WRITER_PROBE_PROGRAM, {written.PackageManifestPath(), written.StateManifestPath()});
    EXPECT_TRUE(probe.waitForFinished(60000));
    // A process ended by a signal is not a normal exit, which is how a kill by the shim is told
    // from a run that reached its end.
    if (probe.exitStatus() == QProcess::NormalExit) {
        // A failing exit code is reported but still counts as having ended by itself, so the
        // caller's loop stops there.
        EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
        return true;
    }
    return false;
}

TEST_F(PackageStateManifestTest, AWriterKilledAtAnyChangeLeavesTheOldFileOrTheNewOne)
{
    const TestPackage written(Testing::InstallerPackageDescription());
    const QByteArray old = Testing::ReadFile(written.StateManifestPath());
    // An undisturbed run first, to learn what a complete new file looks like.
    ASSERT_TRUE(RunWriter(written, 0));
    const QByteArray fresh = WithoutModifyDate(Testing::ReadFile(written.StateManifestPath()));
    // If both texts were equal, the check for old or new in the loop could not tell a finished
    // write from one that never happened.
    ASSERT_NE(fresh, WithoutModifyDate(old));

    // Declared outside the loop because the checks after it need the value at which it ended.
    int killAt = 1;
    for (; killAt < 200; ++killAt) {
        SCOPED_TRACE(killAt);
        // Put back before each run, since the one before may have been killed after the new file
        // was already in place.
        Testing::WriteFileAt(written.StateManifestPath(), old);
        const bool finished = RunWriter(written, killAt);
        const QByteArray left = Testing::ReadFile(written.StateManifestPath());
        // The old file must be there byte for byte, while a new one may differ in its modify date.
        // An empty, shortened or mixed file matches neither.
        EXPECT_TRUE(left == old || WithoutModifyDate(left) == fresh) << left.toStdString();
        if (finished) {
            // The first run to finish shows that killAt has passed the last change. With five
            // changes, runs 1 to 5 are killed and run 6 ends the loop.
            break;
        }
    }
    // At least one change was interrupted, and the writer did finish.
    EXPECT_GT(killAt, 1);
    // Had all 199 runs been killed, the loop would end with 200 and fail here, so a writer that
    // never finishes cannot pass.
    EXPECT_LT(killAt, 200);
}

} // namespace
