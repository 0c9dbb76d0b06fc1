// The installation folder chosen in the window, then the product removed
// through the window: the removal takes the installation folder only when
// the install made it, whatever the folder the user named is (an empty
// folder of the user's, a link, a new folder below a link).
#include "tests/installer/gui_walk/walk_checks.h"
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace window_install_folder_walk_test {
namespace {

struct ChosenFolder {
    const char* name;
    // Made in the test's folder before the install: empty folders and
    // links ("link -> target"), relative to it.
    QStringList folders;
    QStringList links;
    // The folder typed into the window, relative to the test's folder.
    QString chosen;
    // What must be there after the removal (folders, links by their own
    // name), and what must not.
    QStringList staying;
    QStringList gone;
};

void PrintTo(const ChosenFolder& folder, std::ostream* out)
{
    *out << folder.name;
}

class WindowInstallFolder : public GuiWalkTest, public ::testing::WithParamInterface<ChosenFolder> {};

TEST_P(WindowInstallFolder, TheRemovalTakesOnlyAFolderTheInstallMade)
{
    const ChosenFolder& folder = GetParam();
    const QDir root(installRoot.path());
    for (const QString& made : folder.folders) {
        ASSERT_TRUE(root.mkpath(made));
    }
    for (const QString& link : folder.links) {
        const QStringList parts = link.split(" -> ");
        ASSERT_TRUE(QFile::link(root.filePath(parts[1]), root.filePath(parts[0]))) << link.toStdString();
    }
    const QString chosen = root.filePath(folder.chosen);

    const WalkRun install =
        Walk("location", InstallArguments(), {}, {{"ZOLVA_GUI_WALK_KEYS", "1"}, {"ZOLVA_GUI_WALK_CHOSEN", chosen}});
    ASSERT_EQ(install.run.exitCode, 0) << Describe(install);
    const QMap<QString, QByteArray> coreFiles = OfflineProduct::InstalledFiles(OfflineProduct::coreId);
    for (auto file = coreFiles.cbegin(); file != coreFiles.cend(); ++file) {
        ASSERT_EQ(ReadFile(QDir(chosen).filePath(file.key())), file.value()) << file.key().toStdString();
    }

    const WalkRun removal = Walk("remove", {});
    ASSERT_EQ(removal.run.exitCode, 0) << Describe(removal);
    EXPECT_EQ(RegisteredComponents(package), QStringList());
    for (const QString& staying : folder.staying) {
        const QFileInfo entry(root.filePath(staying));
        EXPECT_TRUE(entry.isSymLink() || entry.isDir()) << staying.toStdString() << " stays";
    }
    for (const QString& link : folder.links) {
        const QStringList parts = link.split(" -> ");
        EXPECT_EQ(QFileInfo(root.filePath(parts[0])).symLinkTarget(), root.filePath(parts[1])) << link.toStdString();
    }
    for (const QString& gone : folder.gone) {
        EXPECT_FALSE(IsPresent(root.filePath(gone))) << gone.toStdString() << " goes";
    }
    // Whatever stays is as the user left it: empty.
    for (const QString& made : folder.folders) {
        EXPECT_EQ(FilesBelow(root.filePath(made)), QStringList()) << made.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowInstallFolder,
    ::testing::Values(
        ChosenFolder{"AnEmptyFolderOfTheUsers", {"projects"}, {}, "projects", {"projects"}, {}},
        ChosenFolder{"ALinkToAnEmptyFolderOfTheUsers",
                     {"projects"},
                     {"studio-link -> projects"},
                     "studio-link",
                     {"projects", "studio-link"},
                     {}},
        ChosenFolder{"ANewFolderBelowALinkOfTheUsers",
                     {"projects"},
                     {"projects-link -> projects"},
                     "projects-link/studio",
                     {"projects", "projects-link"},
                     {"projects/studio"}},
        ChosenFolder{"ANewFolder", {}, {}, "new-studio", {}, {"new-studio"}}),
    [](const ::testing::TestParamInfo<ChosenFolder>& info) { return std::string(info.param.name); });

} // namespace
} // namespace window_install_folder_walk_test
} // namespace ZolvaInstaller::Testing
