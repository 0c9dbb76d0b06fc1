// The installer-cache copy of a package: what is copied, a repeated copy
// that writes nothing, damaged copies replaced, and what is left out.
#include "core/core_exception.h"
#include "core/log/log.h"
#include "datamodel/documents/package_manifest.h"
#include "installclient/installerstate/i_strategy_package.h"
#include "installclient/package/package.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/package/package_fixture.h"
#include "tests/support/log_test_support.h"
#include "tests/support/placed_installer_lock.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using Core::Log;
using InstallClient::Package;
using Testing::InstallerPackageDescription;
using Testing::InstallerPackageVariant;
using Testing::TestPackage;
using Testing::TestPackageDescription;

namespace {

// Every file below `folder`, relative, with its modification and status
// change times (what a rewrite would change).
QStringList FilesWithTimes(const QString& folder)
{
    // One line a file: relative path, modification time and status change time, parted by tabs. A
    // folder that does not exist gives an empty list, which the later checks that a failed copy
    // left no files also accept.
    QStringList files;
    // Hidden files are listed too, so a stray dot file counts as a difference; folders are not, so
    // an empty one left behind goes unseen.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        // The status change time moves even when a writer puts the old modification time back, so
        // a rewrite shows in the line.
        files << QDir(folder).relativeFilePath(file.filePath()) + "\t" +
                     file.lastModified().toString(Qt::ISODateWithMs) + "\t" +
                     file.metadataChangeTime().toString(Qt::ISODateWithMs);
    }
    // QDirIterator promises no order; sorted, two listings can be compared as they are.
    files.sort();
    return files;
}

QStringList Files(const QString& folder)
{
    QStringList files;
    for (const QString& line : FilesWithTimes(folder)) {
        // Keeps the text before the first tab, so a line of "a/b.json" and its two times gives
        // "a/b.json".
        files << line.section('\t', 0, 0);
    }
    return files;
}

class PackageCacheTest : public Testing::WrittenPackageTest {
protected:
    // Loads the package up front, while the written files are whole. The copy goes back to those
    // files later, so a test can change or remove one between the load and the copy and see it
    // noticed.
    std::unique_ptr<Package> Loaded(const TestPackage& written)
    {
        auto package = std::make_unique<Package>(written.PackageManifestPath(), root);
        package->LoadContent();
        return package;
    }

    Testing::TempTree out;
};

TEST_F(PackageCacheTest, TheCopyKeepsTheLayoutAndASecondCopyWritesNothing)
{
    const TestPackage written(InstallerPackageDescription());
    const auto package = Loaded(written);
    const QString cache = out.Path() + "/cache";

    package->CacheTo(cache);

    // CacheTo() adds a folder named after the package's object id below the one given;
    // CopyDataModel() and CopyDataModelAndCount() write straight into theirs. That is why the
    // second copy below gets this folder and not the cache.
    const QString copy = cache + "/zolva.suite.package,v=2024.1";
    // The full list in sorted order: a file too many in the copy fails as much as a missing one.
    EXPECT_EQ(Files(copy), (QStringList{"contentmanifest.json", "contentmanifest.json.sig", "packagemanifest.json",
                                        "packagemanifest.json.sig", "tools/contentmanifest.json",
                                        "tools/contentmanifest.json.sig", "tools/zolva.tools,v=1.0/manifest.json",
                                        "tools/zolva.tools,v=1.0/manifest.json.sig",
                                        "zolva.compiler,v=1.0/compiler.bin", "zolva.compiler,v=1.0/manifest.json",
                                        "zolva.compiler,v=1.0/manifest.json.sig",
                                        "zolva.suite,v=2024.1,l=en-us/manifest.json",
                                        "zolva.suite,v=2024.1,l=en-us/manifest.json.sig"}));
    for (const QString& file : Files(copy)) {
        EXPECT_EQ(Testing::ReadFile(copy + "/" + file), Testing::ReadFile(written.PackageFolder() + "/" + file)) << file.toStdString();
    }
    // The copy is a package folder of its own.
    Package cached(copy + "/packagemanifest.json", root);
    EXPECT_NO_THROW(cached.LoadContent());
    EXPECT_EQ(cached.GetNodePool()->GetCount(), 3);

    const QStringList before = FilesWithTimes(copy);
    // The count is of files written. The times taken before and after back it up, as a file
    // rewritten with the same bytes would pass a comparison of contents.
    EXPECT_EQ(package->CopyDataModelAndCount(copy), 0);
    EXPECT_EQ(FilesWithTimes(copy), before);
}

