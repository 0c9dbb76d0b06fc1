#pragma once

#include "core/checksum_algorithm.h"
#include "core/commandline/stowkeeper_command_line_builder.h"
#include "tests/support/temp_tree.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QProcess;

namespace ZolvaInstaller::Core::Json {
class JsonObject;
}

#include <optional>
#include <string>
#include <vector>

// A signed offline package written at test time from a short description,
// with a copy of the back end beside it and a private HOME for its runs:
//
//   <root>/package/packagemanifest.json (+ .sig)  the package manifest
//   <root>/package/<object id>/manifest.json (+ .sig) and the payloads,
//                                                 one folder per unified package
//                                                 (below the folder of the content
//                                                 manifest that lists it first)
//   <root>/stowkeeper/stowkeeper.json (+ .sig)    the back end's manifest
//   <root>/stowkeeper/Stowkeeper.app/Contents/MacOS/stowkeeper
//   <root>/home                                   HOME of back-end runs; the
//                                                 database and the unified-packages
//                                                 cache lie below it
//   <root>/runtime                                XDG_RUNTIME_DIR (lock files)
//   <root>/logs                                   a log folder for runs
//
// and, when the description asks for the installer's view of the package:
//
//   <root>/package/<content manifest> (+ .sig)     content manifests, nested ones
//                                                 below the folder of the including one
//   <root>/package/state.json, downloadconfig.json the installer's own files
//   <root>/installer/installer.json (+ .sig)      the installer's manifest; its first
//   <root>/installer/Installer.app/Contents/MacOS/installer   payload is this program,
//                                                 its package entry the back end above
//   <root>/installer/filelist.json (+ .sig)       the signed lists of the files of
//   <root>/stowkeeper/filelist.json (+ .sig)      the two folders, as shipped
//
// Every manifest is signed with the test PKI's trusted signer unless the
// description says otherwise; checksums are SHA-256 unless a payload asks
// for others. Back-end runs in Environment() trust the test root.
namespace ZolvaInstaller::Testing {

// One member of a payload archive.
struct TestFile {
    QString name; // path inside the archive, "/" separated; a trailing "/" makes a folder (zip and tgz)
    QByteArray content;
    bool executable = false; // mode 0755 instead of 0644
    // Cup: the name is written percent-encoded (false: as it is, in the file
    // list and in the archive alike).
    bool encodeName = true;
    // Cup: false lists the file without putting it into the archive.
    bool inArchive = true;
    // Cup: when set, the signed file list gives the checksum of this content
    // instead (a member that differs from what was signed).
    std::optional<QByteArray> listedContent = std::nullopt;
    // Zip and tgz: when not empty, the name's bytes as they are (in place of
    // `name`, which cannot hold bytes that are not UTF-8).
    QByteArray rawName = {};
};

enum class PayloadKind {
    File,   // `content` as it is
    Script, // `content` as a shell script, executable unless told otherwise
    Zip,    // `files` as a zip archive
    Tgz,    // `files` as a gzip-compressed tar archive
    Cup,    // `files` with a signed "filelist.json" (and its ".sig") at the top, as a zip archive
};

struct TestPayload {
    PayloadKind kind = PayloadKind::File;
    // Relative to the unified package's folder, as the manifest names it.
    QString fileName;
    QByteArray content;
    // Archive members. In a cup archive their names are written
    // percent-encoded ("/"-separated URL paths), in the file list and in the
    // archive alike.
    QList<TestFile> files;
    // Cup: first part of a member's name -> target folder (may hold variables
    // such as "[InstallDir]").
    QMap<QString, QString> folderMapping;
    bool signFileList = true;              // Cup
    std::string fileListSigner = "signer"; // Cup: a signing certificate of the test PKI (see SignFile)
    // Cup: the archive's libarchive format ("zip", or "pax" for a tar archive).
    QString cupFormat = "zip";
    bool cache = false;
    // Received by the installer when a product graph is built.
    bool preDownload = false;
    // false: listed with the size and checksums of what it would hold, but
    // not left on disk (a cached payload that went missing).
    bool written = true;
    bool executable = true; // Script only
    QList<Core::ChecksumAlgorithm> checksums{Core::ChecksumAlgorithm::Sha256};

