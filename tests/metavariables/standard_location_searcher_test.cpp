/*
 * Checks the searcher that answers the names of standard folders, and the function that finds the
 * home folder of the user the program really runs as. The first fixture points HOME and the XDG
 * folders into a private tree, so the expected paths are known and the real user's folders play no
 * part. The second group changes SUDO_USER, HOME and the running user id, and compares the result
 * with the password database. Cases that need another user id are skipped unless the tests run as
 * root.
 */
#include "metavariables/standard_location_searcher.h"

#include "metavariables/meta_variables_manager.h"
#include "tests/support/environment_guard.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <pwd.h>

using namespace ZolvaInstaller;
using MetaVariables::GetEffectiveUserHomeDir;
using MetaVariables::MetaVariablesManager;
using MetaVariables::StandardLocationSearcher;

namespace {

// The home folder the password database records for a user name.
QString PasswordHome(const char* user)
{
    // getpwnam returns null for an unknown user, which becomes an empty string here. The entry
    // lives in storage that later lookups may overwrite, so the folder is copied out at once.
    const passwd* entry = getpwnam(user);
    return entry ? QString::fromUtf8(entry->pw_dir) : QString();
}

// HOME and the XDG folders point into a private tree; the application has an
// organisation and a name, which the cache folder follows.
class StandardLocations : public Testing::LogLinesTest {
protected:
    // The environment, the user-dirs file and the application names must all be in place before a
    // test asks for a folder, since the paths are worked out from them at that time.
    void SetUp() override
    {
        LogLinesTest::SetUp();
        // The paths are compared as text, so links in the temporary path are resolved once here,
        // and the expected values are built from the result.
        home = QDir(tree.Path()).canonicalPath();
        environment.Set("HOME", home.toUtf8())
            .Set("XDG_DATA_HOME", (home + "/data").toUtf8())
            .Set("XDG_CACHE_HOME", (home + "/cache").toUtf8())
            .Set("XDG_CONFIG_HOME", (home + "/config").toUtf8())
            .Unset("SUDO_USER");
        for (const char* folder : {"Desk", "Docs", "Down"}) {
            tree.MakeDir(folder);
        }
        // Qt reads the desktop, documents and download folders from this file in XDG_CONFIG_HOME
        // and replaces $HOME itself. With the HOME set above, $HOME/Desk becomes the Desk folder
        // in the tree.
        tree.WriteFile("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
                                                "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
                                                "XDG_DOWNLOAD_DIR=\"$HOME/Down\"\n");
        // Both names belong to the whole process, so they are kept here and put back in TearDown
        // for the tests that follow.
        organisation = QCoreApplication::organizationName();
        application = QCoreApplication::applicationName();
        QCoreApplication::setOrganizationName("ZolvaTest");
        QCoreApplication::setApplicationName("locations");
    }
    void TearDown() override
    {
        QCoreApplication::setOrganizationName(organisation);
        QCoreApplication::setApplicationName(application);
        LogLinesTest::TearDown();
    }