TEST_F(PackageCacheTest, ADamagedCopyIsReplacedAndAMatchingOneIsLeftAlone)
{
    const TestPackage written(InstallerPackageDescription());
    const auto package = Loaded(written);
    const QString copy = out.Path() + "/copy";
    package->CopyDataModel(copy);
    const QString manifest = copy + "/zolva.compiler,v=1.0/manifest.json";
    QByteArray damaged = Testing::ReadFile(manifest);
    // Changes one byte in the middle and keeps the size, so a look at the size alone would miss
    // it. A byte that is already 'x' becomes 'y', so the content differs in either case.
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'x' ? 'y' : 'x';
    Testing::WriteFileAt(manifest, damaged);
    const QString payload = copy + "/zolva.compiler,v=1.0/compiler.bin";
    Testing::WriteFileAt(payload, "short");
    const QString tools = copy + "/tools/zolva.tools,v=1.0/manifest.json";
    // Taken after the damage and before the copy, for a component whose files match; they must
    // come through unwritten.
    const QString toolsTimes = FilesWithTimes(QFileInfo(tools).absolutePath()).join('\n');

    // Two files are replaced, the manifest and the payload; their neighbours, the damaged
    // manifest's signature among them, are not counted.
    EXPECT_EQ(package->CopyDataModelAndCount(copy), 2);

    EXPECT_EQ(Testing::ReadFile(manifest), Testing::ReadFile(written.ManifestPath("zolva.compiler")));
    EXPECT_EQ(Testing::ReadFile(payload), "compiler");
    EXPECT_EQ(FilesWithTimes(QFileInfo(tools).absolutePath()).join('\n'), toolsTimes);
    EXPECT_FALSE(QFileInfo::exists(manifest + ".replacing"));
}

// A copy a kill cut short leaves its partial files beside the targets; the
// next copy removes them, and only those of the cache's folders.
TEST_F(PackageCacheTest, PartialFilesOfACopyCutShortAreRemovedByTheNext)
{
    Testing::PlaceInstallerLockInRuntimeFolder();
    const TestPackage written(InstallerPackageDescription());
    const auto package = Loaded(written);
    const QString copy = out.Path() + "/copy";
    package->CopyDataModel(copy);
    // A payload's partial file has the target's name, an id and ".part"; a manifest's has
    // ".replacing" added. Both stand next to whole targets here.
    const QString part = out.WriteFile("copy/zolva.compiler,v=1.0/compiler.bin.0d1e2f3a-1111-2222-3333-444455556666.part",
                                       "cut short");
    const QString replacing = out.WriteFile("copy/zolva.compiler,v=1.0/manifest.json.replacing", "cut short");
    const QString elsewhere = out.WriteFile("other/kept.part", "not the cache's");

    // Zero although two files went: removals are not counted, and the targets themselves already
    // matched.
    EXPECT_EQ(package->CopyDataModelAndCount(copy), 0);
    EXPECT_FALSE(QFileInfo::exists(part));
    EXPECT_FALSE(QFileInfo::exists(replacing));
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
}