    static TestPayload Plain(const QString& fileName, const QByteArray& content);
    // "#!/bin/sh" and a line break are put in front of `body`.
    static TestPayload Script(const QString& fileName, const QByteArray& body);
    static TestPayload Zip(const QString& fileName, const QList<TestFile>& files);
    static TestPayload Tgz(const QString& fileName, const QList<TestFile>& files);
    static TestPayload Cup(const QString& fileName, const QList<TestFile>& files,
                           const QMap<QString, QString>& folderMapping);
};

// Writes the archive of a Cup payload: "filelist.json" (with the id and
// version in its header; signed unless the payload says otherwise) and its
// ".sig" at the top, then the files. Throws std::runtime_error on failure.
void WriteCupArchive(const QString& path, const TestPayload& payload, const QString& id = "zolva.cup",
                     const QString& version = "1.0");

// A program with its arguments (install, repair and remove parameters).
struct TestCommand {
    QString fileName;
    QStringList parameters;
};

struct TestDependency {
    QString id;
    QString version = "[1.0,)"; // a version range
    QString type = "required";
    QStringList productTags;
    // The edge's "visible"; left out, the child's manifest decides.
    std::optional<bool> visible = std::nullopt;
};

struct TestCustomAction {
    QString id;
    QString fileName;
    QString executionType = "post-install";
    QStringList parameters;
    QString function;
    QString workingDirectory;
    QString condition; // empty: none
    bool ignoreFailure = false;
    bool deferred = false;
};

struct TestShortcut {
    QString id;
    QString fileName;
    QString title;
    QString directory;
    QString language = "en-us";
    QString condition; // empty: none
};

struct TestLink {
    QString id; // "gettingstarted" for the get-started link
    QString title;
    QString url;
};

// What the installer shows for a product: one "en-us" entry of "display".
struct TestDisplay {
    QString title;
    QString version;
    QList<TestLink> links;
    // Further members of the entry: key -> JSON text of the value (a licence
    // text or a splash screen, say).
    QMap<QString, QString> extraMembers = {};
};

// A component or product manifest.
struct TestUnifiedPackage {
    QString id;
    QString version = "1.0";
    QString language; // empty: language-neutral
    // Any manifest type name: "product", "component", "zip", "tgz", "cup", "exe", ...
    QString type = "component";
    bool visible = true;
    QList<TestPayload> payloads;
    std::optional<TestCommand> installParameters;
    std::optional<TestCommand> repairParameters;
    std::optional<TestCommand> removeParameters;
    QList<int> successExitCodes;        // empty: not written
    QList<int> rebootRequiredExitCodes; // empty: not written
    QList<TestDependency> dependencies;
    QList<TestCustomAction> customActions;
    QList<TestShortcut> shortcuts;
    QStringList productTags;
    QString detectCondition; // empty: none
    // The installation directory for macOS and Linux; nothing is written when
    // all three are empty.
    QString installDirId;
    QString installDirPerMachine;
    QString installDirPerUser;
    qint64 installSize = 0; // 0: not written
    // Written into the manifest and into its entries in the package and
    // content manifests.
    std::optional<TestDisplay> display;
    bool sign = true;
    // Further root members: key -> JSON text of the value (object, array,
    // string, integer or boolean), for keys the fields above do not cover.
    QMap<QString, QString> extraMembers;
};

struct TestStowkeeper {
    QString id = "zolva.stowkeeper";
    QString version = "1.0.0.1";
    QString logFolderPrefix = "stowkeeper";
    // The program copied into the bundle; empty: the build's stowkeeper.
    QString program;
    bool sign = true;
};

// A unified package as a content manifest lists it: its header and two
// payloads, the manifest file and its signature file (each with size and
// SHA-256).
struct TestContentEntry {
    TestContentEntry(const QString& id) : id(id) {}
    TestContentEntry(const char* id) : id(QString::fromUtf8(id)) {}

