// What a run hands its elevated copy beside the command line: the proxy
// option and the option files as the run read them, through a private file.
#include "core/commandline/bootstrapper_installer_command_line_parser.h"
#include "core/commandline/handed_over_options.h"
#include "tests/support/environment_guard.h"
#include "tests/support/log_test_support.h"
#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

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

} // namespace
