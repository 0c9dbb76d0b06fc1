// What a run hands its elevated copy beside the command line: the proxy
// option and the option files as the run read them, through a private file.
#include "core/commandline/bootstrapper_installer_command_line_parser.h"
#include "core/commandline/handed_over_options.h"
#include "tests/support/environment_guard.h"
#include "tests/support/log_test_support.h"
#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace ZolvaInstaller::Core::CommandLine;
using namespace ZolvaInstaller::Testing;

namespace {

TEST(HandedOverOptions, TheProxyAndTheOptionFileLeaveTheCommandLine)
{
    const struct {
        const char* name;
        QStringList given;
        QStringList kept;
        QStringList handed;
    } cases[] = {
        {"separate values",
         {"--silent", "--proxy", "user:pw@host:1", "--config", "/etc/x.ini", "--log-dir", "/logs"},
         {"--silent", "--log-dir", "/logs"},
         {"--proxy=user:pw@host:1"}},
        {"joined values in capitals", {"--PROXY=u:p:q@h:2", "--Config=/x.ini"}, {}, {"--proxy=u:p:q@h:2"}},
        {"other options alike",
         {"--proxy-x=1", "--configure", "--property", "proxy=1"},
         {"--proxy-x=1", "--configure", "--property", "proxy=1"},
         {}},
        // What a run was handed is taken already: its files are not named again.
        {"handovers this run was given",
         {"--update-handover=/tmp/a/environment", "--silent", "--Elevation-Handover", "/tmp/b/environment"},
         {"--silent"},
         {}},
    };
    for (const auto& c : cases) {
        QStringList arguments = c.given;
        const HandedOverOptions handed = HandedOverOptions::TakeFrom(arguments);
        EXPECT_EQ(arguments, c.kept) << c.name;
        EXPECT_EQ(handed.arguments, c.handed) << c.name;
        EXPECT_TRUE(handed.optionFiles.isEmpty()) << c.name;
    }
}

TEST(HandedOverOptions, WhatIsWrittenIsReadBackFromAPrivateFile)
{
    EnvironmentGuard environment;
    environment.Unset("PKEXEC_UID").Unset("SUDO_UID");
    HandedOverOptions handed;
    handed.arguments = {"--proxy=user:s3cret@host:1", "--proxy=argument=with=equals"};
    handed.optionFiles = {{"config", "/home/u/my\noptions.ini", "silent=\n# argument=comment\ninstall-dir=/opt/x\n"},
                          {"config", "/empty.ini", ""}};
    const QString path = handed.Write();
    ASSERT_FALSE(path.isEmpty());
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    HandedOverOptions read;
    ASSERT_TRUE(HandedOverOptions::Read(path, read));
    EXPECT_EQ(read, handed);
    HandedOverOptions::Remove(path);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath()));
}

class HandedOverParse : public MainLogTest {
protected:
    bool Parse(const QStringList& arguments) { return parser.Parse(QStringList{"installer"} + arguments); }

    BootstrapperInstallerCommandLineParser parser;
    TempTree files;
    EnvironmentGuard environment;
};

// The elevated copy takes the option file as its parent read it, not the
// file now at that name, and the proxy it was handed; what it read is what
// it would hand on.
TEST_F(HandedOverParse, TheCopyTakesTheFileAsItsParentReadIt)
{
    environment.Unset("PKEXEC_UID").Unset("SUDO_UID");
    const QString options = files.WriteFile("options.ini", "install-dir=/opt/written-later\n");
    HandedOverOptions handed;
    handed.arguments = {"--proxy=user:s3cret@127.0.0.1:3128"};
    handed.optionFiles = {{"config", options, "silent=\ninstall-dir=/opt/as-read\n"}};
    const QString path = handed.Write();
    ASSERT_FALSE(path.isEmpty());

    ASSERT_TRUE(Parse({"--product-id=Studio", "--elevation-handover=" + path})) << parser.GetParseError().toStdString();
    EXPECT_EQ(parser.GetValue("install-dir"), "/opt/as-read");
    EXPECT_TRUE(parser.IsSet("silent"));
    EXPECT_EQ(parser.GetValue("proxy"), "user:s3cret@127.0.0.1:3128");
    EXPECT_EQ(parser.GetValue("config"), options);
    EXPECT_EQ(parser.GetValue("product-id"), "Studio");
    EXPECT_EQ(parser.GetOptionFilesRead(), handed.optionFiles);
    for (const QString& line : Logged()) {
        EXPECT_FALSE(line.contains("s3cret")) << line.toStdString();
    }
    HandedOverOptions::Remove(path);
}

// A handover the copy cannot trust, or one that names an option file the
// command line names too, refuses the command line.
TEST_F(HandedOverParse, AnUntrustedHandoverIsRefused)
{
    environment.Unset("PKEXEC_UID").Unset("SUDO_UID");
    HandedOverOptions handed;
    handed.optionFiles = {{"config", "/x.ini", "silent=\n"}};
    const QString path = handed.Write();
    ASSERT_FALSE(path.isEmpty());
    const QString options = files.WriteFile("options.ini", "silent=\n");

    EXPECT_FALSE(Parse({"--config=" + options, "--elevation-handover=" + path})) << "two files for one option";
    EXPECT_FALSE(Parse({"--elevation-handover=" + files.Join("missing")}));
    EXPECT_FALSE(parser.GetParseError().isEmpty());

    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0620), 0);
    EXPECT_FALSE(Parse({"--elevation-handover=" + path})) << "a file others can write";
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0600), 0);
    ASSERT_TRUE(Parse({"--elevation-handover=" + path}));

    // A file of another user than the one who asked for the rights.
    environment.Set("PKEXEC_UID", "4242");
    EXPECT_FALSE(Parse({"--elevation-handover=" + path}));
    HandedOverOptions::Remove(path);
}