    QString id;
    // The manifest payload's file name, relative to the content manifest's
    // folder; empty: "<object id>/manifest.json" (the signature file's name
    // is this one with ".sig").
    QString manifestFileName;
    // false: only the signature file is listed.
    bool listManifest = true;
};

// A content manifest of the installer's view of a package.
struct TestContentManifest {
    QString id = "zolva.content";
    QString version = "1.0";
    // Relative to the folder of the manifest that includes it.
    QString fileName = "contentmanifest.json";
    QList<TestContentEntry> packages;
    // Included content manifests, in order.
    std::vector<TestContentManifest> includes;
    // Also include the manifest itself (with no checksum: the signature decides).
    bool includeItself = false;
    // Further includes, by file name relative to this manifest's folder, with
    // no checksum (the signature decides); the files are not written.
    QStringList includeFiles;
    // false: the including manifest lists this one without a checksum, so
    // its signature decides.
    bool listChecksum = true;
    bool sign = true;
};

struct TestPackageState {
    QString id;
    QString version = "1.0";
    QString type = "component";
    QString installState = "installed";
    QString installDir;
    qint64 installSize = 0;
    QString language; // empty: language-neutral
};

// state.json beside the package manifest.
struct TestStateManifest {
    QMap<QString, QString> settings;
    QList<TestPackageState> packages;
};

// downloadconfig.json beside the package manifest: the startup product and
// the headers of every described unified package.
struct TestDownloadConfig {
    QString productId;
    QString productVersion = "1.0";
    // The ids of the packages listed, in this order; empty: every described
    // package. An id that is not described is listed as a component 1.0.
    QStringList packageIds;
};

struct TestInstaller {
    QString id = "zolva.installer";
    QString version = "1.0.0.1";
    // The program copied into the bundle; empty: a script that exits with 0.
    QString program;
    // An application bundle copied whole in place of the one made from
    // `program` (the build's is InstallerBundleOfBuild()): runs that remove
    // the installer remove this copy, never the build tree.
    QString bundle;
    bool adminRightsRequired = false;
    bool sign = true;
    // false: the manifest lists the installer executable without checksum.
    bool listChecksum = true;
    // When not empty: a script written beside the installer program, which
    // the manifest names as the installer executable in its place (so the
    // display probe starts the script).
    QByteArray listedScript;
};

// A bootstrapper include of the package manifest: a zip archive of `files`
// that a download-only run fetches from `url`, checks against the listed
// size and SHA-256 and unpacks into its result folder. The archive lies at
// TestPackage::BootstrapperArchivePath(), outside the package, for a test
// server to serve.
struct TestBootstrapper {
    QString id = "zolva.bootstrapper";
    QString version = "1.0";
    QString fileName = "bootstrapper.zip";
    QString url;
    QList<TestFile> files;
};

// The installer's bundle in the build tree.
QString InstallerBundleOfBuild();

struct TestPackageDescription {
    QString id = "zolva.test.package";
    QString version = "1.0";
    QString productLineId = "zolva.test";
    QString productLineName = "Zolva Test";
    QString productLineVersion = "2024";
    QString productDisplayVersion = "2024.1";
    QString productRelease = "gold";
    QString buildDate = "2024-01-15T10:00:00";
    bool sign = true; // the package manifest
    // The unified packages: each gets its folder and manifest and is carried
    // inline by the package manifest, in this order.
    QList<TestUnifiedPackage> packages;
    TestStowkeeper stowkeeper;

    // The installer's view; nothing of it is written when left empty.
    // Content manifests the package manifest includes, in order.
    QList<TestContentManifest> contentManifests;
    std::optional<TestStateManifest> state;
    std::optional<TestDownloadConfig> downloadConfig;
    std::optional<TestInstaller> installer;
    // Listed after the content manifests among the package manifest's includes.
    std::optional<TestBootstrapper> bootstrapper;
    // JSON objects listed last among the package manifest's includes (a
    // channel manifest, say: see ReferenceText).
    QList<QByteArray> moreIncludes;
    // When set, every payload of the package and content manifests gets the
    // URL "<downloadUrl>/<its path below the package folder>".
    QString downloadUrl;
    // The same for the payloads of the unified package manifests: each gets
    // the URL "<payloadUrl>/<its path below the package folder>" (see
    // TestPackage::PayloadUrlPath).
    QString payloadUrl;
};

// Small trees of the installer's view of a package: a product with a
// display, components in a content manifest and in a nested one, state and
// download configuration, and the installer. The other variants each spoil
// one thing.
enum class InstallerPackageVariant {
    Valid,
    // A content manifest that includes itself.
    SelfInclude,
    // A content manifest entry whose manifest name climbs out ("../").
    ClimbingName,
    // A component manifest without its signature file.
    UnsignedComponent,
    // A cached payload that is listed but gone.
    MissingCachedPayload,
    // A content manifest entry that lists only the signature file.
    EntryWithoutManifest,
};
TestPackageDescription InstallerPackageDescription(InstallerPackageVariant variant = InstallerPackageVariant::Valid);

// A large installer's view for scaling checks and benchmarks: `products`
// products ("zolva.product.<i>") and `components` components
// ("zolva.component.<k>", component k required by product k % products),
// listed by one content manifest and `nested` content manifests below it,
// each included by the one before in a folder of its own (component k in
// manifest k % (nested + 1), the products in the top one). Unless
// `signAll`, only the package and content manifests are signed: the content
// manifests list the other manifests with their checksums.
TestPackageDescription LargeInstallerPackageDescription(int products, int components, int nested, bool signAll = false);

// What a back-end run left.
struct TestRunResult {
    int exitCode = -1;
    bool crashed = false; // did not start, did not end in time, or ended by a signal
    QString standardOutput;
    QString standardError;
};

// Waits at most `timeoutMs` for a started back-end run to end (killing it
// when it does not) and collects what it left.
TestRunResult FinishRun(QProcess& process, int timeoutMs = 60000);

// The written package. Building throws std::runtime_error (with the reason)
// when anything cannot be written; the whole tree goes with the object.
class TestPackage {
public:
    enum class Role { PerMachine, PerUser };

    explicit TestPackage(const TestPackageDescription& description);

