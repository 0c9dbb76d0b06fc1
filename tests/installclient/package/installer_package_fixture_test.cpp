// The installer's view of a test package, read back with the real loaders
// and holders: what the other package tests build on.
#include "datamodel/documents/content_manifest.h"
#include "datamodel/documents/download_configuration_manifest.h"
#include "datamodel/documents/installer_manifest.h"
#include "datamodel/documents/package_manifest.h"
#include "datamodel/documents/state_manifest.h"
#include "datamodel/documents/stowkeeper_manifest.h"
#include "datamodel/manifest_reference.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/package/contained_path.h"
#include "installclient/package/manifest_wrapper.h"
#include "manifestloader/manifest_loader.h"
#include "tests/installclient/package/package_fixture.h"
#include "tests/support/log_test_support.h"
#include "tests/support/test_package.h"
#include "tests/support/test_pki.h"
#include "tests/support/test_signer.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace installer_package_fixture_test {

using namespace ZolvaInstaller;
using DataModel::UnifiedPackageManifest;
using InstallClient::JoinInsideFolder;
using InstallClient::ManifestIntegrityData;
using InstallClient::ManifestWrapper;
using InstallClient::UnsafeManifestWrapper;
using Testing::InstallerPackageVariant;
using Testing::TestPackage;

