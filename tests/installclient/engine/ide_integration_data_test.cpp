/*
 * Checks the value object that holds what a package knows about IDE integration. For Visual Studio
 * a table of selected states works together with a disabled and an incomplete list: pushing a
 * version onto either list takes it out of the table, but only the disabled list keeps it from
 * being selected again. The remaining lists hold ranges and targets without duplicates, and copies
 * are independent.
 */
#include "installclient/engine/ide_integration_data.h"

#include <gtest/gtest.h>

namespace ZolvaInstaller::InstallClient {
namespace {

using Core::Version;

TEST(IDEIntegrationDataTest, ADisabledVisualStudioVersionNeverComesBackAnIncompleteOneMay)
{
    const Version v2019("16"), v2022("17");
    IDEIntegrationData data;
    data.SetVisualStudioVersionSelectedState(v2019, true);
    data.SetVisualStudioVersionSelectedState(v2022, true);

    // Disabling drops v2019 from the available versions even though it was selected, and leaves
    // v2022 alone.
    data.PushBackVisualStudioVersionDisabled(v2019);
    EXPECT_EQ(data.GetDisabledVisualStudioVersions(), QList<Version>{v2019});
    EXPECT_EQ(data.GetAvailableVisualStudioVersions(), QList<Version>{v2022});
    // Has no effect, because the version is on the disabled list; callers get no error.
    data.SetVisualStudioVersionSelectedState(v2019, true);
    EXPECT_FALSE(data.IsVisualStudioVersionSelected(v2019));
    EXPECT_EQ(data.GetAvailableVisualStudioVersions(), QList<Version>{v2022});

    data.PushBackVisualStudioVersionIncomplete(v2022);
    EXPECT_TRUE(data.GetAvailableVisualStudioVersions().isEmpty());
    data.SetVisualStudioVersionSelectedState(v2022, true);
    EXPECT_TRUE(data.IsVisualStudioVersionSelected(v2022)) << "the incomplete list does not block";

    // A second push leaves one entry and does not touch the table.
    data.PushBackVisualStudioVersionIncomplete(v2022);
    // v2022 was selected again after its first push, so a repeated push that cleared the table
    // would show in the last check.
    data.PushBackVisualStudioVersionDisabled(v2019);
    EXPECT_EQ(data.GetIncompleteVisualStudioVersions(), QList<Version>{v2022});
    EXPECT_EQ(data.GetDisabledVisualStudioVersions(), QList<Version>{v2019});
    EXPECT_TRUE(data.IsVisualStudioVersionSelected(v2022));

    data.SetVisualStudioBuildToolsVersionSelectedState(v2019, true);
    EXPECT_TRUE(data.IsVisualStudioBuildToolsVersionSelected(v2019)) << "no disabled list for the Build Tools";
    data.DisableVisualStudioBuildToolsVersion(v2019);
    EXPECT_FALSE(data.IsVisualStudioBuildToolsVersionSelected(v2019));
    // v2022 was never given a Build Tools state, and an unknown version reads as unselected.
    EXPECT_FALSE(data.IsVisualStudioBuildToolsVersionSelected(v2022));
}

TEST(IDEIntegrationDataTest, ListsDropDuplicatesAndTheEmbeddedEclipseFollowsItsPath)
{
    IDEIntegrationData data;
    EXPECT_FALSE(data.IsEmbeddedEclipseAvailable());
    EXPECT_EQ(data.GetEclipseSelection(), DataModel::EclipseSource::none);
    EXPECT_EQ(data.GetXcodeSelection(), DataModel::XCodeSource::none);
    EXPECT_EQ(data.GetEmbeddedEclipseComponent(), nullptr);
    data.SetEmbeddedEclipsePath("eclipse/eclipse");
    EXPECT_TRUE(data.IsEmbeddedEclipseAvailable()) << "whatever the selection and component";

    const Core::VersionRange range("[4.20,5.0)");
    data.PushBackEclipseVersionRange(range);
    // A separate object with the same bounds, so this shows that duplicates are found by value and
    // not by identity.
    data.PushBackEclipseVersionRange(Core::VersionRange("[4.20,5.0)"));
    data.PushBackXcodeVersionRange(range);
    data.PushBackXcodeVersionRange(range);
    data.PushBackEclipseSupportedTarget(DataModel::EclipsePluginTarget::embedded);
    data.PushBackEclipseSupportedTarget(DataModel::EclipsePluginTarget::embedded);
    EXPECT_EQ(data.GetSupportedEclipseVersions().size(), 1);
    EXPECT_EQ(data.GetSupportedXcodeVersions().size(), 1);
    EXPECT_EQ(data.GetSupportedEclipseTargets().size(), 1);

    IDEIntegrationData copy = data;
    // The new range differs from the stored one, so the copy really grows and shared storage would
    // show as a size of 2 in data.
    copy.PushBackXcodeVersionRange(Core::VersionRange("[15.0,16.0)"));
    EXPECT_EQ(data.GetSupportedXcodeVersions().size(), 1) << "a copy is a value of its own";
}

} // namespace
} // namespace ZolvaInstaller::InstallClient