    Testing::TempTree tree;
    Testing::EnvironmentGuard environment;
    QString home;
    QString organisation;
    QString application;
};

// Reads each supported name through a manager rather than from the searcher directly, so that the
// binding of the names, the value's type and the log line are covered as well as the path.
TEST_F(StandardLocations, EveryNameFromItsSource)
{
    MetaVariablesManager manager;
    auto searcher = std::make_shared<StandardLocationSearcher>(&manager);
    EXPECT_EQ(searcher->GetType(), "StandardLocationSearcher");
    QList<QString> names;
    for (const auto& supported : searcher->GetSupportedVariables()) {
        names.append(supported.name);
        EXPECT_FALSE(supported.updatable || supported.setting);
    }
    // The comparison covers the order too: a new name, or one that moves, has to be changed here
    // as well.
    EXPECT_EQ(names, (QList<QString>{"ApplicationCache", "Desktop", "Documents", "Downloads", "LocalApplicationData",
                                     "UserHome", "TempFolder", "EffectiveUserHome"}));
    manager.AddSearcher(searcher);

    const QPair<QString, QString> expected[] = {
        {"UserHome", home},
        {"LocalApplicationData", home + "/data"},
        {"ApplicationCache", home + "/cache/ZolvaTest/locations"},
        {"Desktop", home + "/Desk"},
        {"Documents", home + "/Docs"},
        {"Downloads", home + "/Down"},
        {"TempFolder", QFileInfo::exists("/tmp") ? "/tmp" : home},
        {"EffectiveUserHome", home},
    };
    for (const auto& [name, path] : expected) {
        // A fresh mark for each name makes sure the log line found below comes from this read and
        // not from an earlier one.
        const qsizetype mark = Mark();
        const QVariant value = manager.GetValue(name, false);
        EXPECT_EQ(value.typeId(), QMetaType::QString) << name.toStdString();
        EXPECT_EQ(value.toString(), path) << name.toStdString();
        EXPECT_TRUE(LevelSince(mark, "MESSAGE")
                        .contains(QString("<MetaVariablesManager> Searcher 'StandardLocationSearcher' is called for "
                                          "var '%1'")
                                      .arg(name)))
            << name.toStdString();
    }
    EXPECT_EQ(manager.ResolveAllNames("[EffectiveUserHome]/zolva"), home + "/zolva");
}

// Names must match exactly, in case and in spaces: "UserHome " with a trailing space is as unknown
// as the empty name.
TEST_F(StandardLocations, UnknownOrMiscasedNameGivesNothing)
{
    MetaVariablesManager manager;
    StandardLocationSearcher searcher(&manager);
    for (const char* name : {"userhome", "USERHOME", "Temp", "", "UserHome "}) {
        const qsizetype mark = Mark();
        EXPECT_TRUE(searcher.Execute(name).isEmpty()) << name;
        // Each unknown name leaves exactly one log line, so the miss is recorded once and not
        // silently dropped.
        EXPECT_EQ(LinesSince(mark).size(), 1) << name;
    }
}

// The searcher is called directly, without the manager's stored values in between, so a changed
// HOME must show in the very next call.
TEST_F(StandardLocations, EachReadLooksAgain)
{
    MetaVariablesManager manager;
    StandardLocationSearcher searcher(&manager);
    EXPECT_EQ(searcher.Execute("UserHome").value("UserHome").toString(), home);
    const QString other = tree.MakeDir("other");
    environment.Set("HOME", other.toUtf8());
    EXPECT_EQ(searcher.Execute("UserHome").value("UserHome").toString(), other);
    EXPECT_EQ(searcher.Execute("EffectiveUserHome").value("EffectiveUserHome").toString(), other);
}

class EffectiveUserHome : public Testing::LogLinesTest {
protected:
    Testing::EnvironmentGuard environment;
};

// The bytes c3 a9 are one letter in UTF-8, so the path must be decoded as UTF-8; the space in it
// must survive too.
TEST_F(EffectiveUserHome, HomeWithoutSudo)
{
    environment.Unset("SUDO_USER").Set("HOME", "/home/test user/\xc3\xa9");
    EXPECT_EQ(GetEffectiveUserHomeDir(), QString::fromUtf8("/home/test user/\xc3\xa9"));
    // HOME set to an empty text counts as an answer and is returned as it is. The password
    // database is asked when HOME is not set at all, as the last test shows.
    environment.Set("HOME", "");
    EXPECT_EQ(GetEffectiveUserHomeDir(), "");
}

// The result must follow the user id the process runs under, not the name in SUDO_USER, even when
// that name does not exist. HOME is set to a different folder, so an answer taken from it would be
// noticed.
TEST_F(EffectiveUserHome, UnderSudoTheRunningUsersHomeFromThePasswordDatabase)
{
    if (!Testing::IsRoot()) {
        GTEST_SKIP() << "needs root to stand for a program started through sudo";
    }
    const QString rootHome = PasswordHome("root");
    ASSERT_FALSE(rootHome.isEmpty());
    // SUDO_USER names the calling user; HOME may still be that user's.
    for (const char* caller : {"root", "nobody", "no-such-user"}) {
        environment.Set("SUDO_USER", caller).Set("HOME", "/home/caller");
        EXPECT_EQ(GetEffectiveUserHomeDir(), rootHome) << caller;
    }

    const QString nobodyHome = PasswordHome("nobody");
    ASSERT_FALSE(nobodyHome.isEmpty());
    environment.Set("SUDO_USER", "root").Set("HOME", "/root");
    // The same check from the other side: run without privileges, with SUDO_USER and HOME both
    // pointing at root, the answer must be nobody's home. The function returns the outcome as 0
    // for a match and 1 otherwise.
    EXPECT_EQ(Testing::RunUnprivileged([&] { return GetEffectiveUserHomeDir() == nobodyHome ? 0 : 1; }), 0);
}

// Covers the last resort under sudo: the running user id has no entry, so HOME is used with a
// warning, and the result is empty when HOME is missing as well.
TEST_F(EffectiveUserHome, UserWithoutPasswordEntryFallsBackToHomeWithAWarning)
{
    if (!Testing::IsRoot()) {
        GTEST_SKIP() << "needs root to run as a user id without a password entry";
    }
    constexpr unsigned kUnlistedUser = 54321;
    // The test rests on this id being unlisted, so a machine that does list it fails here with a
    // clear cause.
    ASSERT_EQ(getpwuid(kUnlistedUser), nullptr);
    environment.Set("SUDO_USER", "someone").Set("HOME", "/home/someone");
    const qsizetype mark = Mark();
    EXPECT_EQ(Testing::RunAsUser(kUnlistedUser, kUnlistedUser,
                                 [] { return GetEffectiveUserHomeDir() == "/home/someone" ? 0 : 1; }),
              0);
    // The whole list is compared, so the fallback must write this one warning and no other.
    EXPECT_EQ(LevelSince(mark, "WARNING"),
              (QStringList{"<MetaVariablesManager> SUDO_USER is set, but the password database has no home folder "
                           "for the user the program runs as; HOME is used."}));

    environment.Unset("HOME");
    EXPECT_EQ(
        Testing::RunAsUser(kUnlistedUser, kUnlistedUser, [] { return GetEffectiveUserHomeDir().isEmpty() ? 0 : 1; }),
        0);
}

// Without SUDO_USER the order is reversed: HOME comes first, and the password database steps in
// with one warning when HOME is not set.
TEST_F(EffectiveUserHome, WithoutHomeThePasswordDatabaseAnswers)
{
    environment.Unset("SUDO_USER").Unset("HOME");
    const passwd* self = getpwuid(getuid());
    ASSERT_NE(self, nullptr);
    const qsizetype mark = Mark();
    EXPECT_EQ(GetEffectiveUserHomeDir(), QString::fromUtf8(self->pw_dir));
    EXPECT_EQ(LevelSince(mark, "WARNING").size(), 1);
}

} // namespace