    const TestPackageDescription& Description() const { return description; }
    QString Root() const { return tree.Path(); }
    QString Home() const;
    QString RuntimeFolder() const;
    QString LogFolder() const;

    // The offline package; also the download cache a run is given.
    QString PackageFolder() const;
    QString PackageManifestPath() const;
    // The folder, manifest and payload of the first unified package with the
    // id; throws std::out_of_range for an id that is not described.
    QString UnifiedPackageFolder(const QString& id) const;
    QString ManifestPath(const QString& id) const;
    QString PayloadPath(const QString& id, const QString& fileName) const;
    // The path below the package folder that the payload's URL ends with:
    // what a test server serves it at after the description's payloadUrl.
    QString PayloadUrlPath(const QString& id, const QString& fileName) const;
    QString ObjectId(const QString& id) const;

    // The content manifest at `fileName` below the package folder.
    QString ContentManifestPath(const QString& fileName) const;
    QString StateManifestPath() const;
    QString DownloadConfigPath() const;
    QString InstallerFolder() const;
    // "<root>/bootstrapper/<file name>" of the description's bootstrapper.
    QString BootstrapperArchivePath() const;
    QString InstallerManifestPath() const;
    QString InstallerProgram() const;
    // The environment of an installer run: Environment() with TMPDIR below
    // the root and usage statistics switched off.
    QProcessEnvironment InstallerEnvironment() const;
    // Runs the installer of the layout with the arguments and
    // InstallerEnvironment(), waiting at most `timeoutMs`.
    TestRunResult RunInstaller(const QStringList& arguments, int timeoutMs = 60000) const;
    TestRunResult RunInstaller(const QStringList& arguments, const QProcessEnvironment& environment,
                               int timeoutMs = 60000) const;
    // Every file that was signed, in the order of signing.
    const QStringList& SignedFiles() const { return signedFiles; }

    QString StowkeeperFolder() const;
    QString StowkeeperManifestPath() const;
    QString StowkeeperProgram() const;
    // As the back-end manifest names them, and resolved for this HOME.
    static QString DatabaseLocation(Role role);
    static QString UnifiedPackagesCacheLocation(Role role);
    QString DatabaseFile(Role role) const;
    QString UnifiedPackagesCacheFolder(Role role) const;

    // The environment of a back-end run: this HOME and runtime folder, no
    // XDG folders of the caller, and the test root trusted.
    QProcessEnvironment Environment() const;

    // The back end's command line for a unified package as the installer
    // writes it: the action, component-manifest, log-dir, the owning product
    // (the first package of type product, else the package itself) and, for
    // install, package-id and package-ver (the package manifest's),
    // download-cache and install-dir.
    Core::CommandLine::StowkeeperCommandLineBuilder CommandLine(const QString& action, const QString& id,
                                                                const QString& installDir = QString()) const;

    // Runs the copied back end with the arguments (the program is put in
    // front) and this package's environment, waiting at most `timeoutMs`.
    TestRunResult Run(const QStringList& arguments, int timeoutMs = 60000) const;

private:
    const TestUnifiedPackage& Find(const QString& id) const;
    void WriteUnifiedPackage(const TestUnifiedPackage& package);
    void WritePackageManifest();
    void WriteStowkeeper();
    // Writes the archive; returns the package manifest's include entry.
    Core::Json::JsonObject WriteBootstrapper(const TestBootstrapper& bootstrapper);
    void Sign(bool sign, const QString& path);

    // The installer's view (test_package_layout.cpp).
    void PlaceUnifiedPackages(const TestContentManifest& manifest, const QString& folder);
    // Writes the manifest (its includes first) in the folder of the manifest
    // that includes it, `folder`; returns its include entry there.
    Core::Json::JsonObject WriteContentManifest(const TestContentManifest& manifest, const QString& folder);
    // The include entry of the content manifest at `path`, named `fileName`
    // from the including manifest's folder.
    Core::Json::JsonObject IncludeEntry(const TestContentManifest& manifest, const QString& fileName,
                                        const QString& path, bool withChecksum) const;
    // A payload entry of a package or content manifest for the file at
    // `path` (sizes and SHA-256 only when it exists).
    Core::Json::JsonObject ListedFile(const QString& fileName, const QString& path, bool withChecksum) const;
    Core::Json::JsonObject ContentEntry(const TestContentEntry& entry, const QString& folder) const;
    void WriteStateManifest();
    void WriteDownloadConfig();
    void WriteInstaller();
    QString PayloadUrl(const QString& path) const;

    TestPackageDescription description;
    TempTree tree;
    // The manifest text of each unified package, in description order.
    QList<QString> manifestTexts;
    // Unified package id -> folder, for those a content manifest lists.
    QMap<QString, QString> packageFolders;
    QString stowkeeperManifestText;
    QStringList signedFiles;
};

} // namespace ZolvaInstaller::Testing
