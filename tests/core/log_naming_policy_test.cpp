/*
 * Checks how a requested log name becomes a path under the three naming policies, and how the
 * per-user folder below /tmp is chosen. The direct policy returns the name as given, the fixed one
 * puts its last part into a set folder, and the unified one builds program, ids, name and
 * timestamp into a file name. The last tests put links or folders with wrong rights or owners at
 * the expected place and follow the choice from the plain user name to the name with the user id
 * and then to a folder for one run. They work in the real /tmp, so they remove what they make.
 */
#include "core/log/log_naming_policy.h"

#include "tests/support/temp_tree.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Testing;

namespace {

// Sets USER for the life of the object; each test uses a user name of its
// own so that its folder under /tmp is its own.
class ScopedUser {
public:
    // Id128 prints the random id as 32 hexadecimal digits without braces or dashes; the first 12
    // are enough to keep names apart and fit into a path.
    ScopedUser() : name("zolva-test-" + QUuid::createUuid().toString(QUuid::Id128).left(12))
    {
        previous = qgetenv("USER");
        qputenv("USER", name.toUtf8());
    }
    ~ScopedUser()
    {
        qputenv("USER", previous);
        QDir("/tmp/" + name).removeRecursively();
        // A test may have left a link here instead of a folder. This call removes the link itself
        // and not what it points to.
        QFile::remove("/tmp/" + name);
    }
    const QString name;

private:
    QByteArray previous;
};

TEST(LogNamingPolicy, DirectAndFixedFolder)
{
    EXPECT_EQ(LogNamingPolicyDirect().FileName("x/y.log"), "x/y.log");
    LogNamingPolicyFixedFolder fixed("/logs");
    EXPECT_EQ(fixed.FileName("x/y/z.log"), "/logs/z.log");
    // Cloned before the folder changes: the copy has to go on naming files in /logs while the
    // original already uses /other.
    const auto copy = fixed.Clone();
    fixed.SetLogDir("/other");
    EXPECT_EQ(fixed.FileName("z.log"), "/other/z.log");
    EXPECT_EQ(copy->FileName("z.log"), "/logs/z.log");
}

TEST(LogNamingPolicy, UnifiedNamesAnUnnamedLogInThePerUserFolder)
{
    ScopedUser user;
    LogNamingPolicyUnified policy("stk");
    const QString name = policy.FileName("");
    // Three digits follow the timestamp directly, so the stamp 2026.01.02.10.20.30.456 may give
    // stk.2026.01.02.10.20.30.456789.log. Both inserted values are escaped, because the dots of
    // the stamp would otherwise match any character.
    const QRegularExpression expected(QString("^/tmp/%1/stk\\.%2\\d{3}\\.log$")
                                          .arg(QRegularExpression::escape(user.name),
                                               QRegularExpression::escape(policy.GetTimestamp())));
    EXPECT_TRUE(expected.match(name).hasMatch()) << name.toStdString();
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}\.\d\d\.\d\d\.\d\d\.\d\d\.\d\d\.\d{3}$)")
                    .match(policy.GetTimestamp())
                    .hasMatch());
    EXPECT_EQ(policy.GetLogDir(), "/tmp/" + user.name);
}

TEST(LogNamingPolicy, UnifiedFileNameParts)
{
    ScopedUser user;
    LogNamingPolicyUnified policy("stk");
    // Read once and compared with every later name: the timestamp belongs to the policy object and
    // does not move on with each call.
    const QString stamp = policy.GetTimestamp();
    const auto fileOf = [&](const QString& name) { return QFileInfo(policy.FileName(name)).fileName(); };

    // The folder and the final .log are dropped, and the rest goes between program and timestamp:
    // a/b.c.log becomes stk.b.c. and the stamp.
    EXPECT_TRUE(fileOf("a/b.c.log").startsWith("stk.b.c." + stamp));
    // Nothing is left of this name, so it adds no part and no second dot.
    EXPECT_TRUE(fileOf(".log").startsWith("stk." + stamp));
    EXPECT_TRUE(fileOf("install.{id},v=1.log").startsWith("stk.install.{id},v=1." + stamp));

    // An empty id adds no part either; the other two appear in the order in which they were added.
    policy.AddLogId("");
    policy.AddLogId("a");
    policy.AddLogId("b");
    EXPECT_TRUE(fileOf("").startsWith("stk.a.b." + stamp));
    EXPECT_TRUE(fileOf("").endsWith(".log"));
}

TEST(LogNamingPolicy, LogDirWinsOverPrefixAndClonesKeepTheirFolder)
{
    ScopedUser user;
    LogNamingPolicyUnified policy("installer");
    policy.SetLogFolderPrefix("prefix");
    EXPECT_EQ(policy.GetLogDir(), QString("/tmp/%1/prefix/%2").arg(user.name, policy.GetTimestamp()));
    // The clone is made while the prefix still decides the folder, so /given, set on the original
    // afterwards, must not reach it.
    const auto beforeLogDir = policy.Clone();
    policy.SetLogDir("/given");
    EXPECT_EQ(policy.GetLogDir(), "/given");
    EXPECT_TRUE(policy.FileName("").startsWith("/given/installer."));
    EXPECT_TRUE(beforeLogDir->FileName("").startsWith(QString("/tmp/%1/prefix/").arg(user.name)));
    // An empty folder takes /given back, and the prefix with the timestamp counts again.
    policy.SetLogDir("");
    EXPECT_EQ(policy.GetLogDir(), QString("/tmp/%1/prefix/%2").arg(user.name, policy.GetTimestamp()));
}

