// The register of the user's technical folders: what it takes, what it
// creates and to whom it gives them when the installer runs as root.
#include "installclient/package/user_technical_dirs.h"

#include "tests/support/log_lines_test.h"
#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ZolvaInstaller;
using InstallClient::UserTechnicalDirs;

namespace {

// Uid and gid are compared together, so one EXPECT_EQ covers both. The default value is root's 0
// and 0, which is also what OwnerOf returns after a failed lstat, so that case has to be recorded
// as a failure separately.
struct Owner {
    uid_t uid = 0;
    gid_t gid = 0;
    bool operator==(const Owner&) const = default;
};

// The owner of the entry itself (links not followed).
Owner OwnerOf(const QString& path)
{
    struct stat status {};
    if (lstat(QFile::encodeName(path).constData(), &status) != 0) {
        // ADD_FAILURE is used because the ASSERT macros return without a value and so cannot stand
        // in a function that returns one.
        ADD_FAILURE() << "cannot examine " << path.toStdString();
        return {};
    }
    return {status.st_uid, status.st_gid};
}

// The user "nobody" with the primary group the password database records.
Owner Nobody()
{
    // getpwnam returns a pointer into storage that a later lookup may overwrite, so both ids are
    // copied out at once. Without an entry for the name the pair 65534 and 65534 is used.
    const passwd* nobody = getpwnam("nobody");
    return nobody ? Owner{nobody->pw_uid, nobody->pw_gid} : Owner{65534, 65534};
}

class UserTechnicalDirsTest : public Testing::LogLinesTest {
protected:
    // A home folder owned by "nobody", as the effective user's home would be
    // under sudo.
    QString MakeHomeOwnedByNobody()
    {
        // Giving a folder to another user needs root, so the tests that call this check
        // Testing::IsRoot() and skip first.
        const QString home = tree.MakeDir("home");
        const Owner nobody = Nobody();
        EXPECT_EQ(chown(QFile::encodeName(home).constData(), nobody.uid, nobody.gid), 0);
        return home;
    }