// A product update's handover: the update takes the proxy and removes the
// file and its folder, also when it was started by an elevated copy (whose
// files are its own, not the asking user's).
TEST_F(HandedOverParse, AnUpdateTakesItsHandoverAndRemovesIt)
{
    const TempTree temporary;
    environment.Set("TMPDIR", QFile::encodeName(temporary.Path()));
    for (const bool startedElevated : {false, true}) {
        SCOPED_TRACE(startedElevated ? "started by an elevated copy" : "started by the user's run");
        if (startedElevated) {
            environment.Set("PKEXEC_UID", "4242");
        } else {
            environment.Unset("PKEXEC_UID").Unset("SUDO_UID");
        }
        HandedOverOptions handed;
        handed.arguments = {"--proxy=user:s3cret@127.0.0.1:3128"};
        const QString path = handed.Write();
        ASSERT_TRUE(path.startsWith(temporary.Path() + "/")) << path.toStdString();

        ASSERT_TRUE(Parse({"--silent", "--update-handover=" + path})) << parser.GetParseError().toStdString();
        EXPECT_EQ(parser.GetValue("proxy"), "user:s3cret@127.0.0.1:3128");
        EXPECT_EQ(parser.GetHandedOverArguments(), handed.arguments) << "what an elevated copy would be handed";
        EXPECT_TRUE(QDir(temporary.Path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << "the file and its folder are gone";
        EXPECT_FALSE(Parse({"--silent", "--update-handover=" + path})) << "a handover is taken once";
    }
    for (const QString& line : Logged()) {
        EXPECT_FALSE(line.contains("s3cret")) << line.toStdString();
    }
}

// A handover the update cannot trust refuses its command line and is left
// where it is, whatever lies at its name.
TEST_F(HandedOverParse, AnUntrustedUpdateHandoverIsRefusedAndLeftAlone)
{
    environment.Unset("PKEXEC_UID").Unset("SUDO_UID");
    const TempTree temporary;
    environment.Set("TMPDIR", QFile::encodeName(temporary.Path()));
    const auto encoded = [](const QString& path) { return QFile::encodeName(path); };
    const struct {
        const char* name;
        bool needsRoot;
        // Spoils the written file at `path`; returns the path the update is given.
        std::function<QString(const QString& path)> spoil;
    } cases[] = {
        {"a file others can write", false,
         [&](const QString& path) {
             EXPECT_EQ(::chmod(encoded(path).constData(), 0602), 0);
             return path;
         }},
        {"a folder others can write", false,
         [&](const QString& path) {
             EXPECT_EQ(::chmod(encoded(QFileInfo(path).absolutePath()).constData(), 0770), 0);
             return path;
         }},
        {"a link at the file's name", false,
         [&](const QString& path) {
             const QString linked = path + ".linked";
             EXPECT_EQ(::symlink(encoded(path).constData(), encoded(linked).constData()), 0);
             return linked;
         }},
        {"a link at the folder's name", false,
         [&](const QString& path) {
             const QString folder = QFileInfo(path).absolutePath();
             EXPECT_EQ(::symlink(encoded(folder).constData(), encoded(folder + "-linked").constData()), 0);
             return folder + "-linked/" + QFileInfo(path).fileName();
         }},
        // A mistyped path never deletes a file of the user's own.
        {"a private file not named as a handover", false,
         [&](const QString& path) {
             const QString notes = QFileInfo(path).absolutePath() + "/notes.txt";
             EXPECT_TRUE(QFile::copy(path, notes));
             return notes;
         }},
        {"a handover's name in a folder not made for one", false,
         [&](const QString& path) {
             const QString folder = temporary.MakeDir("documents");
             EXPECT_EQ(::chmod(encoded(folder).constData(), 0700), 0);
             EXPECT_TRUE(QFile::copy(path, folder + "/environment"));
             return folder + "/environment";
         }},
        {"a file of another user", true,
         [&](const QString& path) {
             EXPECT_EQ(::chown(encoded(path).constData(), 65534, 65534), 0);
             return path;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !IsRoot()) {
            continue;
        }
        HandedOverOptions handed;
        handed.arguments = {"--proxy=user:pw@127.0.0.1:3128"};
        const QString path = handed.Write();
        ASSERT_FALSE(path.isEmpty());
        const QString given = c.spoil(path);

        EXPECT_FALSE(Parse({"--silent", "--update-handover=" + given}));
        EXPECT_FALSE(parser.GetParseError().isEmpty());
        EXPECT_TRUE(IsPresent(given)) << "nothing was removed";
        EXPECT_TRUE(IsPresent(path));
    }
}

} // namespace
