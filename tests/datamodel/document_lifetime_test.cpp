// Documents are deleted through their own type or their polymorphic bases,
// never through Manifest. These tests fill each kind, delete it both ways and
// rely on the sanitizer and valgrind runs to catch what a wrong delete leaks
// or corrupts.
#include "datamodel/documents/bootstrapper_manifest.h"
#include "datamodel/documents/channel_manifest.h"
#include "datamodel/documents/content_manifest.h"
#include "datamodel/documents/download_configuration_manifest.h"
#include "datamodel/documents/file_list_manifest.h"
#include "datamodel/documents/installer_manifest.h"
#include "datamodel/documents/package_manifest.h"
#include "datamodel/documents/session/session_manifest.h"
#include "datamodel/documents/shared_manifest.h"
#include "datamodel/documents/state_manifest.h"
#include "datamodel/documents/stowkeeper_manifest.h"

#include "tests/datamodel/manifest_builders.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ZolvaInstaller::DataModel;
using namespace ZolvaInstaller::Testing;

namespace {

// Gives a unified package members of every kind, so that a wrong delete
// would leave something behind.
template <class Package> std::unique_ptr<Package> FilledPackage(const QString& id)
{
    auto package = std::make_unique<Package>(Header<Package>(id, "1.0"));
    package->PushBackPayload(PayloadNamed(id + ".zip", 10));
    package->PushBackProductTag("tag");
    package->PushBackSearcher(Searcher());
    package->PushBackShortcut(Shortcut());
    Display display;
    display.PushBackLocalizedResource(LocalizedResource());
    package->SetDisplay(display);
    PreRequisites preRequisites;
    preRequisites.PushBackNativeDependency(NativeDependency());
    package->SetPreRequisites(preRequisites);
    return package;
}

TEST(DocumentLifetimeTest, PackagesThroughTheirTypeAndThroughPreRequisitesBase)
{
    std::unique_ptr<UnifiedPackageManifest> unified = FilledPackage<UnifiedPackageManifest>("unified");
    unified.reset();

    std::unique_ptr<PreRequisitesBase> installer = FilledPackage<InstallerManifest>("installer");
    static_cast<InstallerManifest&>(*installer).PushBackInclude(Shared("content", "1.0"));
    static_cast<InstallerManifest&>(*installer).PushBackPackage(FilledPackage<StowkeeperManifest>("stowkeeper"));
    installer.reset();

    std::unique_ptr<PreRequisitesBase> stowkeeper = FilledPackage<StowkeeperManifest>("stowkeeper");
    stowkeeper.reset();

    std::unique_ptr<UnifiedPackageManifest> asUnified = FilledPackage<StowkeeperManifest>("stowkeeper");
    EXPECT_EQ(asUnified->GetType(), ManifestType::component); // Header() set it
    asUnified.reset();

    auto bootstrapper = std::make_unique<BootstrapperManifest>();
    bootstrapper->PushBackInclude(Shared("content", "1.0"));
    bootstrapper->AppendPackage(FilledPackage<InstallerManifest>("installer"));
    bootstrapper->AppendPackage(FilledPackage<StowkeeperManifest>("stowkeeper"));
    bootstrapper->PushBackPayload(PayloadNamed("update.zip"));
    std::unique_ptr<PreRequisitesBase> asBase = std::move(bootstrapper);
    asBase.reset();
}

TEST(DocumentLifetimeTest, SharedOwnersKeepTheWholeObject)
{
    // A pointer to the Manifest part keeps and finally deletes the whole
    // self-description: the control block remembers the real type.
    std::shared_ptr<Manifest> header;
    {
        std::shared_ptr<StowkeeperManifest> stowkeeper = FilledPackage<StowkeeperManifest>("stowkeeper");
        header = stowkeeper;
    }
    EXPECT_EQ(header->GetId(), "stowkeeper");
    header.reset();

    auto content = std::make_unique<ContentManifest>();
    auto package = std::make_unique<PackageManifest>();
    std::shared_ptr<UnifiedPackageManifest> unified = FilledPackage<UnifiedPackageManifest>("unified");
    content->PushBackPackage(unified);
    package->PushBackPackage(unified);
    content->PushBackInclude(Shared("more", "1.0"));
    package->PushBackInclude(Shared("content", "1.0"));
    content.reset();
    EXPECT_EQ(unified.use_count(), 2);
    package.reset();
    EXPECT_EQ(unified.use_count(), 1);
}

TEST(DocumentLifetimeTest, PlainDocumentsThroughTheirType)
{
    auto channel = std::make_unique<ChannelManifest>();
    channel->PushBackInclude(Shared("a", "1.0"));
    channel->PushBackPackage(Shared("b", "1.0"));
    auto fileList = std::make_unique<FileListManifest>();
    fileList->AppendFile(File());
    fileList->InsertFolderMapping("a", "b");
    auto state = std::make_unique<StateManifest>();
    state->PushBackPackage(Header<PackageState>("a", "1.0"));
    state->PushBackSetting("a", "b");
    auto download = std::make_unique<DownloadConfigurationManifest>();
    download->PushBackPackage(Header("a", "1.0"));
    auto session = std::make_unique<SessionManifest>();
    session->PushBackVSActionInstall(VSActionInstall());
    session->PushBackDeferredCustomAction(DeferredCustomAction());
    auto shared = std::make_unique<SharedManifest>();
    ShortcutReference reference;
    reference.PushBackPackage(Header("a", "1.0"));
    shared->PushBackShortcut(reference);
    channel.reset();
    fileList.reset();
    state.reset();
    download.reset();
    session.reset();
    shared.reset();
}

TEST(DocumentLifetimeTest, PolymorphicPartsThroughTheirBases)
{
    std::unique_ptr<ActionInstall> install = std::make_unique<VSActionInstall>();
    static_cast<VSActionInstall&>(*install).PushBackVSVersion("17.0");
    std::unique_ptr<ActionRemove> remove = std::make_unique<VSActionRemove>();
    static_cast<VSActionRemove&>(*remove).PushBackVSVersion("17.0");
    std::unique_ptr<Certificate> vsix = std::make_unique<VSIXPackage>();
    vsix->PushBackCertificateFileName("cert.pem");
    std::unique_ptr<IDEPlugin> eclipse = std::make_unique<EclipsePackage>();
    eclipse->PushBackDependency(PluginDependency());
    std::unique_ptr<IDEClient<ZolvaInstaller::Core::VersionRange, EclipsePackage>> client = std::make_unique<Eclipse>();
    client->PushBackSupportedVersion("[4.0,)");
    std::unique_ptr<Certificate> searcher = std::make_unique<Searcher>();
    std::unique_ptr<DebSearcher> native = std::make_unique<NativeDependency>();
    std::unique_ptr<Certificate> custom = std::make_unique<CustomPreRequisite>();
    std::unique_ptr<Condition> installation = std::make_unique<InstallationCondition>();
    EXPECT_EQ(vsix->GetCertificateFileNames().size(), 1);
}

} // namespace
