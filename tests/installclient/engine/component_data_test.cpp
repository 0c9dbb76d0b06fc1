/*
 * Builds ComponentData objects over an in-memory manifest source and checks their starting state,
 * the fallback of variable lookups to a package-wide manager, the index and object id read from
 * the manifest, and how disable state and version lists change. The source is handed over by
 * unique_ptr, so a test that sets a failure does it before the move, and one that compares with
 * the source afterwards keeps a raw pointer. The last test measures a manifest and its signature
 * as real files in a temporary folder.
 */
#include "installclient/engine/component_data.h"

#include "core/core_constants.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/in_memory_manifest_source.h"
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

namespace ZolvaInstaller::InstallClient {
namespace {

using Testing::InMemoryManifestSource;

std::shared_ptr<DataModel::UnifiedPackageManifest> Manifest(const QString& id, const QString& version,
                                                            const QString& language = {})
{
    auto manifest = std::make_shared<DataModel::UnifiedPackageManifest>();
    manifest->SetId(id);
    manifest->SetVersion(version);
    if (!language.isEmpty()) {
        manifest->SetLanguage(language); // an empty text would give the neutral language
    }
    return manifest;
}

TEST(ComponentData, StartsNotInstalledNotSelectedEnabledUnreachedWithPayloadFolder)
{
    // The path given to the source comes back below as the payload folder, although there is no
    // package manager to fall back to.
    ComponentData data(std::make_unique<InMemoryManifestSource>(Manifest("a", "1.0"), "/packages/p/a"), nullptr,
                       SignedFileSize(10, 2));

    EXPECT_EQ(data.installationState, DataModel::InstallationState::notinstalled);
    EXPECT_FALSE(data.IsSelected());
    EXPECT_FALSE(data.IsDisabled());
    EXPECT_FALSE(data.installationDirectoryLocked);
    EXPECT_TRUE(data.unreached);
    EXPECT_EQ(data.operationStatus, OperationStatus::none);
    // As long as no size is negative, a zero sum means that all four are zero.
    EXPECT_EQ(data.downloadSize + data.downloadSizeOwnPlusChildren + data.installationSizeOwn +
                  data.installationSizeOwnPlusChildren,
              0);
    EXPECT_EQ(data.GetPayloadDirPath(), "/packages/p/a");
    EXPECT_EQ(data.GetManifestSize().manifestSize, 10u);
    EXPECT_EQ(data.GetManifestSize().signatureSize, 2u);
}

TEST(ComponentData, OwnVariablesFallBackToThePackageManager)
{
    auto package = std::make_shared<MetaVariables::MetaVariablesManager>();
    package->SetVariable("PackageOnly", "from package");
    ComponentData data(std::make_unique<InMemoryManifestSource>(Manifest("a", "1.0")), package, {});

    // The name was set in the package manager alone, so a value read through the component's own
    // manager proves the fallback.
    EXPECT_EQ(data.metaVariables->GetValue("PackageOnly").toString(), "from package");
    // Writing goes the other way: the value stays in the component's manager, the payload folder
    // follows it, and the package manager still has no such variable.
    data.metaVariables->SetVariable(Core::payloadVariableName, "/elsewhere");
    EXPECT_EQ(data.GetPayloadDirPath(), "/elsewhere");
    EXPECT_FALSE(package->GetValue(Core::payloadVariableName).isValid());
}

TEST(ComponentData, IndexAndObjectIdComeFromTheManifest)
{
    auto owned = std::make_unique<InMemoryManifestSource>(Manifest("comp", "2.1", "en-us"));
    // Taken before the move empties the unique_ptr; it stays usable while data keeps the source
    // alive.
    InMemoryManifestSource* source = owned.get();
    ComponentData data(std::move(owned), nullptr, {});

    EXPECT_EQ(data.GetIndex(), (ObjectIndex{"comp", Core::Version("2.1"), "en-us"}));
    EXPECT_EQ(data.GetObjectId(), "comp,v=2.1,l=en-us");
    EXPECT_EQ(data.GetManifest(), source->manifest.get());
}

TEST(ComponentData, LoadFailureReachesTheCallerWithItsReason)
{
    auto owned = std::make_unique<InMemoryManifestSource>(Manifest("comp", "1"));
    owned->failure = "Signature verification failed.";
    // Construction stands outside the try block, so a source that fails must not throw here but at
    // the first request for the index.
    ComponentData data(std::move(owned), nullptr, {});

    try {
        data.GetIndex();
        FAIL() << "no exception";
    } catch (const Core::CoreException& e) {
        EXPECT_EQ(e.GetReason(), "Signature verification failed.");
    }
}

TEST(ComponentData, SourceWithoutManifestGivesNoIndex)
{
    ComponentData data(std::make_unique<InMemoryManifestSource>(nullptr), nullptr, {});
    // A missing manifest is a plain null for GetManifest, while GetIndex has no id or version to
    // build from and throws.
    EXPECT_EQ(data.GetManifest(), nullptr);
    EXPECT_THROW(data.GetIndex(), Core::CoreException);
}

TEST(ComponentData, DisableStateRules)
{
    struct Case {
        const char* name;
        DataModel::InstallationState installed;
        DisableState asked;
        DisableState expected;
        // True when the texts passed to SetDisableState must be stored; false when both must end
        // up empty.
        bool keepsReasons;
    };
    const Case cases[] = {
        {"not installed, disabled", DataModel::InstallationState::notinstalled, DisableState::disabledByPreRequisite,
         DisableState::disabledByPreRequisite, true},
        {"installed is never disabled", DataModel::InstallationState::installed,
         DisableState::disabledByPreRequisite, DisableState::notDisabled, false},
        {"enabling clears the reasons", DataModel::InstallationState::notinstalled, DisableState::notDisabled,
         DisableState::notDisabled, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComponentData data(std::make_unique<InMemoryManifestSource>(Manifest("a", "1")), nullptr, {});
        // An old text is in place first, so the rows that end enabled show that reasons are
        // cleared. In the second row an installed component is asked to become
        // disabledByPreRequisite with "brief" and "full", stays notDisabled and keeps neither
        // text.
        data.disabledReasonBrief = "old";
        data.installationState = c.installed;
        data.SetDisableState(c.asked, "brief", "full");
        EXPECT_EQ(data.disableState, c.expected);
        EXPECT_EQ(data.disabledReasonBrief, c.keepsReasons ? "brief" : "");
        EXPECT_EQ(data.disabledReasonFull, c.keepsReasons ? "full" : "");
    }
}

TEST(ComponentData, InstalledVersionListsKeepOneOfEqualVersionsUpgradesKeepAll)
{
    ComponentData data(std::make_unique<InMemoryManifestSource>(Manifest("a", "1")), nullptr, {});
    data.PushBackLowerInstalledVersion(Core::Version("1.0"));
    // 1.0 and 1.0.0 compare as equal, so the second one is dropped and the list keeps one entry; 3
    // and 4 below differ and both stay.
    data.PushBackLowerInstalledVersion(Core::Version("1.0.0"));
    data.PushBackHigherInstalledVersion(Core::Version("3"));
    data.PushBackHigherInstalledVersion(Core::Version("4"));
    const UpgradableComponentData record{"old", Core::Version("1"), {}, {}, {}, "pkg", Core::Version("1"), {}, {}};
    data.AppendUpgradableComponent(record);
    // The same record again: upgrades are appended without a check for duplicates, which gives two
    // entries.
    data.AppendUpgradableComponent(record);

    EXPECT_EQ(data.lowerInstalledVersions.size(), 1);
    EXPECT_EQ(data.higherInstalledVersions.size(), 2);
    EXPECT_EQ(data.upgradableComponents.size(), 2);
    data.CleanupUpgradableComponents();
    EXPECT_TRUE(data.upgradableComponents.isEmpty());
}

TEST(SignedFileSize, MeasuresManifestAndSignatureMissingFilesAreZero)
{
    Testing::TempTree folder;
    const QString manifest = folder.WriteFile("manifest.json", "12345");
    // The signature is looked for beside the manifest, under the same name with ".sig" added. Its
    // absence gives size 0 and no exception.
    const SignedFileSize withoutSignature(manifest);
    EXPECT_EQ(withoutSignature.manifestSize, 5u);
    EXPECT_EQ(withoutSignature.signatureSize, 0u);

    folder.WriteFile("manifest.json.sig", "abc");
    EXPECT_EQ(SignedFileSize(manifest).signatureSize, 3u);
    EXPECT_EQ(SignedFileSize(folder.Path() + "/absent.json").manifestSize, 0u);
}

} // namespace
} // namespace ZolvaInstaller::InstallClient
