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

    // A second registration finds the link it needs there: no failure, and
    // it did not make the link.
    bool created = true;
    EXPECT_EQ(XcodeIntegration::IntegrateInXcode("13.2", &created), 0);
    EXPECT_FALSE(created);
    EXPECT_TRUE(LevelSince(mark, "ERROR").isEmpty());
    EXPECT_TRUE(LevelSince(mark, "MESSAGE")
                    .contains(QString("<IDEIntegration><Xcode>: Link %1 to target %2 is there already")
                                  .arg(Dev("13.2"), Dev("13"))));
    EXPECT_TRUE(XcodeIntegration::HasLink("13.2"));
    // Something else at the link's name is still a failure.
    ASSERT_TRUE(QFile::remove(Dev("13.2")));
    developer.WriteFile("13.2", "a file");
    EXPECT_EQ(XcodeIntegration::IntegrateInXcode("13.2"), 1);
    EXPECT_FALSE(XcodeIntegration::HasLink("13.2"));
    EXPECT_TRUE(LevelSince(mark, "ERROR")
                    .contains(QString("<IDEIntegration><Xcode>: Failed to create link %1 to target %2")
                                  .arg(Dev("13.2"), Dev("13"))));
}

// A registration that cannot be recorded would lose the link to another
// product's removal: it fails, and a link it made goes again; a link
// another registration made stays.
TEST_F(XcodeIntegrationTest, ARegistrationThatCannotBeRecordedFails)
{
    developer.MakeDir(".13.2.registrations"); // no file can be written there
    const qsizetype mark = Mark();
    bool created = true;
    EXPECT_EQ(XcodeIntegration::IntegrateInXcode("13.2", &created, "first in /opt/first"), 1);
    EXPECT_FALSE(created);
    EXPECT_FALSE(IsPresent(Dev("13.2"))) << "the link this call made is gone";
    EXPECT_FALSE(LevelSince(mark, "ERROR").filter("Failed to record the registration of link " + Dev("13.2")).isEmpty());

    ASSERT_TRUE(QFile::link(Dev("13"), Dev("13.2")));
    EXPECT_EQ(XcodeIntegration::IntegrateInXcode("13.2", &created, "first in /opt/first"), 1);
    EXPECT_TRUE(XcodeIntegration::HasLink("13.2")) << "a link this call did not make stays";
}

// A link made before registrations were recorded has no record: the
// product it was made for is not named, and still uses it. The first removal
// that finds itself unnamed stands for that product.
TEST_F(XcodeIntegrationTest, ALinkFromBeforeRecordsStaysForItsUnnamedRegistration)
{
    ASSERT_EQ(XcodeIntegration::IntegrateInXcode("13.2"), 0); // as a back end without records made it
    ASSERT_EQ(XcodeIntegration::IntegrateInXcode("13.2", nullptr, "second in /opt/second"), 0);
    EXPECT_EQ(XcodeIntegration::Registrations("13.2").size(), 2);

    EXPECT_EQ(XcodeIntegration::UnintegrateFromXcode("13.2", "second in /opt/second"), 0);
    EXPECT_TRUE(XcodeIntegration::HasLink("13.2")) << "the earlier product still uses it";
    EXPECT_EQ(XcodeIntegration::RegistrationTakenBy("13.2", "earlier in /opt/earlier"),
              XcodeIntegration::Registrations("13.2").value(0));
    EXPECT_EQ(XcodeIntegration::UnintegrateFromXcode("13.2", "earlier in /opt/earlier"), 0);
    EXPECT_FALSE(IsPresent(Dev("13.2")));
    EXPECT_FALSE(IsPresent(Dev(".13.2.registrations")));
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

// Entries of the link's name that this installer did not make stay as they
// are on removal: a folder, a file, a link to anything but the major folder.
TEST_F(XcodeIntegrationTest, RemovalLeavesEveryEntryThatIsNotItsOwnLink)
{
    developer.WriteFile("13.4/content.txt", "x");
    developer.WriteFile("13.5", "a file");
    developer.WriteFile("elsewhere/plugin.txt", "y");
    ASSERT_TRUE(QFile::link(Dev("elsewhere"), Dev("13.6")));
    ASSERT_TRUE(QFile::link(Dev("12"), Dev("13.7")));
    const TreeSnapshot before = SnapshotTree(developer.Path());
    const qsizetype mark = Mark();
    for (const char* version : {"13.4", "13.5", "13.6", "13.7"}) {
        EXPECT_EQ(XcodeIntegration::UnintegrateFromXcode(version), 0) << version;
    }
    EXPECT_EQ(SnapshotTree(developer.Path()), before);
    EXPECT_TRUE(QFileInfo(Dev("13.6")).isSymLink());
    EXPECT_TRUE(QFileInfo(Dev("13.7")).isSymLink());
    EXPECT_EQ(LevelSince(mark, "WARNING").filter("so it was not made by this installer").size(), 4);
}

TEST_F(XcodeIntegrationTest, ALinkThatCannotBeRemovedFails)
{
    ASSERT_EQ(XcodeIntegration::IntegrateInXcode("13.2"), 0);
    if (geteuid() == 0) {
        GTEST_SKIP() << "an administrator may write any folder";
    }
    ASSERT_TRUE(QFile::setPermissions(developer.Path(), QFile::ReadOwner | QFile::ExeOwner));
    const qsizetype mark = Mark();
    const int result = XcodeIntegration::UnintegrateFromXcode("13.2");
    QFile::setPermissions(developer.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(QFileInfo(Dev("13.2")).isSymLink());
    EXPECT_FALSE(LevelSince(mark, "ERROR")
                     .filter(QString("<IDEIntegration><Xcode>: Unable to remove '%1', reason: ").arg(Dev("13.2")))
                     .isEmpty());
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