namespace {

// Gives lower-case hex digits, the form in which the installer manifest's checksum is compared
// below. The whole file is read into memory.
QString Sha256Of(const QString& path)
{
    return QCryptographicHash::hash(Testing::ReadFile(path), QCryptographicHash::Sha256).toHex();
}

// The integrity data a content manifest entry gives its component, as the
// package registers it: the payloads named after the manifest and its
// signature file.
ManifestIntegrityData IntegrityOf(const UnifiedPackageManifest& entry, const QString& folder)
{
    // Fields without a matching payload stay empty; an entry that lists just its signature file
    // gives an empty manifestPath.
    ManifestIntegrityData integrity;
    for (const DataModel::Payload& payload : entry.GetPayloads()) {
        // A name that cannot be joined inside the folder becomes an empty path here, so the
        // comparison with the expected path fails instead of the helper throwing.
        const QString path = JoinInsideFolder(folder, payload.GetFileName()).value_or(QString());
        // The two suffixes exclude each other, since a name ending in ".sig" does not end in
        // "manifest.json". If several payloads match one suffix, the last one wins.
        if (payload.GetFileName().endsWith("manifest.json")) {
            integrity.manifestPath = path;
            integrity.manifestCheckSums = payload.GetCheckSums();
        } else if (payload.GetFileName().endsWith("manifest.json.sig")) {
            integrity.signatureCheckSums = payload.GetCheckSums();
        }
    }
    return integrity;
}

// A content manifest loaded as the package loads it: from the include's
// only payload, joined to the including manifest's folder and checked
// against that payload's checksums.
std::unique_ptr<DataModel::ContentManifest> LoadIncluded(const DataModel::ManifestReference& include,
                                                         const QString& folder, QString* path)
{
    // value(0) gives a default payload when the include has none, where first() would assert. The
    // path is stored before loading, so path must not be null.
    const DataModel::Payload payload = include.GetPayloads().value(0);
    *path = JoinInsideFolder(folder, payload.GetFileName()).value_or(QString());
    return ManifestLoader::FromFileChecked<DataModel::ContentManifest>(*path, payload.GetCheckSums());
}

class InstallerPackageFixtureTest : public Testing::WrittenPackageTest {};

// Follows the chain the installer follows: package manifest, top content manifest, nested content
// manifest, then each component's manifest with the checksums its entry states.
TEST_F(InstallerPackageFixtureTest, TheValidTreeReadsBackThroughTheVerifiedHolders)
{
    const TestPackage package(Testing::InstallerPackageDescription());

    // Just the path is filled in here. The component manifests further down also bring the
    // checksums of their content manifest entry.
    ManifestWrapper<DataModel::PackageManifest> packageHolder({package.PackageManifestPath(), {}, {}, {}, {}});
    const DataModel::PackageManifest& packageManifest = *packageHolder.GetManifest();
    EXPECT_EQ(packageManifest.GetProductLineId(), "zolva.suite");
    const std::shared_ptr<UnifiedPackageManifest> product = packageManifest.GetPackages().first();
    const DataModel::LocalizedResource english = product->GetDisplay().GetLocalizedResource("en-us");
    EXPECT_EQ(english.GetTitle(), "Zolva Suite");
    EXPECT_EQ(english.GetVersion(), "2024.1");
    // Asserted rather than expected, because first() on an empty list is not allowed.
    ASSERT_FALSE(english.GetLinks().isEmpty());
    EXPECT_EQ(english.GetLinks().first().GetId(), "gettingstarted");

    // Top content manifest: the product and the compiler; the nested one, in
    // a folder of its own, the tools.
    ASSERT_EQ(packageManifest.GetIncludes().size(), 1);
    QString topPath;
    const auto top = LoadIncluded(*packageManifest.GetIncludes().first(), package.PackageFolder(), &topPath);
    EXPECT_EQ(topPath, package.ContentManifestPath("contentmanifest.json"));
    ASSERT_EQ(top->GetIncludes().size(), 1);
    QString nestedPath;
    // Names in an include are relative to the manifest that holds it, so the folder is taken from
    // topPath. From here on the nested manifest's own entries resolve below tools/.
    const auto nested = LoadIncluded(*top->GetIncludes().first(), QFileInfo(topPath).absolutePath(), &nestedPath);
    EXPECT_EQ(nestedPath, package.ContentManifestPath("tools/contentmanifest.json"));

    QStringList loaded;
    // The pairs hold plain pointers; top and nested own the manifests and have to outlive the
    // loop. The top manifest comes first, which fixes the order of the ids collected in loaded.
    for (const auto& [content, path] : {std::pair{top.get(), topPath}, std::pair{nested.get(), nestedPath}}) {
        for (const std::shared_ptr<UnifiedPackageManifest>& entry : content->GetPackages()) {
            const ManifestIntegrityData integrity = IntegrityOf(*entry, QFileInfo(path).absolutePath());
            // An entry whose manifest payload is missing, or whose name leaves the folder, gives
            // an empty path and fails here before a holder is tried.
            EXPECT_EQ(integrity.manifestPath, package.ManifestPath(entry->GetId()));
            EXPECT_FALSE(integrity.signatureCheckSums.isEmpty());
            ManifestWrapper<UnifiedPackageManifest> holder(integrity);
            loaded << holder.GetManifest()->GetObjectId();
        }
    }
    // The product's id carries a language part, "l=en-us", while the compiler and the tools have
    // none. The order shows that the nested manifest adds to the list and does not replace it.
    EXPECT_EQ(loaded, (QStringList{"zolva.suite,v=2024.1,l=en-us", "zolva.compiler,v=1.0", "zolva.tools,v=1.0"}));
    EXPECT_TRUE(package.UnifiedPackageFolder("zolva.tools").startsWith(package.ContentManifestPath("tools/")));

    // This holder takes a bare path, with no checksums to compare against, unlike the holders
    // above.
    UnsafeManifestWrapper<DataModel::StateManifest> state(package.StateManifestPath());
    EXPECT_EQ(state.GetManifest()->GetSettings().value("InstallDir"), "/opt/zolva");
    UnsafeManifestWrapper<DataModel::DownloadConfigurationManifest> config(package.DownloadConfigPath());
    EXPECT_EQ(config.GetManifest()->GetStartupProduct().GetId(), "zolva.suite");

    const auto installer = ManifestLoader::FromFileChecked<DataModel::InstallerManifest>(package.InstallerManifestPath());
    const DataModel::Payload program = installer->GetPayloads().first();
    // The join gives an optional, so this comparison also fails when the name is refused and there
    // is no value.
    EXPECT_EQ(JoinInsideFolder(package.InstallerFolder(), program.GetFileName()), package.InstallerProgram());
    // The digest is computed again from the file on disk, so a program changed after its manifest
    // was written would be noticed.
    EXPECT_EQ(program.GetCheckSums().first().GetValue(), Sha256Of(package.InstallerProgram()));
    // The cast below is not checked at run time, so it depends on the list holding exactly the one
    // back-end manifest expected.
    ASSERT_EQ(installer->GetPackages().size(), 1);
    // The list holds back-end manifests only.
    const auto backEnd = std::static_pointer_cast<DataModel::StowkeeperManifest>(installer->GetPackages().first());
    EXPECT_EQ(backEnd->GetId(), "zolva.stowkeeper");
    EXPECT_EQ(backEnd->GetInstallationDirectory().GetLinuxPath().GetPerUser(), package.StowkeeperFolder());
}

// Uses the openssl program as a judge independent of the installer's own verification, so it has
// to be found on the search path.
TEST_F(InstallerPackageFixtureTest, EverySignatureTheBuilderMakesPassesTheOpensslCheck)
{
    const TestPackage package(Testing::InstallerPackageDescription());
    const QString root = QString::fromStdString(Testing::TestPki::Get().Path("root.pem"));
    // Without a lower bound an empty list would pass, because the loop below would then check
    // nothing.
    ASSERT_GE(package.SignedFiles().size(), 9) << package.SignedFiles().join('\n').toStdString();

    for (const QString& file : package.SignedFiles()) {
        QProcess openssl;
        // Puts the error output into the same stream, so that the reason for a failed check
        // appears in the test's message.
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        // The signer is a code-signing certificate, not an S/MIME one, hence
        // "-purpose any".
        openssl.start("openssl", {"cms", "-verify", "-binary", "-inform", "DER", "-CAfile", root, "-content", file,
                                  "-in", file + ".sig", "-purpose", "any", "-out", "/dev/null"});
        // False when the program could not be started as well as when it is still running after 60
        // s.
        ASSERT_TRUE(openssl.waitForFinished(60000)) << file.toStdString();
        EXPECT_EQ(openssl.exitCode(), 0) << file.toStdString() << "\n" << openssl.readAll().toStdString();
    }
}

// Each spoilt variant shows its one fault to the loaders and holders.
TEST_F(InstallerPackageFixtureTest, EachVariantCarriesItsFault)
{
    // The check gets a package built for its variant. It returns nothing, so ASSERT macros may be
    // used in it, but they leave just the check and the loop goes on with the next case.
    struct Case {
        const char* name;
        InstallerPackageVariant variant;
        std::function<void(const TestPackage&)> check;
    };
    const auto nestedPath = [](const TestPackage& p) { return p.ContentManifestPath("tools/contentmanifest.json"); };
    const auto topManifest = [](const TestPackage& p) {
        return ManifestLoader::FromFileChecked<DataModel::ContentManifest>(p.ContentManifestPath("contentmanifest.json"));
    };
    const Case cases[] = {
        {"self include", InstallerPackageVariant::SelfInclude,
         [&](const TestPackage& p) {
             const auto nested = ManifestLoader::FromFileChecked<DataModel::ContentManifest>(nestedPath(p));
             ASSERT_EQ(nested->GetIncludes().size(), 1);
             const DataModel::Payload self = nested->GetIncludes().first()->GetPayloads().first();
             // The include leads back to the very file that holds it. It has no checksums, so
             // comparing checksums would not stop a loader from following it round and round.
             EXPECT_EQ(JoinInsideFolder(p.ContentManifestPath("tools"), self.GetFileName()), nestedPath(p));
             EXPECT_TRUE(self.GetCheckSums().isEmpty());
         }},
        {"climbing name", InstallerPackageVariant::ClimbingName,
         [&](const TestPackage& p) {
             // Written out instead of EXPECT_THROW because the reason matters too: it must quote
             // the climbing name, which shows that the load failed for that and not for some other
             // fault.
             try {
                 ManifestLoader::FromFileChecked<DataModel::ContentManifest>(nestedPath(p));
                 ADD_FAILURE() << "the loader took a climbing name";
             } catch (const Core::CoreException& exception) {
                 EXPECT_TRUE(exception.GetReason().contains("../zolva.tools,v=1.0/manifest.json"))
                     << exception.GetReason().toStdString();
             }
         }},
        {"unsigned component", InstallerPackageVariant::UnsignedComponent,
         [&](const TestPackage& p) {
             // Only the signature file is missing. The manifest is handed over without checksums,
             // so the refusal does not come from a checksum mismatch.
             EXPECT_FALSE(QFileInfo::exists(p.ManifestPath("zolva.tools") + ".sig"));
             ManifestWrapper<UnifiedPackageManifest> holder({p.ManifestPath("zolva.tools"), {}, {}, {}, {}});
             EXPECT_THROW(holder.GetManifest(), Core::CoreException);
         }},
        {"missing cached payload", InstallerPackageVariant::MissingCachedPayload,
         [&](const TestPackage& p) {
             ManifestWrapper<UnifiedPackageManifest> holder({p.ManifestPath("zolva.compiler"), {}, {}, {}, {}});
             // The manifest itself must still load; the fault is confined to the payload, which is
             // marked as cached and has checksums although its file is absent.
             const DataModel::Payload payload = holder.GetManifest()->GetPayloads().first();
             EXPECT_TRUE(payload.GetCache());
             EXPECT_FALSE(payload.GetCheckSums().isEmpty());
             EXPECT_FALSE(QFileInfo::exists(p.PayloadPath("zolva.compiler", payload.GetFileName())));
         }},
        {"entry without manifest", InstallerPackageVariant::EntryWithoutManifest,
         [&](const TestPackage& p) {
             const auto top = topManifest(p);
             // The second entry, which is the compiler in the valid tree. Its one remaining
             // payload is the signature file, so nothing names the manifest that the signature
             // belongs to.
             const QList<DataModel::Payload> payloads = top->GetPackages().at(1)->GetPayloads();
             ASSERT_EQ(payloads.size(), 1);
             EXPECT_TRUE(payloads.first().GetFileName().endsWith("manifest.json.sig"));
         }},
    };
    for (const Case& c : cases) {
        // Adds the case name to every failure reported inside the check, whose own messages do not
        // mention it.
        SCOPED_TRACE(c.name);
        // A new tree for each case, so one fault cannot show up in the next check.
        const TestPackage package(Testing::InstallerPackageDescription(c.variant));
        c.check(package);
    }
}

} // namespace

}  // namespace installer_package_fixture_test
