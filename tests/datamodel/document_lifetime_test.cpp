// Documents are deleted through their own type or their polymorphic bases,
// never through Manifest. These tests fill each kind with texts and shared
// objects the test can trace, delete it both ways and check that it let go
// of every one of them: a delete that skipped a part of the object would
// leave its texts shared and its objects alive.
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
#include <vector>

using namespace ZolvaInstaller::DataModel;
using namespace ZolvaInstaller::Testing;

namespace {

// Hands out texts and shared objects and tells how many of them something
// else still holds: a text while a copy of it lives elsewhere (texts share
// their data until changed), an object while another owner keeps it.
class Tracer {
public:
    // A text of its own data, not a literal that copies would not share.
    QString Text(const char* base)
    {
        // The number of texts handed out so far is appended, so equal base names still give
        // different texts: the first call with "a" gives "a0" and the next one "a1". Joining the
        // parts also gives the text its own data on the heap.
        texts.push_back(QString::fromLatin1(base) + QString::number(texts.size()));
        // The caller gets a copy that shares its data with the one kept here. That sharing is what
        // Held() measures.
        return texts.back();
    }
    template <class T> std::shared_ptr<T> Watch(std::shared_ptr<T> object)
    {
        // Only a weak pointer is kept, since a shared one would itself keep the object alive and
        // Held() could not drop to zero.
        objects.push_back(object);
        return object;
    }
    // The highest value Held() can reach. Tests compare the two before a delete, because a later
    // count of zero proves something only if everything was held before.
    int Traced() const { return int(texts.size() + objects.size()); }
    int Held() const
    {
        int held = 0;
        for (const QString& text : texts) {
            // A text is detached when no other string shares its data, which means that each copy
            // outside the tracer is gone or was changed.
            held += text.isDetached() ? 0 : 1;
        }
        // Pointers to void let one list watch objects of different types. Only their expiry is
        // asked for, so the type is not needed.
        for (const std::weak_ptr<void>& object : objects) {
            held += object.expired() ? 0 : 1;
        }
        return held;
    }

private:
    // These copies must not be modified: a change would detach them and make a text that is still
    // held look released.
    std::vector<QString> texts;
    std::vector<std::weak_ptr<void>> objects;
};

// Gives a unified package members of every kind, so that a wrong delete
// would leave something behind.
template <class Package> std::unique_ptr<Package> FilledPackage(Tracer& tracer, const char* id)
{
    // The string returned by Text() is a temporary that ends with the statement, so afterwards
    // only the package shares the id with the tracer.
    auto package = std::make_unique<Package>(Header<Package>(tracer.Text(id), "1.0"));
    package->PushBackPayload(PayloadNamed(tracer.Text("payload"), 10));
    package->PushBackProductTag(tracer.Text("tag"));
    package->PushBackSearcher(Searcher());
    package->PushBackShortcut(Shortcut());
    // The display and the prerequisites are filled with default parts that carry no traced text,
    // so they do not add to the counts.
    Display display;
    display.PushBackLocalizedResource(LocalizedResource());
    package->SetDisplay(display);
    PreRequisites preRequisites;
    preRequisites.PushBackNativeDependency(NativeDependency());
    package->SetPreRequisites(preRequisites);
    return package;
}

// Adds two entries to the tracer, the id text and the object itself. Both are released only when
// the last owner lets go.
template <class T> std::shared_ptr<T> Watched(Tracer& tracer, const char* id)
{
    return tracer.Watch(Shared<T>(tracer.Text(id), "1.0"));
}

TEST(DocumentLifetimeTest, PackagesThroughTheirTypeAndThroughPreRequisitesBase)
{
    Tracer tracer;
    std::unique_ptr<UnifiedPackageManifest> unified = FilledPackage<UnifiedPackageManifest>(tracer, "unified");
    // Stops the test here if something is not held, since the zero expected after the delete would
    // then say nothing.
    ASSERT_EQ(tracer.Held(), tracer.Traced());
    unified.reset();
    EXPECT_EQ(tracer.Held(), 0);

    // A new tracer starts with empty lists, so each case counts only its own texts and objects.
    tracer = Tracer();
    // From here on the pointer deletes through PreRequisitesBase. This needs a virtual destructor
    // there, or the parts added by the derived type would not be destroyed properly.
    std::unique_ptr<PreRequisitesBase> installer = FilledPackage<InstallerManifest>(tracer, "installer");
    // The owner is held as its base type, so the cast is needed to reach the members of the
    // installer. It is valid because the object was created as an InstallerManifest.
    static_cast<InstallerManifest&>(*installer).PushBackInclude(Watched<ManifestReference>(tracer, "content"));
    static_cast<InstallerManifest&>(*installer)
        .PushBackPackage(tracer.Watch(std::shared_ptr<StowkeeperManifest>(
            FilledPackage<StowkeeperManifest>(tracer, "stowkeeper"))));
    ASSERT_EQ(tracer.Held(), tracer.Traced());
    installer.reset();
    EXPECT_EQ(tracer.Held(), 0);

    tracer = Tracer();
    std::unique_ptr<PreRequisitesBase> stowkeeper = FilledPackage<StowkeeperManifest>(tracer, "stowkeeper");
    ASSERT_EQ(tracer.Held(), tracer.Traced());
    stowkeeper.reset();
    EXPECT_EQ(tracer.Held(), 0);

    tracer = Tracer();
    std::unique_ptr<UnifiedPackageManifest> asUnified = FilledPackage<StowkeeperManifest>(tracer, "stowkeeper");
    EXPECT_EQ(asUnified->GetType(), ManifestType::component); // Header() set it
    ASSERT_EQ(tracer.Held(), tracer.Traced());
    asUnified.reset();
    EXPECT_EQ(tracer.Held(), 0);

    tracer = Tracer();
    auto bootstrapper = std::make_unique<BootstrapperManifest>();
    bootstrapper->PushBackInclude(Watched<ManifestReference>(tracer, "content"));
    // The shared pointer takes over the deleter of the unique pointer it is made from. The last
    // release therefore deletes an InstallerManifest, although the list knows only Manifest.
    bootstrapper->AppendPackage(tracer.Watch(std::shared_ptr<Manifest>(FilledPackage<InstallerManifest>(tracer, "i"))));
    bootstrapper->AppendPackage(tracer.Watch(std::shared_ptr<Manifest>(FilledPackage<StowkeeperManifest>(tracer, "s"))));
    bootstrapper->PushBackPayload(PayloadNamed(tracer.Text("update")));
    ASSERT_EQ(tracer.Held(), tracer.Traced());
    // Filled through its own type first and then moved to a base pointer, so that only the delete
    // runs through the base.
    std::unique_ptr<PreRequisitesBase> asBase = std::move(bootstrapper);
    asBase.reset();
    EXPECT_EQ(tracer.Held(), 0);
}

TEST(DocumentLifetimeTest, SharedOwnersKeepTheWholeObject)
{
    Tracer tracer;
    // A pointer to the Manifest part keeps and finally deletes the whole
    // self-description: the control block remembers the real type.
    std::shared_ptr<Manifest> header;
    {
        // The inner scope ends the typed pointer, which leaves the header as the only owner of the
        // package.
        std::shared_ptr<StowkeeperManifest> stowkeeper = FilledPackage<StowkeeperManifest>(tracer, "stowkeeper");
        header = stowkeeper;
    }
    EXPECT_EQ(header->GetId(), "stowkeeper0");
    EXPECT_EQ(tracer.Held(), tracer.Traced());
    header.reset();
    EXPECT_EQ(tracer.Held(), 0);

    tracer = Tracer();
    auto content = std::make_unique<ContentManifest>();
    auto package = std::make_unique<PackageManifest>();
    std::shared_ptr<UnifiedPackageManifest> unified = FilledPackage<UnifiedPackageManifest>(tracer, "unified");
    // The same package goes into both documents, so it has three owners: the two documents and the
    // local pointer.
    content->PushBackPackage(unified);
    package->PushBackPackage(unified);
    content->PushBackInclude(Watched<ManifestReference>(tracer, "more"));
    package->PushBackInclude(Watched<ManifestReference>(tracer, "content"));
    ASSERT_EQ(tracer.Held(), tracer.Traced());
    content.reset();
    // The content document has given up its share. The package document and the local pointer
    // remain.
    EXPECT_EQ(unified.use_count(), 2);
    package.reset();
    EXPECT_EQ(unified.use_count(), 1);
    unified.reset();
    EXPECT_EQ(tracer.Held(), 0);
}

TEST(DocumentLifetimeTest, PlainDocumentsThroughTheirType)
{
    // One tracer follows all the documents of this test. They are filled together and counted once
    // before and once after the deletes.
    Tracer tracer;
    auto channel = std::make_unique<ChannelManifest>();
    channel->PushBackInclude(Watched<ManifestReference>(tracer, "a"));
    channel->PushBackPackage(Watched<ManifestReference>(tracer, "b"));
    auto fileList = std::make_unique<FileListManifest>();
    fileList->AppendFile(File());
    fileList->InsertFolderMapping(tracer.Text("from"), tracer.Text("to"));
    auto state = std::make_unique<StateManifest>();
    state->PushBackPackage(Header<PackageState>(tracer.Text("a"), "1.0"));
    state->PushBackSetting(tracer.Text("name"), tracer.Text("value"));
    auto download = std::make_unique<DownloadConfigurationManifest>();
    download->PushBackPackage(Header(tracer.Text("a"), "1.0"));
    auto session = std::make_unique<SessionManifest>();
    session->SetEclipsePath(tracer.Text("eclipse"));
    session->PushBackVSActionInstall(VSActionInstall());
    session->PushBackDeferredCustomAction(DeferredCustomAction());
    auto shared = std::make_unique<SharedManifest>();
    ShortcutReference reference;
    reference.SetPath(tracer.Text("path"));
    reference.PushBackPackage(Header(tracer.Text("a"), "1.0"));
    shared->PushBackShortcut(reference);
    // The local reference still shares its path and package id with the document. Without this
    // reset those two texts would stay held after the document is gone.
    reference = ShortcutReference();
    ASSERT_EQ(tracer.Held(), tracer.Traced());

    channel.reset();
    fileList.reset();
    state.reset();
    download.reset();
    session.reset();
    shared.reset();
    EXPECT_EQ(tracer.Held(), 0);
}

TEST(DocumentLifetimeTest, PolymorphicPartsThroughTheirBases)
{
    Tracer tracer;
    // Each pointer in this test has the type of a base class while the object is of a derived one,
    // so every reset goes through the destructor of the base.
    std::unique_ptr<ActionInstall> install = std::make_unique<VSActionInstall>();
    install->SetId(tracer.Text("install"));
    static_cast<VSActionInstall&>(*install).PushBackVSVersion("17.0");
    std::unique_ptr<ActionRemove> remove = std::make_unique<VSActionRemove>();
    remove->SetId(tracer.Text("remove"));
    static_cast<VSActionRemove&>(*remove).PushBackVSVersion("17.0");
    std::unique_ptr<Certificate> vsix = std::make_unique<VSIXPackage>();
    vsix->PushBackCertificateFileName(tracer.Text("cert"));
    std::unique_ptr<IDEPlugin> eclipse = std::make_unique<EclipsePackage>();
    eclipse->PushBackDependency(PluginDependency());
    // This base is a class template, so its virtual destructor is tested through the instance that
    // Eclipse derives from.
    std::unique_ptr<IDEClient<ZolvaInstaller::Core::VersionRange, EclipsePackage>> client = std::make_unique<Eclipse>();
    client->PushBackSupportedVersion("[4.0,)");
    std::unique_ptr<Certificate> searcher = std::make_unique<Searcher>();
    searcher->PushBackCertificateFileName(tracer.Text("searcher"));
    // Has no traced text, like the plugin, the client and the installation condition. For these
    // the test only runs the delete through the base.
    std::unique_ptr<DebSearcher> native = std::make_unique<NativeDependency>();
    std::unique_ptr<Certificate> custom = std::make_unique<CustomPreRequisite>();
    custom->PushBackCertificateFileName(tracer.Text("custom"));
    std::unique_ptr<Condition> installation = std::make_unique<InstallationCondition>();
    EXPECT_EQ(vsix->GetCertificateFileNames().size(), 1);
    ASSERT_EQ(tracer.Held(), tracer.Traced());

    install.reset();
    remove.reset();
    vsix.reset();
    eclipse.reset();
    client.reset();
    searcher.reset();
    native.reset();
    custom.reset();
    installation.reset();
    // Five texts were traced: the two action ids and the three certificate names.
    EXPECT_EQ(tracer.Held(), 0);
}

} // namespace