TEST_F(PackageCacheTest, UnreadableComponentsAndMissingOrClimbingPayloadsAreSkippedWithAWarning)
{
    // The warning is a part of the expected log line, and absent is a path relative to the
    // package's folder in the cache.
    struct Case {
        const char* name;
        TestPackageDescription description;
        QString warning;
        QString absent;
    };
    const std::vector<Case> cases{
        {"unsigned component", InstallerPackageDescription(InstallerPackageVariant::UnsignedComponent),
         "Skip caching component", "tools/zolva.tools,v=1.0/manifest.json"},
        {"cached payload gone", InstallerPackageDescription(InstallerPackageVariant::MissingCachedPayload),
         "cannot be cached, because the file does not exist.", "zolva.compiler,v=1.0/compiler.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TestPackage written(c.description);
        const auto package = Loaded(written);
        // The index comes from the distance to the vector's first element, so the loop variable
        // has to stay a reference; a copy would have an unrelated address.
        const QString name = QString("case%1").arg(&c - cases.data());
        const QString copy = out.Path() + "/" + name;
        // Everything already under out, which for case1 includes the files of case0; taken away
        // below, only this copy's own files remain.
        const QStringList outside = Files(out.Path());
        const qsizetype logStart = Logged().size();

        EXPECT_NO_THROW(package->CacheTo(copy));

        const QString folder = copy + "/zolva.suite.package,v=2024.1";
        EXPECT_FALSE(Logged().mid(logStart).filter(c.warning).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(folder + "/" + c.absent));
        EXPECT_TRUE(QFileInfo(folder + "/zolva.suite,v=2024.1,l=en-us/manifest.json").isFile());
        QStringList added = Files(out.Path());
        for (const QString& file : outside) {
            added.removeOne(file);
        }
        // The listing covers the whole of out, not just the target folder, so a file written
        // anywhere else below it would be caught.
        for (const QString& file : added) {
            EXPECT_TRUE(file.startsWith(name + "/zolva.suite.package,v=2024.1/")) << file.toStdString();
        }
    }
}

TEST_F(PackageCacheTest, AManifestThatWentAwaySinceTheLoadFailsTheCopyBeforeItWritesAnything)
{
    const TestPackage written(InstallerPackageDescription());
    const QString text =
        "Failed to create package cache.\nCheck free disk space and permissions on installer cache directory.";
    // Each round removes one file, puts it back at the end and loads a new package, so the rounds
    // do not depend on each other.
    for (const char* gone : {"packagemanifest.json", "packagemanifest.json.sig", "tools/contentmanifest.json",
                             "zolva.compiler,v=1.0/manifest.json"}) {
        SCOPED_TRACE(gone);
        const auto package = Loaded(written);
        // Whatever the graph reads is read now, while every file is there.
        package->GetNodePool()->Traverse([](InstallClient::ComponentNode* node) { node->GetOfflineManifest(); });
        const QString file = written.PackageFolder() + "/" + gone;
        const QByteArray content = Testing::ReadFile(file);
        ASSERT_TRUE(QFile::remove(file));
        // A cache folder of its own for each file: "tools/contentmanifest.json" becomes
        // "tools_contentmanifest.json", a single folder name.
        const QString cache = out.Path() + "/" + QString(gone).replace('/', '_');
        const qsizetype logStart = Logged().size();

        try {
            package->CacheTo(cache);
            // ADD_FAILURE() notes the failure and goes on, so the removed file is still put back
            // for the next round.
            ADD_FAILURE() << "the copy did not fail";
        } catch (const Core::CoreException& exception) {
            EXPECT_EQ(exception.GetReason(), text);
        }
        EXPECT_FALSE(Logged().mid(logStart).filter(QString("its file '%1' is missing.").arg(file)).isEmpty())
            << Logged().mid(logStart).join('\n').toStdString();
        EXPECT_TRUE(Files(cache).isEmpty()) << Files(cache).join('\n').toStdString();
        Testing::WriteFileAt(file, content);
    }
}

// A manifest written over after the load, with a file that is not signed or
// with another component's signed manifest and signature: the cache keeps
// no copy of it (nor its signature), and the user is told which file changed.
TEST_F(PackageCacheTest, AManifestChangedSinceTheLoadIsNotKept)
{
    const TestPackage written(InstallerPackageDescription());
    const QString compiler = written.ManifestPath("zolva.compiler");
    const QString tools = written.ManifestPath("zolva.tools");
    // An empty signature leaves the .sig file as it was: the package manifest then stands beside a
    // signature of other bytes. The compiler's case brings both files of the tools component, a
    // pair that belongs together, so checking the signature alone would not notice the swap.
    const struct {
        const char* name;
        QString path;
        QByteArray content;
        QByteArray signature;
    } cases[] = {
        {"package manifest, unsigned", written.PackageManifestPath(), "{}", {}},
        {"component manifest, another's signed one", compiler, Testing::ReadFile(tools),
         Testing::ReadFile(tools + ".sig")},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        const auto package = Loaded(written);
        package->GetNodePool()->Traverse([](InstallClient::ComponentNode* node) { node->GetOfflineManifest(); });
        const QByteArray content = Testing::ReadFile(one.path);
        const QByteArray signature = Testing::ReadFile(one.path + ".sig");
        Testing::WriteFileAt(one.path, one.content);
        if (!one.signature.isEmpty()) {
            Testing::WriteFileAt(one.path + ".sig", one.signature);
        }
        // "package manifest, unsigned" becomes "package_manifest__unsigned", the comma and the
        // space after it giving two underscores.
        const QString cache = out.Path() + "/" + QString(one.name).replace(' ', '_').replace(',', '_');
        const QString text = QString("The package's file '%1' is no longer the one the installation checked").arg(one.path);

        try {
            package->CacheTo(cache);
            ADD_FAILURE() << "the copy did not fail";
        } catch (const Core::CoreException& exception) {
            EXPECT_TRUE(exception.GetReason().startsWith(text)) << exception.GetReason().toStdString();
        }
        // The text holds the file's path, so an error from the other case cannot satisfy this
        // check.
        EXPECT_FALSE(Log::GetUserInterfaceErrors().filter(text).isEmpty());
        const QString copy = cache + "/zolva.suite.package,v=2024.1/" + QDir(written.PackageFolder()).relativeFilePath(one.path);
        EXPECT_FALSE(QFileInfo::exists(copy)) << copy.toStdString();
        EXPECT_FALSE(QFileInfo::exists(copy + ".sig")) << copy.toStdString();
        EXPECT_FALSE(QFileInfo::exists(copy + ".replacing")) << copy.toStdString();
        // The copies are made together before any is checked: none of the
        // other manifests' copies stays behind either.
        EXPECT_EQ(Files(cache).filter(".replacing"), QStringList{}) << Files(cache).join('\n').toStdString();
        Testing::WriteFileAt(one.path, content);
        Testing::WriteFileAt(one.path + ".sig", signature);
    }
}

TEST_F(PackageCacheTest, ATargetFolderThatCannotBeMadeIsAUserInterfaceError)
{
    const TestPackage written(InstallerPackageDescription());
    const auto package = Loaded(written);
    // A plain file where the folder should go: no folder can be made in its place, nor can
    // "blocker/sub" be created below it.
    const QString blocker = out.WriteFile("blocker");
    const QString text =
        "Failed to create package cache.\nCheck free disk space and permissions on installer cache directory.";

    try {
        package->CacheTo(blocker);
        ADD_FAILURE() << "the copy did not fail";
    } catch (const Core::CoreException& exception) {
        EXPECT_EQ(exception.GetReason(), text);
    }
    EXPECT_TRUE(Log::GetUserInterfaceErrors().contains(text));
    EXPECT_THROW(package->CopyDataModel(blocker + "/sub"), Core::CoreException);
}

} // namespace

