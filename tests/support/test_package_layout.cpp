// The installer's view of a test package: content manifests, the product
// display, state and download configuration, and the installer's manifest.
#include "core/core_constants.h"
#include "core/crypto/file_hash.h"
#include "core/io/file_operations.h"
#include "core/io/join_path.h"
#include "tests/support/file_list_writer.h"
#include "tests/support/test_package.h"
#include "tests/support/test_package_p.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <algorithm>

namespace ZolvaInstaller::Testing {

using Core::Json::JsonArray;
using Core::Json::JsonDocument;
using Core::Json::JsonObject;
using namespace TestPackageDetail;

namespace {

// Relative to the installer folder. InstallerProgram() and the installer manifest's payload name
// both use it, so the program that is started and the name that is listed agree unless a separate
// script is listed.
const QString installerBundleProgram = QStringLiteral("Installer.app/Contents/MacOS/installer");

// Works on the path text alone, so it also serves for files that are not written yet.
QString FolderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// Takes a full path or a listed name. ContentEntry() passes both through here, so the signature on
// disk and its name in the manifest get the same suffix.
QString SignatureName(const QString& name)
{
    return name + ".sig";
}

// Every file below the folder, relative to it.
QStringList FilesOfFolder(const QString& folder)
{
    QStringList files;
    // Without QDir::Hidden, dot files would be left out of the list. Linked folders are not
    // entered, as FollowSymlinks is not set.
    QDirIterator entries(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        files << QDir(folder).relativeFilePath(entries.next());
    }
    // QDirIterator gives no fixed order; sorting makes the same folder yield the same list on each
    // run.
    files.sort();
    return files;
}

} // namespace

namespace TestPackageDetail {

// Builds an object whose "localized" array holds one entry, marked en-us whatever language the
// package itself has. The title is written even when empty, while an empty version is left out.
JsonObject DisplayObject(const TestDisplay& display)
{
    JsonObject localized;
    localized.InsertMember("language", QStringLiteral("en-us"));
    localized.InsertMember("title", display.title);
    if (!display.version.isEmpty()) {
        localized.InsertMember("version", display.version);
    }
    JsonArray links;
    for (const TestLink& link : display.links) {
        JsonObject entry;
        // A link without an id gets no "id" member instead of an empty one, as with the "Release
        // notes" link in InstallerPackageDescription().
        if (!link.id.isEmpty()) {
            entry.InsertMember("id", link.id);
        }
        entry.InsertMember("title", link.title);
        entry.InsertMember("url", link.url);
        links.PushBack(entry);
    }
    // Written even without links, as an empty array.
    localized.InsertMember("links", links);
    // Extra members go into the localized entry, beside title and links, not into the outer
    // object.
    for (auto member = display.extraMembers.cbegin(); member != display.extraMembers.cend(); ++member) {
        InsertRaw(localized, member.key(), member.value());
    }
    JsonArray languages;
    languages.PushBack(localized);
    JsonObject object;
    object.InsertMember("localized", languages);
    return object;
}

// Appends the root of a JSON text as one array element. The text must hold an object at its root,
// and a nonzero parse result goes to Fail() with the parser's message.
void PushBackParsed(JsonArray& array, const QString& text)
{
    JsonDocument document;
    if (document.ParseJsonString(text) != 0) {
        Fail("a written manifest does not read back: " + document.GetErrorMessage());
    }
    array.PushBack(JsonObject(document.root));
}

} // namespace TestPackageDetail

// The file name may contain folders, as "tools/contentmanifest.json" does, and is taken relative
// to the package folder.
QString TestPackage::ContentManifestPath(const QString& fileName) const
{
    return Core::IO::JoinPath(PackageFolder(), fileName);
}

QString TestPackage::StateManifestPath() const
{
    return QDir(PackageFolder()).filePath(Core::stateManifestFileName);
}

QString TestPackage::DownloadConfigPath() const
{
    return QDir(PackageFolder()).filePath(Core::downloadConfigurationManifestFileName);
}

QString TestPackage::InstallerFolder() const
{
    return tree.Join("installer");
}

QString TestPackage::InstallerManifestPath() const
{
    return QDir(InstallerFolder()).filePath(Core::installerManifestFileName);
}

QString TestPackage::InstallerProgram() const
{
    return QDir(InstallerFolder()).filePath(installerBundleProgram);
}

// ZOLVA_BINARY_DIR must be a string literal, because the compiler joins it with the text beside
// it.
QString InstallerBundleOfBuild()
{
    return QStringLiteral(ZOLVA_BINARY_DIR "/bundles/Installer.app");
}

// Starts from Environment() and points TMPDIR at a folder inside the test tree. Although const, it
// creates that folder on disk, so the path exists when the installer starts; repeated calls find
// it there and go on.
QProcessEnvironment TestPackage::InstallerEnvironment() const
{
    QProcessEnvironment environment = Environment();
    const QString temporary = tree.Join("tmp");
    QDir().mkpath(temporary);
    environment.insert("TMPDIR", temporary);
    environment.insert("ZOLVA_STATISTICS_DISABLE", "1");
    return environment;
}

TestRunResult TestPackage::RunInstaller(const QStringList& arguments, int timeoutMs) const
{
    return RunInstaller(arguments, InstallerEnvironment(), timeoutMs);
}

// Uses the given environment as it stands. A caller that wants to keep the TMPDIR of the test tree
// should begin with InstallerEnvironment() and change that.
TestRunResult TestPackage::RunInstaller(const QStringList& arguments, const QProcessEnvironment& environment,
                                        int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(Root());
    process.start(InstallerProgram(), arguments);
    return FinishRun(process, timeoutMs);
}

QString TestPackage::PayloadUrl(const QString& path) const
{
    if (description.downloadUrl.isEmpty()) {
        return QString();
    }
    return description.downloadUrl + "/" + QDir(PackageFolder()).relativeFilePath(path);
}

// Maps each listed package id to the folder of the content manifest that lists it. It resolves
// nested file names just as WriteContentManifest() does: with "tools/contentmanifest.json"
// included from the package folder, the packages it lists map to the tools folder below it.
void TestPackage::PlaceUnifiedPackages(const TestContentManifest& manifest, const QString& folder)
{
    const QString contentFolder = FolderOf(Core::IO::JoinPath(folder, manifest.fileName));
    for (const TestContentEntry& entry : manifest.packages) {
        // The first placement wins. A manifest's own packages come before those of its includes,
        // so an id listed both at the top and in a nested manifest stays with the top one.
        if (!packageFolders.contains(entry.id)) {
            packageFolders.insert(entry.id, contentFolder);
        }
    }
    for (const TestContentManifest& included : manifest.includes) {
        PlaceUnifiedPackages(included, contentFolder);
    }
}

// Describes a file under the name the manifest should show, which may differ from where the file
// really lies. The details come from the disk at the time of the call, so a file has to be written
// before it is listed if its size or checksum matters.
JsonObject TestPackage::ListedFile(const QString& fileName, const QString& path, bool withChecksum) const
{
    const bool exists = QFileInfo(path).isFile();
    JsonObject entry = exists ? PayloadEntry(path, fileName, false,
                                             withChecksum ? QList<Core::ChecksumAlgorithm>{Core::ChecksumAlgorithm::Sha256}
                                                          : QList<Core::ChecksumAlgorithm>{})
                              : JsonObject();
    // A missing file still gets an entry, with its name and perhaps a url but no checksum. This
    // lets a package list files that are not there.
    if (!exists) {
        entry.InsertMember("fileName", fileName);
    }
    if (const QString url = PayloadUrl(path); !url.isEmpty()) {
        entry.InsertMember("url", url);
    }
    return entry;
}

JsonObject TestPackage::IncludeEntry(const TestContentManifest& manifest, const QString& fileName,
                                     const QString& path, bool withChecksum) const
{
    JsonObject include = Header(manifest.id, manifest.version, "contentmanifest");
    JsonArray payloads;
    payloads.PushBack(ListedFile(fileName, path, withChecksum));
    include.InsertMember("payloads", payloads);
    return include;
}

// Lists a described package with its manifest and signature as payloads. The folder is that of the
// content manifest being written, and default payload names are relative to it.
JsonObject TestPackage::ContentEntry(const TestContentEntry& listed, const QString& folder) const
{
    const TestUnifiedPackage& package = Find(listed.id);
    JsonObject entry = Header(package.id, package.version, package.type, package.language);
    if (package.display) {
        entry.InsertMember("display", DisplayObject(*package.display));
    }
    const QString manifest = ManifestPath(package.id);
    // An override changes only the name shown. ListedFile() still reads the real manifest, so the
    // checksum matches the file even when the name leads elsewhere.
    const QString name =
        listed.manifestFileName.isEmpty() ? QDir(folder).relativeFilePath(manifest) : listed.manifestFileName;
    JsonArray payloads;
    // With listManifest off, the entry stays but its manifest payload is dropped; a signature
    // found on disk is still listed.
    if (listed.listManifest) {
        payloads.PushBack(ListedFile(name, manifest, true));
    }
    // Depends on the signature file being on disk already, so package manifests must be written
    // and signed before the content manifests that list them.
    if (QFileInfo(SignatureName(manifest)).isFile()) {
        payloads.PushBack(ListedFile(SignatureName(name), SignatureName(manifest), true));
    }
    entry.InsertMember("payloads", payloads);
    return entry;
}

// Writes one manifest with everything it includes and returns the entry by which a parent includes
// it. Nested manifests are finished first, since the parent's entry may hold a checksum of their
// final bytes. Each file name is relative to the folder of the including manifest.
JsonObject TestPackage::WriteContentManifest(const TestContentManifest& manifest, const QString& folder)
{
    const QString path = Core::IO::JoinPath(folder, manifest.fileName);
    const QString contentFolder = FolderOf(path);
    JsonObject document = Header(manifest.id, manifest.version, "contentmanifest");
    document.InsertMember("manifestVersion", QStringLiteral("1.0"));
    JsonArray packages;
    for (const TestContentEntry& entry : manifest.packages) {
        packages.PushBack(ContentEntry(entry, contentFolder));
    }
    document.InsertMember("packages", packages);
    JsonArray includes;
    for (const TestContentManifest& included : manifest.includes) {
        includes.PushBack(WriteContentManifest(included, contentFolder));
    }
    // These includes are named but not written here, so the file may be absent. The id and version
    // come from a default TestContentManifest.
    for (const QString& fileName : manifest.includeFiles) {
        TestContentManifest named;
        named.fileName = fileName;
        includes.PushBack(IncludeEntry(named, fileName, Core::IO::JoinPath(contentFolder, fileName), false));
    }
    // Uses IncludeEntry() because calling WriteContentManifest() on the same manifest would never
    // end. On a first write the file does not exist yet, so the entry has just its name and
    // perhaps a url.
    if (manifest.includeItself) {
        // A file cannot carry its own checksum: the signature decides.
        includes.PushBack(IncludeEntry(manifest, QFileInfo(path).fileName(), path, false));
    }
    document.InsertMember("includes", includes);
    WriteJson(path, document);
    Sign(manifest.sign, path);
    // Built after the file is written, so that ListedFile() finds it and the checksum covers the
    // final content.
    return IncludeEntry(manifest, manifest.fileName, path, manifest.listChecksum);
}

// Does nothing when the description has no state. The dates are constants, so they do not vary
// between runs.
void TestPackage::WriteStateManifest()
{
    if (!description.state) {
        return;
    }
    JsonObject manifest = Header(description.id + ".state", description.version, "statemanifest");
    manifest.InsertMember("manifestVersion", QStringLiteral("1.0"));
    manifest.InsertMember("installDate", QStringLiteral("2024-01-15T10:00:00"));
    manifest.InsertMember("modifyDate", QStringLiteral("2024-01-16T10:00:00"));
    JsonObject settings;
    for (auto setting = description.state->settings.cbegin(); setting != description.state->settings.cend();
         ++setting) {
        settings.InsertMember(setting.key(), setting.value());
    }
    manifest.InsertMember("settings", settings);
    JsonArray packages;
    for (const TestPackageState& state : description.state->packages) {
        JsonObject entry = Header(state.id, state.version, state.type, state.language);
        entry.InsertMember("installState", state.installState);
        entry.InsertMember("installDir", state.installDir);
        entry.InsertMember("installSize", static_cast<long long>(state.installSize));
        packages.PushBack(entry);
    }
    manifest.InsertMember("packages", packages);
    WriteJson(StateManifestPath(), manifest);
    Sign(true, StateManifestPath());
}

// Writes nothing without a configuration. The startup product takes its id and version from the
// configuration, but its packageId from the whole package description.
void TestPackage::WriteDownloadConfig()
{
    if (!description.downloadConfig) {
        return;
    }
    const TestDownloadConfig& config = *description.downloadConfig;
    JsonObject manifest = Header(description.id + ".download", description.version, "downloadconfig");
    manifest.InsertMember("manifestVersion", QStringLiteral("1.0"));
    JsonObject product;
    product.InsertMember("id", config.productId);
    product.InsertMember("version", config.productVersion);
    product.InsertMember("packageId", description.id);
    manifest.InsertMember("startupProduct", product);
    JsonArray packages;
    for (const TestUnifiedPackage& package : description.packages) {
        // An empty id list selects all described packages; otherwise only those named are taken,
        // in the order of the description.
        if (config.packageIds.isEmpty() || config.packageIds.contains(package.id)) {
            packages.PushBack(Header(package.id, package.version, package.type, package.language));
        }
        // The display comes from the startup product even if the id list leaves that product out.
        if (package.id == config.productId && package.display) {
            manifest.InsertMember("display", DisplayObject(*package.display));
        }
    }
    // Ids that match no described package are still listed, after the described ones, as
    // components of version 1.0. With ids "zolva.tools" and "x" and only the first described, "x"
    // comes last with that made-up header.
    for (const QString& id : config.packageIds) {
        const bool described = std::any_of(description.packages.cbegin(), description.packages.cend(),
                                           [&](const TestUnifiedPackage& package) { return package.id == id; });
        if (!described) {
            packages.PushBack(Header(id, "1.0", "component", QString()));
        }
    }
    manifest.InsertMember("packages", packages);
    WriteJson(DownloadConfigPath(), manifest);
    Sign(true, DownloadConfigPath());
}

// Puts a program in place, writes the manifest that lists it, then the file lists. A given bundle
// takes precedence over a single program; with neither, a shell script that exits with 0 stands
// in.
void TestPackage::WriteInstaller()
{
    if (!description.installer) {
        return;
    }
    const TestInstaller& installer = *description.installer;
    const QString program = InstallerProgram();
    if (!installer.bundle.isEmpty()) {
        QDir().mkpath(InstallerFolder());
        if (!Core::IO::CopyDirectoryRecursively(installer.bundle, QDir(InstallerFolder()).filePath("Installer.app"))) {
            Fail(QString("cannot copy the installer bundle from %1").arg(installer.bundle));
        }
    } else if (installer.program.isEmpty()) {
        WriteBytes(program, "#!/bin/sh\nexit 0\n", true);
    } else {
        // QFile::copy() does not create folders and refuses to overwrite, so the parent must exist
        // first and the target must not.
        QDir().mkpath(FolderOf(program));
        if (!QFile::copy(installer.program, program)) {
            Fail(QString("cannot copy the installer from %1").arg(installer.program));
        }
    }
    QDir().mkpath(QDir(InstallerFolder()).filePath("Installer.app/Contents/Resources"));

    // The home folder is written as a bracketed variable name, not as a real path, and the cache
    // locations below are built on it.
    const QString home = QStringLiteral("[%1]").arg(Core::userHomeVariableName);
    JsonObject manifest = Header(installer.id, installer.version, "installer");
    manifest.InsertMember("logFolderPrefix", QStringLiteral("installer"));
    if (installer.adminRightsRequired) {
        manifest.InsertMember("adminRightsRequired", true);
    }
    manifest.InsertMember("installerCacheLocation",
                          RolePair(home + "/machine/installer/cache", home + "/user/installer/cache"));
    manifest.InsertMember("downloadCacheLocation",
                          RolePair(home + "/machine/installer/downloads", home + "/user/installer/downloads"));
    JsonArray payloads;
    QString listed = program;
    QString listedName = installerBundleProgram;
    // The manifest then lists this script while InstallerProgram() still names the other file, so
    // RunInstaller() starts a program different from the listed one.
    if (!installer.listedScript.isEmpty()) {
        listedName = QStringLiteral("Installer.app/Contents/MacOS/listed-installer");
        listed = QDir(InstallerFolder()).filePath(listedName);
        WriteBytes(listed, installer.listedScript, true);
    }
    // The listed file has to be complete by now, as its checksum is taken from disk.
    payloads.PushBack(PayloadEntry(listed, listedName, false,
                                   installer.listChecksum ? QList<Core::ChecksumAlgorithm>{Core::ChecksumAlgorithm::Sha256}
                                                          : QList<Core::ChecksumAlgorithm>{}));
    manifest.InsertMember("payloads", payloads);
    // The back end this installer drives: the manifest written beside it.
    JsonArray packages;
    PushBackParsed(packages, stowkeeperManifestText);
    manifest.InsertMember("packages", packages);
    WriteJson(InstallerManifestPath(), manifest);
    Sign(installer.sign, InstallerManifestPath());

    // As shipped, the installer's and the back end's folders each carry the
    // signed list of their files, which self-removal takes away.
    for (const QString& folder : {InstallerFolder(), StowkeeperFolder()}) {
        // Comes after the manifest has been written, so that the list includes it. The folder is
        // scanned before WriteFileList() runs, so a list written for the first time does not name
        // itself.
        WriteFileList(folder, FilesOfFolder(folder), {});
        signedFiles.append(QDir(folder).filePath("filelist.json"));
    }
}

// Describes a small suite that is complete in the Valid variant; each other variant changes one
// detail of it. The switch relies on positions: packages holds the product, compiler and tools at
// 0, 1 and 2, and the top manifest lists the suite at 0 and the compiler at 1.
TestPackageDescription InstallerPackageDescription(InstallerPackageVariant variant)
{
    TestPackageDescription description;
    description.id = "zolva.suite.package";
    description.version = "2024.1";
    description.productLineId = "zolva.suite";

    TestUnifiedPackage product;
    product.id = "zolva.suite";
    product.version = "2024.1";
    product.type = "product";
    product.language = "en-us";
    product.display = TestDisplay{"Zolva Suite", "2024.1",
                                  QList<TestLink>{{"gettingstarted", "Getting started", "https://zolva.example/start"},
                                                  {"", "Release notes", "https://zolva.example/notes"}}};
    for (const char* id : {"zolva.compiler", "zolva.tools"}) {
        TestDependency dependency;
        dependency.id = id;
        product.dependencies.append(dependency);
    }
    TestUnifiedPackage compiler;
    compiler.id = "zolva.compiler";
    compiler.payloads = {TestPayload::Plain("compiler.bin", "compiler")};
    // MissingCachedPayload later marks this same payload as not written.
    compiler.payloads.first().cache = true;
    TestUnifiedPackage tools;
    tools.id = "zolva.tools";
    tools.payloads = {TestPayload::Plain("tools.bin", "tools")};
    description.packages = {product, compiler, tools};

    // The product and the compiler at the top, the tools in a nested content
    // manifest of a folder of its own.
    TestContentManifest nested;
    nested.id = "zolva.content.tools";
    nested.fileName = "tools/contentmanifest.json";
    nested.packages = {"zolva.tools"};
    TestContentManifest top;
    top.packages = {"zolva.suite", "zolva.compiler"};
    // This stores a copy, so later changes to the nested manifest must go through
    // top.includes.front(); changing "nested" would have no effect.
    top.includes = {nested};

    TestPackageState installed;
    installed.id = "zolva.compiler";
    description.state = TestStateManifest{{{"InstallDir", "/opt/zolva"}}, {installed}};
    // The empty id list makes WriteDownloadConfig() take all three packages.
    description.downloadConfig = TestDownloadConfig{"zolva.suite", "2024.1", {}};
    description.installer = TestInstaller{};

    switch (variant) {
    case InstallerPackageVariant::Valid:
        break;
    case InstallerPackageVariant::SelfInclude:
        top.includes.front().includeItself = true;
        break;
    case InstallerPackageVariant::ClimbingName:
        // Seen from the tools folder, this name climbs one level and points to a folder beside it.
        top.includes.front().packages.first().manifestFileName = "../zolva.tools,v=1.0/manifest.json";
        break;
    case InstallerPackageVariant::UnsignedComponent:
        description.packages[2].sign = false;
        break;
    case InstallerPackageVariant::MissingCachedPayload:
        description.packages[1].payloads.first().written = false;
        break;
    case InstallerPackageVariant::EntryWithoutManifest:
        top.packages[1].listManifest = false;
        break;
    }
    // Copies the top manifest, so it must come after the switch or the variants that alter "top"
    // would be lost.
    description.contentManifests = {top};
    return description;
}

// Spreads components evenly over products and manifest levels. Components need at least one
// product, since k % products would otherwise divide by zero, and nested must not be negative.
// signAll sets the sign flag of the packages only, not of the content manifests.
TestPackageDescription LargeInstallerPackageDescription(int products, int components, int nested, bool signAll)
{
    TestPackageDescription description;
    description.id = "zolva.large.package";
    description.version = "2024.1";
    std::vector<TestContentManifest> manifests(size_t(nested) + 1);
    for (int level = 0; level <= nested; ++level) {
        manifests[size_t(level)].id = QString("zolva.content.%1").arg(level);
        // Names are relative to the including manifest, so levels nest on disk: level 2 ends up at
        // level1/level2/contentmanifest.json.
        manifests[size_t(level)].fileName =
            level == 0 ? QString("contentmanifest.json") : QString("level%1/contentmanifest.json").arg(level);
    }
    for (int i = 0; i < products; ++i) {
        TestUnifiedPackage product;
        product.id = QString("zolva.product.%1").arg(i);
        product.type = "product";
        product.sign = signAll;
        description.packages.append(product);
        manifests.front().packages.push_back(product.id);
    }
    for (int k = 0; k < components; ++k) {
        TestUnifiedPackage component;
        component.id = QString("zolva.component.%1").arg(k);
        component.sign = signAll;
        TestDependency dependency;
        dependency.id = component.id;
        // The index reaches products only, because they were all appended before the first
        // component and fill positions 0 to products - 1.
        description.packages[k % products].dependencies.append(dependency);
        description.packages.append(component);
        // Level 0 takes its share too. With 2 products and nested = 2, component 4 becomes a
        // dependency of product 0 and is listed at level 1.
        manifests[size_t(k % (nested + 1))].packages.push_back(component.id);
    }
    // Innermost first: each manifest carries the one below it.
    for (int level = nested; level > 0; --level) {
        // The assignment copies the lower manifest with all it includes by then. Going from the
        // top down would copy levels whose own includes are still empty and cut the chain short.
        manifests[size_t(level) - 1].includes = {manifests[size_t(level)]};
    }
    description.contentManifests = {manifests.front()};
    return description;
}

} // namespace ZolvaInstaller::Testing
