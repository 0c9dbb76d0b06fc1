// The password-database lookups and the owner change that refuses to follow
// links below its base folder.
#include "core/platform/user_account.h"

#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ZolvaInstaller::Core::Platform;
using ZolvaInstaller::Testing::TempTree;

namespace {

// Uses lstat, so a link answers with its own owner and not its target's. The check is an EXPECT
// because an ASSERT cannot stand in a function that returns a value.
uid_t OwnerOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_uid;
}

TEST(UserAccountTest, TheOwnerOfAPathComesWithItsPrimaryGroup)
{
    const TempTree tree;
    const std::optional<UserAccount> owner = AccountOwning(tree.Path());
    ASSERT_TRUE(owner);
    // New files take the effective user id, not the real one, so that is the account to compare
    // with.
    const passwd* entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(owner->uid, entry->pw_uid);
    EXPECT_EQ(owner->gid, entry->pw_gid);
    EXPECT_EQ(owner->name, QString::fromUtf8(entry->pw_name));
    EXPECT_EQ(AccountById(entry->pw_uid)->home, QString::fromUtf8(entry->pw_dir));

    EXPECT_FALSE(AccountOwning(tree.Join("missing")));
    EXPECT_FALSE(AccountOwning(QString()));
}

TEST(UserAccountTest, NamesThatAreNoRealFolderBelowTheBaseChangeNothing)
{
    const TempTree tree;
    const QString base = tree.MakeDir("home");
    tree.MakeDir("outside");
    tree.WriteFile("home/file", "x");
    // The link lies below the base but leads to the base's sibling, so following it would reach a
    // folder outside.
    ASSERT_TRUE(QFile::link(tree.Join("outside"), tree.Join("home/link")));
    // An entry that exists but is a file or a link gives NotARealFolder; a missing name, one that
    // climbs out, an empty one and an absolute one give Failed. The "/." after the link would make
    // an ordinary path lookup step through it.
    const struct {
        QString relative;
        OwnerChange expected;
    } cases[] = {
        {"file", OwnerChange::NotARealFolder},       {"link", OwnerChange::NotARealFolder},
        {"link/.", OwnerChange::NotARealFolder},     {"missing", OwnerChange::Failed},
        {"../outside", OwnerChange::Failed},         {"", OwnerChange::Failed},
        {"/etc", OwnerChange::Failed},
    };
    const uid_t before = OwnerOf(tree.Join("outside"));
    for (const auto& c : cases) {
        QString reason;
        EXPECT_EQ(ChangeFolderOwner(base, c.relative, 4242, 4242, &reason), c.expected) << c.relative.toStdString();
        EXPECT_FALSE(reason.isEmpty()) << c.relative.toStdString();
    }
    // Only a run as root could show a new owner here, since the system refuses other users such a
    // change; the results checked in the loop hold for both.
    EXPECT_EQ(OwnerOf(tree.Join("outside")), before);
}

TEST(UserAccountTest, ARealFolderBelowTheBaseIsHandedOver)
{
    if (!ZolvaInstaller::Testing::IsRoot()) {
        GTEST_SKIP() << "changing owners needs root";
    }
    const TempTree tree;
    const QString base = tree.MakeDir("home");
    tree.MakeDir("home/.zolva/logs");

    // User and group get different numbers, so a mix-up of the two would show.
    EXPECT_EQ(ChangeFolderOwner(base, ".zolva/logs", 4242, 4343), OwnerChange::Changed);

    struct stat status {};
    ASSERT_EQ(lstat(QFile::encodeName(tree.Join("home/.zolva/logs")).constData(), &status), 0);
    EXPECT_EQ(status.st_uid, 4242u);
    EXPECT_EQ(status.st_gid, 4343u);
    EXPECT_EQ(OwnerOf(tree.Join("home/.zolva")), 0u) << "only the last folder changes hands";
}

} // namespace