// What the strategies do with a package, through their interface only.
TEST_F(PackageCacheTest, APackageServesTheStrategiesThroughTheirInterface)
{
    const TestPackage written(InstallerPackageDescription());
    const auto package = Loaded(written);
    // Calls through this reference compile only if the interface declares them; package is used
    // beside it to check that both see the same object.
    InstallClient::InstallerState::IStrategyPackage& used = *package;

    ASSERT_NE(used.GetManifest(), nullptr);
    EXPECT_EQ(used.GetManifest(), package->GetManifest());
    EXPECT_EQ(used.GetObjectId(), "zolva.suite.package,v=2024.1");

    used.CacheTo(out.Path() + "/cache");
    const QString cached = out.Path() + "/cache/zolva.suite.package,v=2024.1";
    EXPECT_EQ(Testing::ReadFile(cached + "/packagemanifest.json"), Testing::ReadFile(written.PackageManifestPath()));

    const QString packages = out.Path() + "/result/packages";
    used.CopyDataModel(packages);
    // Compared before downloadconfig.json is written, which would be one file more than the cache
    // has.
    EXPECT_EQ(Files(packages), Files(cached));
    EXPECT_EQ(used.WriteDownloadConfigurationManifest(packages + "/downloadconfig.json", nullptr),
              Core::ReturnCode::Success);
    EXPECT_TRUE(QFileInfo(packages + "/downloadconfig.json").isFile());

    used.SetUserLogFileLocation(out.Path() + "/user.log");
    EXPECT_EQ(package->GetUserLogFileLocation(), out.Path() + "/user.log");
}