TEST(LogNamingPolicy, TwoCallsForOneNameDifferInTheirLastDigits)
{
    ScopedUser user;
    LogNamingPolicyUnified policy("stk");
    QSet<QString> names;
    for (int i = 0; i < 50; ++i) {
        names.insert(policy.FileName("x"));
    }
    // With one name and one timestamp, only the three last digits can differ. They may repeat
    // among 50 calls, so two different names are enough.
    EXPECT_GT(names.size(), 1);
}

// The default folder is a predictable name in the shared temporary folder,
// so it is only used when it is a private folder of the running user.
TEST(LogNamingPolicy, PerUserFolderIsCreatedPrivate)
{
    ScopedUser user;
    LogNamingPolicyUnified policy("stk");
    ASSERT_EQ(policy.GetLogDir(), "/tmp/" + user.name);
    struct stat info {};
    // lstat describes the entry itself, so a link to a private folder would not pass for the
    // folder.
    ASSERT_EQ(lstat(("/tmp/" + user.name).toUtf8().constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Filled by the handler below. Qt takes a plain function pointer, which can carry no state, so the
// list is a global that each test clears before use.
QStringList warnings;

void KeepWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg) {
        warnings << text;
    }
}

TEST(LogNamingPolicy, PlantedOrUnsafeFoldersAreRefused)
{
    struct Case {
        const char* what;
        std::function<bool(const QString& planted, const QString& target)> plant;
    };
    TempTree temp;
    const Case cases[] = {
        {"a symbolic link", [](const QString& planted, const QString& target) {
             return QFile::link(target, planted);
         }},
        {"a folder writable by others", [](const QString& planted, const QString&) {
             return QDir().mkdir(planted) && chmod(planted.toUtf8().constData(), 0777) == 0;
         }},
        {"a folder of another user", [](const QString& planted, const QString&) {
             // Giving a folder away takes root. For other users the first condition ends the
             // expression before anything is made, and the case is skipped.
             return geteuid() == 0 && QDir().mkdir(planted) && chown(planted.toUtf8().constData(), 65534, 65534) == 0;
         }},
    };
    for (const Case& c : cases) {
        ScopedUser user;
        const QString planted = "/tmp/" + user.name;
        if (!c.plant(planted, temp.Path())) {
            std::cout << "skipped: " << c.what << " (needs root)\n";
            continue;
        }
        warnings.clear();
        const ::QtMessageHandler previous = qInstallMessageHandler(KeepWarning);
        LogNamingPolicyUnified policy("stk");
        const QString folder = policy.GetLogDir();
        // A second run of the user reuses the folder: no folder per run.
        const QString again = LogNamingPolicyUnified("stk").GetLogDir();
        // Put back before the checks, since a failed ASSERT leaves the test at once and would keep
        // the handler installed.
        qInstallMessageHandler(previous);
        // The refused name is extended by the numeric user id, so for root the folder is the
        // planted path with .0 at its end.
        EXPECT_EQ(folder, planted + "." + QString::number(geteuid())) << c.what;
        EXPECT_EQ(again, folder) << c.what;
        EXPECT_TRUE(warnings.isEmpty()) << c.what << ": " << warnings.join(' ').toStdString();
        struct stat info {};
        ASSERT_EQ(lstat(folder.toUtf8().constData(), &info), 0) << c.what;
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_uid, geteuid());
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_TRUE(policy.FileName("").startsWith(folder + "/stk."));
        // ScopedUser removes only the plain user name from /tmp; the folder with the id after it
        // has to go here.
        QDir(folder).removeRecursively();
    }
    EXPECT_TRUE(QDir(temp.Path()).isEmpty()) << "something was written through the planted link";
}

// Only when the user's stable folder is planted too does a run get a folder
// of its own, and says so.
TEST(LogNamingPolicy, AFolderOfItsOwnOnlyWhenTheStableOneIsPlantedToo)
{
    ScopedUser user;
    TempTree temp;
    const QString planted = "/tmp/" + user.name;
    const QString perUser = planted + "." + QString::number(geteuid());
    ASSERT_TRUE(QFile::link(temp.Path(), planted));
    // Both names that are the same on every run now lead to the temporary folder, which must still
    // be empty at the end.
    ASSERT_TRUE(QFile::link(temp.Path(), perUser));
    warnings.clear();
    const ::QtMessageHandler previous = qInstallMessageHandler(KeepWarning);
    const QString folder = LogNamingPolicyUnified("stk").GetLogDir();
    qInstallMessageHandler(previous);
    // Removed before the checks and by name, as ScopedUser does not know this second link.
    QFile::remove(perUser);
    EXPECT_TRUE(folder.startsWith(planted + ".")) << folder.toStdString();
    EXPECT_NE(folder, perUser);
    // This fallback gives one warning, while the one to the name with the user id gives none.
    EXPECT_EQ(warnings.size(), 1);
    QDir(folder).removeRecursively();
    EXPECT_TRUE(QDir(temp.Path()).isEmpty());
}

}  // namespace
