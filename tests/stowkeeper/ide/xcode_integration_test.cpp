#include "stowkeeper/ide/xcode_integration.h"

#include "tests/support/environment_override.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/temp_tree.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using IntegrationTools::XcodeIntegration;

namespace {

// The developer support folder pointed at a private one holding the plug-in
// folder "13".
class XcodeIntegrationTest : public LogLinesTest {
protected:
    void SetUp() override
    {
        LogLinesTest::SetUp();
        developer.WriteFile("13/plugin.txt", "plug-in");
    }

    QString Dev(const QString& relative) const { return developer.Path() + "/" + relative; }

    TempTree developer;
    EnvironmentOverride pointed{"ZOLVA_DEVELOPER_FOLDER", developer.Path().toUtf8().constData()};
};

TEST_F(XcodeIntegrationTest, LinksTheMinorVersionToTheMajorFolder)
{
    EXPECT_EQ(IntegrationTools::pluginsDirectory(), developer.Path() + "/");
    const qsizetype mark = Mark();
    EXPECT_EQ(XcodeIntegration::IntegrateInXcode("13.2.1"), 0);
    const QFileInfo link(Dev("13.2"));
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), Dev("13"));
    EXPECT_EQ(QFile::symLinkTarget(Dev("13.2")), Dev("13"));
    EXPECT_TRUE(LevelSince(mark, "MESSAGE")
                    .contains(QString("<IDEIntegration><Xcode>: Created link %1 to target %2").arg(Dev("13.2"), Dev("13"))));

    // A second time the link is taken.
    EXPECT_EQ(XcodeIntegration::IntegrateInXcode("13.2"), 1);
    EXPECT_TRUE(LevelSince(mark, "ERROR")
                    .contains(QString("<IDEIntegration><Xcode>: Failed to create link %1 to target %2")
                                  .arg(Dev("13.2"), Dev("13"))));
}

TEST_F(XcodeIntegrationTest, VersionsWithoutMajorOrMinorTouchNothing)
{
    const TreeSnapshot before = SnapshotTree(developer.Path());
    for (const char* version : {"13", ".2", "13..1", ""}) {
        SCOPED_TRACE(version);
        const qsizetype mark = Mark();
        EXPECT_EQ(XcodeIntegration::IntegrateInXcode(version), 1);
        EXPECT_EQ(XcodeIntegration::UnintegrateFromXcode(version), 1);
        const QString error =
            QString("<IDEIntegration><Xcode>: Cannot separate major or minor part of Xcode version %1").arg(version);
        EXPECT_EQ(LevelSince(mark, "ERROR"), (QStringList{error, error}));
    }
    EXPECT_EQ(SnapshotTree(developer.Path()), before);
}

TEST_F(XcodeIntegrationTest, AMissingMajorFolderCreatesNoLink)
{
    const qsizetype mark = Mark();
    EXPECT_EQ(XcodeIntegration::IntegrateInXcode("14.0"), 1);
    EXPECT_FALSE(IsPresent(Dev("14.0")));
    EXPECT_EQ(LevelSince(mark, "ERROR"),
              QStringList{QString("<IDEIntegration><Xcode>: Target %1 does not exist, link will not be created").arg(Dev("14"))});
}

TEST_F(XcodeIntegrationTest, RemovesOnlyTheLink)
{
    const TreeSnapshot before = SnapshotTree(developer.Path());
    ASSERT_EQ(XcodeIntegration::IntegrateInXcode("13.2"), 0);
    EXPECT_EQ(XcodeIntegration::UnintegrateFromXcode("13.2.7"), 0);
    EXPECT_EQ(SnapshotTree(developer.Path()), before);
    // Already gone: still removed.
    EXPECT_EQ(XcodeIntegration::UnintegrateFromXcode("13.2"), 0);
}

TEST_F(XcodeIntegrationTest, ALinkPathThatCannotBeRemovedFails)
{
    // A folder where the link would be cannot be removed as a file.
    developer.WriteFile("13.4/content.txt", "x");
    const qsizetype mark = Mark();
    EXPECT_EQ(XcodeIntegration::UnintegrateFromXcode("13.4"), 1);
    EXPECT_TRUE(IsPresent(Dev("13.4/content.txt")));
    EXPECT_FALSE(LevelSince(mark, "ERROR").filter(QString("<IDEIntegration><Xcode>: Unable to remove '%1', reason: ").arg(Dev("13.4"))).isEmpty());
}

TEST(DeveloperFolderTest, DefaultsToTheSystemFolder)
{
    EnvironmentOverride unset("ZOLVA_DEVELOPER_FOLDER", nullptr);
    EXPECT_EQ(IntegrationTools::pluginsDirectory(), "/Library/Application Support/Developer/");
    if (QFileInfo::exists("/Library/Application Support/Developer/99")) {
        GTEST_SKIP() << "this machine has the IDE's plug-in folder";
    }
    // Without the folder the check fails harmlessly.
    EXPECT_EQ(XcodeIntegration::IntegrateInXcode("99.1"), 1);
    EXPECT_FALSE(IsPresent("/Library/Application Support/Developer/99.1"));
}

} // namespace