    Testing::TempTree tree;
    UserTechnicalDirs dirs;
};

// Each operation is called with an empty, an existing and a missing path, and the register is read
// straight after. That pins the condition to the moment of registering, not to the later walk.
TEST_F(UserTechnicalDirsTest, RegisterOperationsFollowTheirConditionAndRefuseAnEmptyPath)
{
    const QString existing = tree.MakeDir("existing");
    const QString missing = tree.Join("missing");
    using Register = void (UserTechnicalDirs::*)(const QString&);
    // The two flags say which path must end up in the register. For RegisterIfNotExist they are
    // false and true, so the expected list is just the missing path.
    struct Case {
        const char* operation;
        Register call;
        bool takesExisting;
        bool takesMissing;
    };
    const Case cases[] = {
        {"RegisterTechnicalDir", &UserTechnicalDirs::RegisterTechnicalDir, true, true},
        {"RegisterIfNotExist", &UserTechnicalDirs::RegisterIfNotExist, false, true},
        {"RegisterIfExists", &UserTechnicalDirs::RegisterIfExists, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        // A new register for each round keeps the paths taken by one operation out of the next
        // one's expected list.
        UserTechnicalDirs subject;
        const qsizetype mark = Mark();
        (subject.*c.call)(QString());
        EXPECT_TRUE(subject.GetRegisteredDirectories().isEmpty());
        // The whole list of warnings is compared, so a second warning or one naming another
        // operation fails as well.
        EXPECT_EQ(LevelSince(mark, "WARNING"),
                  QStringList{QString("%1: Attempt to register empty path as a technical directory").arg(c.operation)});

        (subject.*c.call)(existing);
        (subject.*c.call)(missing);
        // Built in the order of the two calls above, because the comparison also checks that
        // registration order is kept.
        QList<QString> expected;
        if (c.takesExisting) {
            expected.append(existing);
        }
        if (c.takesMissing) {
            expected.append(missing);
        }
        EXPECT_EQ(subject.GetRegisteredDirectories(), expected);
        EXPECT_TRUE(subject.GetCreatedDirectories().isEmpty()) << "registering creates nothing";
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// Both entries are walked, hence two "processing" lines, but just one of them creates the folder,
// so the created list has one item.
TEST_F(UserTechnicalDirsTest, DuplicatesAreKeptAndAFolderIsCreatedAndListedOnce)
{
    const QString folder = tree.Join("zolva");
    dirs.RegisterTechnicalDir(folder);
    dirs.RegisterTechnicalDir(folder);
    ASSERT_EQ(dirs.GetRegisteredDirectories(), (QList<QString>{folder, folder}));

    dirs.CreateDirsAndChangeTheOwner(tree.Path());

    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(dirs.GetCreatedDirectories(), QList<QString>{folder});
    EXPECT_EQ(Logged().filter("processing '" + folder + "'").size(), 2);
}

TEST_F(UserTechnicalDirsTest, AFolderWhoseParentIsMissingIsLoggedAndTheWalkGoesOn)
{
    // The orphan is registered before the good folder on purpose: only in this order does the
    // creation of the second show that the failure did not end the walk.
    const QString orphan = tree.Join("no-parent/zolva");
    const QString next = tree.Join(".zolva");
    dirs.RegisterTechnicalDir(orphan);
    dirs.RegisterTechnicalDir(next);
    const qsizetype mark = Mark();

    dirs.CreateDirsAndChangeTheOwner(tree.Path());

    // The missing parent must not be made on the way, so creation covers the last path component
    // only.
    EXPECT_FALSE(QFileInfo::exists(tree.Join("no-parent")));
    EXPECT_TRUE(QFileInfo(next).isDir());
    EXPECT_EQ(dirs.GetCreatedDirectories(), QList<QString>{next});
    EXPECT_TRUE(LevelSince(mark, "ERROR").contains(
        "CreateDirsAndChangeTheOwner: unable to create '" + orphan + "' technical directory"));
    EXPECT_EQ(LevelSince(mark, "MESSAGE").last(), "CreateDirsAndChangeTheOwner: finished");
}

TEST_F(UserTechnicalDirsTest, AsRootTheFoldersGoToTheOwnerOfTheHomeAndItsPrimaryGroup)
{
    if (!Testing::IsRoot()) {
        GTEST_SKIP() << "changing owners needs root";
    }
    const QString home = MakeHomeOwnedByNobody();
    const QString created = home + "/zolva";
    const QString existing = QDir(home).filePath(".zolva");
    // Made by root, so it starts as 0 and 0; the assertion below confirms this, since otherwise
    // the later owner check could pass without any change. It must also exist before
    // RegisterIfExists looks for it.
    ASSERT_TRUE(QDir().mkdir(existing));
    ASSERT_EQ(OwnerOf(existing), (Owner{0, 0}));
    dirs.RegisterIfNotExist(created);
    dirs.RegisterIfExists(existing);
    const qsizetype mark = Mark();

    dirs.CreateDirsAndChangeTheOwner(home);

    EXPECT_EQ(OwnerOf(created), Nobody());
    EXPECT_EQ(OwnerOf(existing), Nobody()) << "a folder that existed is handed over too";
    EXPECT_TRUE(LevelSince(mark, "ERROR").isEmpty());
}

TEST_F(UserTechnicalDirsTest, AsRootALinkedFolderKeepsTheOwnerOfWhatItLeadsTo)
{
    if (!Testing::IsRoot()) {
        GTEST_SKIP() << "changing owners needs root";
    }
    const QString home = MakeHomeOwnedByNobody();
    // A folder of another user, and a home whose ".zolva" leads there.
    const QString foreign = tree.MakeDir("foreign");
    ASSERT_TRUE(QDir().mkdir(foreign + "/inside"));
    // The id 4242 differs from root's 0 and from the fallback 65534, so a handover to either would
    // show up in the checks at the end.
    for (const QString& path : {foreign, foreign + "/inside"}) {
        ASSERT_EQ(chown(QFile::encodeName(path).constData(), 4242, 4242), 0);
    }
    const QString link = home + "/.zolva";
    ASSERT_TRUE(QFile::link(foreign, link));
    // The link itself, and a folder reached through it.
    dirs.RegisterIfExists(link);
    // The last component here is a real folder and the link is its parent, so looking at the final
    // path component alone would not be enough to refuse it.
    dirs.RegisterTechnicalDir(link + "/inside");
    const qsizetype mark = Mark();

    dirs.CreateDirsAndChangeTheOwner(home);

    EXPECT_EQ(OwnerOf(foreign), (Owner{4242, 4242}));
    EXPECT_EQ(OwnerOf(foreign + "/inside"), (Owner{4242, 4242}));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    const QStringList errors = LevelSince(mark, "ERROR");
    // Fatal, because the two entries are indexed below. They are expected in registration order,
    // the link first and the folder behind it second.
    ASSERT_EQ(errors.size(), 2) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith("CreateDirsAndChangeTheOwner: '" + link + "' is a symbolic link"));
    EXPECT_TRUE(errors[1].startsWith("CreateDirsAndChangeTheOwner: '" + link + "/inside' is a symbolic link"));
}

TEST_F(UserTechnicalDirsTest, WithoutRootNoOwnerChangeIsTried)
{
    // Under root the walk runs as "nobody" in a home owned by root: any
    // attempt to change an owner would be refused and logged.
    Testing::MakeWorldUsable(QFile::encodeName(tree.Path()).constData());
    const QString home = tree.MakeDir("home");
    Testing::MakeWorldUsable(QFile::encodeName(home).constData());
    const QString existing = home + "/.zolva";
    ASSERT_TRUE(QDir().mkdir(existing));
    Testing::MakeWorldUsable(QFile::encodeName(existing).constData());
    const Owner before = OwnerOf(existing);
    const qsizetype mark = Mark();

    // The register lives inside the callback and only the number comes back, so the created list
    // is compared there: 0 for a match, 1 otherwise.
    const int result = Testing::RunUnprivileged([&] {
        UserTechnicalDirs subject;
        subject.RegisterIfExists(existing);
        subject.RegisterIfNotExist(home + "/zolva");
        subject.CreateDirsAndChangeTheOwner(home);
        return subject.GetCreatedDirectories() == QList<QString>{home + "/zolva"} ? 0 : 1;
    });

    ASSERT_EQ(result, 0);
    EXPECT_EQ(OwnerOf(existing), before);
    // The new folder belongs to whoever ran the walk: "nobody" when the test was started as root,
    // otherwise the test's own user.
    EXPECT_EQ(OwnerOf(home + "/zolva").uid, Testing::IsRoot() ? Nobody().uid : getuid());
    EXPECT_TRUE(LevelSince(mark, "ERROR").isEmpty()) << LevelSince(mark, "ERROR").join('\n').toStdString();
    EXPECT_EQ(LevelSince(mark, "MESSAGE").last(), "CreateDirsAndChangeTheOwner: finished");
}

} // namespace
