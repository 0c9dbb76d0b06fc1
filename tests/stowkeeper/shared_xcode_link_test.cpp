// Two products integrated into one Xcode version by real back-end runs: they
// share the version's link in the developer folder. Each registration says
// truly how it went, and the link goes only with the last product that uses
// it.
#include "tests/stowkeeper/backend_run_support.h"
#include "tests/support/environment_override.h"
#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

const QString firstId = "zolva.xcode.first";
const QString secondId = "zolva.xcode.second";
const QString xcodeVersion = "13.2";

// The order in which the two products are removed, and whether the first
// was integrated by a back end that kept no record of registrations.
struct RemovalOrder {
    const char* name;
    QString removedFirst;
    QString removedLast;
    bool firstRecorded;
};

class SharedXcodeLink : public ::testing::TestWithParam<RemovalOrder> {
protected:
    SharedXcodeLink()
        : run(ProductWith({ZipComponent(firstId, {{"first/tool", "first", true}}),
                           ZipComponent(secondId, {{"second/tool", "second", true}})}))
    {
        developer.WriteFile("13/plugin.txt", "the plug-in folder");
    }

    // A back-end run of the action on the product with the Xcode version
    // the installer sends; installs go into a folder of the product's own.
    TestRunResult Run(const QString& action, const QString& id) const
    {
        const QString folder = action == "install" ? Folder(id) : QString();
        return run.Run(
            action, id,
            [&](Core::CommandLine::StowkeeperCommandLineBuilder& builder) {
                if (!folder.isEmpty()) {
                    builder.SetInstallDir(folder, "zolva.dir." + id);
                }
                builder.AppendProperty("XcodeVersion", xcodeVersion);
            },
            folder);
    }

    QString Folder(const QString& id) const { return QDir(run.package.Root()).filePath("apps/" + id); }
    QString Link() const { return developer.Join("13.2"); }
    QString Record() const { return developer.Join(".13.2.registrations"); }
    bool LinkToTheMajorFolder() const
    {
        return QFileInfo(Link()).isSymLink() &&
               QFileInfo(Link()).canonicalFilePath() == QFileInfo(developer.Join("13")).canonicalFilePath();
    }

    // A run that ended 0 and said nothing of a failure, on its standard
    // error or in its log.
    void ExpectQuietSuccess(const TestRunResult& result, const char* what) const
    {
        EXPECT_EQ(result.exitCode, 0) << what << ": " << result.standardError.toStdString();
        const QStringList logs = BackEndLogFiles(run.package.LogFolder());
        ASSERT_FALSE(logs.isEmpty());
        const QStringList logged = LogTexts(logs.last());
        for (const QString& text : QStringList{result.standardError} + logged) {
            EXPECT_FALSE(text.contains("Failed to create link") || text.contains("Failed to integrate") ||
                         text.contains("Failed to unintegrate") || text.contains("Unable to remove"))
                << what << ": " << text.toStdString();
        }
    }

    TempTree developer;
    EnvironmentOverride pointed{"ZOLVA_DEVELOPER_FOLDER", developer.Path().toUtf8().constData()};
    BackEndRun run;
};

TEST_P(SharedXcodeLink, StaysUntilTheLastProductThatUsesItIsRemoved)
{
    const RemovalOrder& order = GetParam();
    ExpectQuietSuccess(Run("install", firstId), "the first registration");
    ASSERT_TRUE(LinkToTheMajorFolder());
    if (!order.firstRecorded) {
        ASSERT_TRUE(QFile::remove(Record()));
    }

    ExpectQuietSuccess(Run("install", secondId), "the second registration of the same link");
    EXPECT_TRUE(LinkToTheMajorFolder());
    EXPECT_EQ(run.Owners(firstId).size(), 1);
    EXPECT_EQ(run.Owners(secondId).size(), 1);

    ExpectQuietSuccess(Run("remove", order.removedFirst), "the first removal");
    EXPECT_TRUE(LinkToTheMajorFolder()) << "the other product still uses the link";
    EXPECT_EQ(run.Owners(order.removedFirst), QStringList());
    EXPECT_TRUE(IsPresent(Record()));

    ExpectQuietSuccess(Run("remove", order.removedLast), "the last removal");
    EXPECT_FALSE(IsPresent(Link())) << "no product uses the link any more";
    EXPECT_FALSE(IsPresent(Record()));
    EXPECT_EQ(ReadFile(developer.Join("13/plugin.txt")), "the plug-in folder") << "the link's target stays";
}

INSTANTIATE_TEST_SUITE_P(Orders, SharedXcodeLink,
                         ::testing::Values(RemovalOrder{"FirstInstalledFirst", firstId, secondId, true},
                                           RemovalOrder{"LastInstalledFirst", secondId, firstId, true},
                                           RemovalOrder{"FirstFromBeforeRecordsFirst", firstId, secondId, false},
                                           RemovalOrder{"FirstFromBeforeRecordsLast", secondId, firstId, false}),
                         [](const ::testing::TestParamInfo<RemovalOrder>& info) {
                             return std::string(info.param.name);
                         });

// Something of someone else's took the link's name after the first
// registration: the second cannot use it and says so with exit 1, rolled
// back; the first product and the entry are left as they are.
TEST(SharedXcodeLinkTaken, TheSecondRegistrationFailsAndIsRolledBack)
{
    const TempTree developer;
    developer.WriteFile("13/plugin.txt", "the plug-in folder");
    const EnvironmentOverride pointed{"ZOLVA_DEVELOPER_FOLDER", developer.Path().toUtf8().constData()};
    const BackEndRun run(ProductWith({ZipComponent(firstId, {{"first/tool", "first", true}}),
                                      ZipComponent(secondId, {{"second/tool", "second", true}})}));
    const auto install = [&](const QString& id) {
        const QString folder = QDir(run.package.Root()).filePath("apps/" + id);
        return run.Run(
            "install", id,
            [&](Core::CommandLine::StowkeeperCommandLineBuilder& builder) {
                builder.SetInstallDir(folder, "zolva.dir." + id);
                builder.AppendProperty("XcodeVersion", xcodeVersion);
            },
            folder);
    };
    ASSERT_EQ(install(firstId).exitCode, 0);
    ASSERT_TRUE(QFile::remove(developer.Join("13.2")));
    developer.WriteFile("13.2/own.txt", "made by hand");
    const TreeSnapshot before = SnapshotTree(developer.Path());

    const TestRunResult second = install(secondId);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.standardError.contains("Failed to create link " + developer.Join("13.2")))
        << second.standardError.toStdString();
    EXPECT_TRUE(second.standardError.contains("Failed to integrate in Xcode (version: 13.2)"))
        << second.standardError.toStdString();
    EXPECT_EQ(run.Owners(secondId), QStringList());
    EXPECT_EQ(FilesBelow(QDir(run.package.Root()).filePath("apps/" + secondId)), QStringList());
    EXPECT_EQ(run.Owners(firstId).size(), 1);
    EXPECT_EQ(SnapshotTree(developer.Path()), before);
}

} // namespace
