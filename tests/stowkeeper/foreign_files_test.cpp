/*
 * Checks that RefuseForeignFiles throws a CoreException naming the targets whose place is already
 * taken by something not owned, and stays silent otherwise. A case first fills a fresh temporary
 * tree, then its relative targets become paths below the install folder and go to the check with a
 * set of one owned file, owned.txt. The exception's reason text is compared with the expected
 * list, first by count and then path by path.
 */
#include "core/core_exception.h"
#include "stowkeeper/installunits/foreign_files_p.h"
#include "tests/support/temp_tree.h"

#include <QList>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace ZolvaInstaller;

namespace {

// What lies in the installation folder before the check, and which of the
// targets the check must name.
struct ForeignCase {
    const char* name;
    // Runs once the install folder exists. Its paths start at the tree's root, so they need the
    // "install/" prefix that targets and foreign leave out.
    std::function<void(const Testing::TempTree&)> prepare;
    QList<QString> targets;  // relative to the installation folder
    QList<QString> foreign;  // relative; empty: the check passes
};

class ForeignFilesTest : public ::testing::TestWithParam<ForeignCase> {};

// Many targets in folders that are not there, and the one that is in the way
// among them, wherever it lies.
QList<QString> ManyMissingAnd(const QString& extra)
{
    QList<QString> targets;
    for (int i = 0; i < 50; ++i) {
        // Spreads the files over five folders: 3 gives new/d3/f3.dat, 49 gives new/d4/f49.dat. The
        // dangling link case relies on the first of these names.
        targets.append(QString("new/d%1/f%2.dat").arg(i % 5).arg(i));
    }
    targets.append(extra);
    return targets;
}

TEST_P(ForeignFilesTest, NamesWhatIsInTheWayAndOnlyThat)
{
    const ForeignCase& c = GetParam();
    Testing::TempTree tree;
    const QString installDir = tree.MakeDir("install");
    c.prepare(tree);
    QList<QString> targets;
    for (const QString& target : c.targets) {
        targets.append(installDir + "/" + target);
    }
    const QSet<QString> owned{installDir + "/owned.txt"};
    // Must return here, since a check that passes would otherwise reach the ADD_FAILURE below.
    if (c.foreign.isEmpty()) {
        EXPECT_NO_THROW(InstallUnits::RefuseForeignFiles(installDir, targets, owned));
        return;
    }
    try {
        InstallUnits::RefuseForeignFiles(installDir, targets, owned);
        ADD_FAILURE() << "nothing was refused";
    } catch (const Core::CoreException& e) {
        // The count catches surplus names: with one foreign file among 51 targets the reason must
        // hold Count[1], so also naming a missing target fails.
        EXPECT_TRUE(e.GetReason().contains(QString("Count[%1]").arg(c.foreign.size()))) << e.GetReason().toStdString();
        for (const QString& path : c.foreign) {
            EXPECT_TRUE(e.GetReason().contains(installDir + "/" + path)) << e.GetReason().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignFilesTest,
    ::testing::Values(
        ForeignCase{"AFileInAFolderThatIsThere",
                    [](const Testing::TempTree& tree) { tree.WriteFile("install/old/notes.txt", "mine\n"); },
                    ManyMissingAnd("old/notes.txt"), {"old/notes.txt"}},
        ForeignCase{"AFileBehindAFolderThatIsALink",
                    [](const Testing::TempTree& tree) {
                        tree.WriteFile("elsewhere/notes.txt", "mine\n");
                        std::filesystem::create_directory_symlink(tree.Join("elsewhere").toStdString(),
                                                                  tree.Join("install/linked").toStdString());
                    },
                    ManyMissingAnd("linked/notes.txt"), {"linked/notes.txt"}},
        ForeignCase{"ADanglingLinkAtATarget",
                    [](const Testing::TempTree& tree) {
                        tree.MakeDir("install/new/d3");
                        // The link points to a name that is never created, so a check that follows
                        // links would see nothing here; the link itself has to count.
                        std::filesystem::create_symlink(tree.Join("gone").toStdString(),
                                                        tree.Join("install/new/d3/f3.dat").toStdString());
                    },
                    ManyMissingAnd("top.txt"), {"new/d3/f3.dat"}},
        ForeignCase{"OnlyMissingFoldersAndAnOwnedFile",
                    [](const Testing::TempTree& tree) { tree.WriteFile("install/owned.txt", "ours\n"); },
                    ManyMissingAnd("owned.txt"), {}},
        ForeignCase{"AFileWhereATargetsFolderWouldBe",
                    [](const Testing::TempTree& tree) { tree.WriteFile("install/new", "a file\n"); },
                    ManyMissingAnd("top.txt"), {}}),
    [](const ::testing::TestParamInfo<ForeignCase>& info) { return std::string(info.param.name); });

} // namespace
