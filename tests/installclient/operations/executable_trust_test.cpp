// Whether anyone but the trusted user (and root) could replace a program
// between its check and its start.
#include "installclient/operations/executable_trust.h"
#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace ZolvaInstaller;
using ZolvaInstaller::InstallClient::Operations::ReasonProgramIsReplaceable;

namespace {

// Checks which file modes, owners and links make ReasonProgramIsReplaceable object to a program.
// Each case starts from the same private tree, changes it through its arrange function and returns
// the path to check. The test passes that path with the current user as the trusted one, then
// expects either an empty reason or one that quotes the blamed path. Cases that change an owner
// run only as root; kOtherUser is the owner they use as the untrusted one.
constexpr uid_t kOtherUser = 65534;

// <temp>/safe (0755) holds the program "tool" (0755); each case changes
// something and names the path the reason must mention (empty: no reason).
struct TrustCase {
    const char* name;
    bool needsRoot; // changes ownership
    std::function<QString(const Testing::TempTree&)> arrange; // returns the path to check
    const char* blamed; // relative to the temp folder; nullptr: accepted
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const TrustCase& c, std::ostream* os)
{
    *os << c.name;
}

// Has the signature of arrange, so the case that changes nothing can use it directly.
QString Tool(const Testing::TempTree& tree)
{
    return tree.Join("safe/tool");
}

void Mode(const QString& path, mode_t mode)
{
    // Setting the mode explicitly makes it independent of the umask. A failed ASSERT leaves only
    // this helper, so the test goes on but is marked as failed.
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

void Owner(const QString& path, uid_t owner)
{
    // lchown changes a link itself rather than its target, and -1 keeps the group.
    ASSERT_EQ(lchown(QFile::encodeName(path).constData(), owner, uid_t(-1)), 0) << path.toStdString();
}

class ExecutableTrustTest : public ::testing::TestWithParam<TrustCase> {};

TEST_P(ExecutableTrustTest, OnlyProgramsNobodyElseCanReplacePass)
{
    const TrustCase& c = GetParam();
    if (c.needsRoot && !Testing::IsRoot()) {
        GTEST_SKIP() << "changing an owner needs root";
    }
    Testing::TempTree tree;
    Mode(tree.Path(), 0755);
    Mode(tree.MakeDir("safe"), 0755);
    Mode(tree.WriteFile("safe/tool", "#!/bin/sh\n"), 0755);

    const QString path = c.arrange(tree);
    const QString reason = ReasonProgramIsReplaceable(path, getuid());

    if (!c.blamed) {
        EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
    } else {
        // The opening quote ties the match to the start of a quoted path in the reason.
        EXPECT_TRUE(reason.contains(QString("'%1'").arg(tree.Join(c.blamed)))) << reason.toStdString();
    }
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Paths, ExecutableTrustTest,
    ::testing::Values(
        TrustCase{"PrivateFolders", false, Tool, nullptr},
        TrustCase{"GroupWritableFolder", false, [](const Testing::TempTree& t) {
                      // Write access to the folder is enough to rename the tool away and put
                      // another in its place, even though the tool itself is 0755.
                      Mode(t.Join("safe"), 0775);
                      return Tool(t);
                  }, "safe"},
        TrustCase{"OthersWritableFolder", false, [](const Testing::TempTree& t) {
                      Mode(t.Join("safe"), 0757);
                      return Tool(t);
                  }, "safe"},
        TrustCase{"StickyFolderOverOurOwnEntry", false, [](const Testing::TempTree& t) {
                      // In a sticky folder only the owner of an entry, the owner of the folder or
                      // root may rename or remove it, and here both belong to us.
                      Mode(t.Join("safe"), 01777);
                      return Tool(t);
                  }, nullptr},
        TrustCase{"StickyFolderDoesNotProtectTheProgramItself", false, [](const Testing::TempTree& t) {
                      Mode(t.Join("safe"), 01777);
                      // The sticky bit guards the name, not the content: a 0777 file can still be
                      // rewritten in place.
                      Mode(Tool(t), 0777);
                      return Tool(t);
                  }, "safe/tool"},
        TrustCase{"GroupWritableProgram", false, [](const Testing::TempTree& t) {
                      Mode(Tool(t), 0775);
                      return Tool(t);
                  }, "safe/tool"},
        TrustCase{"LinkToAProgramInAWritableFolder", false, [](const Testing::TempTree& t) {
                      Mode(t.MakeDir("open"), 0777);
                      Mode(t.WriteFile("open/real", "x"), 0755);
                      // The link lies in the private folder, but the folder of its target decides.
                      QFile::link(t.Join("open/real"), t.Join("safe/link"));
                      return t.Join("safe/link");
                  }, "open"},
        TrustCase{"LinkInAWritableFolder", false, [](const Testing::TempTree& t) {
                      Mode(t.MakeDir("open"), 0777);
                      // The reverse: the program is well placed, but the link can be pointed
                      // elsewhere.
                      QFile::link(Tool(t), t.Join("open/link"));
                      return t.Join("open/link");
                  }, "open"},
        TrustCase{"MissingProgram", false, [](const Testing::TempTree& t) { return t.Join("safe/none"); },
                  "safe/none"},
        TrustCase{"ProgramOwnedByAnotherUser", true, [](const Testing::TempTree& t) {
                      // The mode stays 0755, but an owner can write to the file or change its mode
                      // at will.
                      Owner(Tool(t), kOtherUser);
                      return Tool(t);
                  }, "safe/tool"},
        TrustCase{"FolderOwnedByAnotherUser", true, [](const Testing::TempTree& t) {
                      Owner(t.Join("safe"), kOtherUser);
                      return Tool(t);
                  }, "safe"},
        TrustCase{"StickyFolderOverAnotherUsersEntry", true, [](const Testing::TempTree& t) {
                      Mode(t.Join("safe"), 01777);
                      Mode(t.MakeDir("safe/theirs"), 0755);
                      // The sticky bit lets the owner of "theirs" rename it and put another folder
                      // in its place, so "safe" is blamed although it belongs to us.
                      Owner(t.Join("safe/theirs"), kOtherUser);
                      Mode(t.WriteFile("safe/theirs/tool", "x"), 0755);
                      return t.Join("safe/theirs/tool");
                  }, "safe"}),
    [](const ::testing::TestParamInfo<TrustCase>& info) { return std::string(info.param.name); });

} // namespace
