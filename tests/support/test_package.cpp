/*
 * Builds a complete package on disk from a description, together with a copy of the back end
 * program that works on it. The TestPackage constructor runs the steps in a fixed order: unified
 * packages are written first and leave their JSON text in manifestTexts, which the package
 * manifest then embeds. Payload entries are computed from the files as written, so their sizes and
 * checksums come from the disk and not from the description. Run starts the copied program with
 * home, runtime and log folders below the package's root, and FinishRun turns the ended process
 * into a result.
 */
#include "tests/support/test_package.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/crypto/file_hash.h"
#include "core/json/json.h"
#include "core/utils/checksum_verification.h"
#include "core/version.h"
#include "datamodel/manifest.h"
#include "tests/support/archive_builder.h"
#include "tests/support/file_list_writer.h"
#include "tests/support/test_package_p.h"
#include "tests/support/test_pki.h"
#include "tests/support/test_signer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <stdexcept>

namespace ZolvaInstaller::Testing {

using Core::ChecksumAlgorithm;
using Core::Json::JsonArray;
using Core::Json::JsonDocument;
using Core::Json::JsonObject;
using Core::Json::JsonValueBase;

namespace TestPackageDetail {

// Being noreturn, it can end a function that owes a value, as in ChecksumKey, without a return
// statement after it.
[[noreturn]] void Fail(const QString& reason)
{
    throw std::runtime_error(("TestPackage: " + reason).toStdString());
}

// Makes the missing folders of the path and replaces what the file held. A short write counts as a
// failure, like a failed open.
void WriteBytes(const QString& path, const QByteArray& bytes, bool executable)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        Fail("cannot create the folder of " + path);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        Fail("cannot write " + path);
    }
    // Closing flushes Qt's buffer, so the size and checksum that PayloadEntry reads later cover
    // the whole content.
    file.close();
    if (executable) {
        // The execute bits are added to those the file got at creation: 0644 becomes 0755.
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    }
}

void WriteJson(const QString& path, const JsonObject& object)
{
    WriteBytes(path, object.Stringify(true).toUtf8());
}

QString ChecksumKey(ChecksumAlgorithm algorithm)
{
    // The results are member names of a payload entry. The switch has no default, so a compiler
    // can warn when an algorithm is added without a name; a value outside the enumeration ends in
    // Fail.
    switch (algorithm) {
    case ChecksumAlgorithm::Sha256:
        return QStringLiteral("sha256");
    case ChecksumAlgorithm::Sha384:
        return QStringLiteral("sha384");
    case ChecksumAlgorithm::Sha512:
        return QStringLiteral("sha512");
    }
    Fail("unknown checksum algorithm");
}

} // namespace TestPackageDetail

namespace {

using namespace TestPackageDetail;

// Relative to StowkeeperFolder(). The copy of the program, its payload entry and the signed file
// list all use this one path, so they must change together.
const QString stowkeeperBundleProgram = QStringLiteral("Stowkeeper.app/Contents/MacOS/stowkeeper");
QString UserHomeVariable()
{
    // The placeholder form of the home folder as it stands in manifests: the variable's name in
    // square brackets. DatabaseFile and UnifiedPackagesCacheFolder replace exactly this text.
    return QStringLiteral("[%1]").arg(Core::userHomeVariableName);
}

JsonArray Strings(const QStringList& texts)
{
    JsonArray array;
    for (const QString& text : texts) {
        array.PushBack(text);
    }
    return array;
}

JsonArray Integers(const QList<int>& numbers)
{
    JsonArray array;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        // An empty string is appended as a placeholder and then turned into a number through the
        // element that At hands out. This needs At to refer to the array's own value; on a copy,
        // SetInt64 would leave the empty string in place.
        array.PushBack(QString());
        JsonValueBase element = array.At(static_cast<unsigned long>(i));
        element.SetInt64(numbers.at(i));
    }
    return array;
}

// Conditions stand in a manifest as an object with one "expression" member; detection, custom
// actions and shortcuts share this form.
JsonObject Expression(const QString& expression)
{
    JsonObject condition;
    condition.InsertMember("expression", expression);
    return condition;
}

} // namespace

namespace TestPackageDetail {

JsonObject RolePair(const QString& perMachine, const QString& perUser)
{
    JsonObject pair;
    pair.InsertMember("perMachine", perMachine);
    pair.InsertMember("perUser", perUser);
    return pair;
}

// The header every manifest starts with.
JsonObject Header(const QString& id, const QString& version, const QString& type, const QString& language)
{
    JsonObject object;
    object.InsertMember("id", id);
    object.InsertMember("version", version);
    object.InsertMember("type", type);
    // An empty language leaves the member out, which a reader can tell from a language given as an
    // empty text. ObjectId makes the same distinction.
    if (!language.isEmpty()) {
        object.InsertMember("language", language);
    }
    return object;
}

// A member given as JSON text.
void InsertRaw(JsonObject& object, const QString& key, const QString& text)
{
    JsonDocument document;
    // A nonzero result means the text did not parse; the message then names the member, so a
    // mistyped value in a test is quick to find.
    if (document.ParseJsonString(text) != 0) {
        Fail(QString("the value of '%1' is not JSON: %2").arg(key, document.GetErrorMessage()));
    }
    const JsonValueBase& value = document.root;
    // InsertMember is chosen by the C++ type, so the parsed value is unpacked by its kind first. A
    // kind without a branch here, such as null, ends in Fail.
    if (value.IsObject()) {
        object.InsertMember(key, JsonObject(value));
    } else if (value.IsArray()) {
        object.InsertMember(key, JsonArray(value));
    } else if (value.IsString()) {
        object.InsertMember(key, value.GetString());
    } else if (value.IsBool()) {
        object.InsertMember(key, value.GetBool());
    } else if (value.IsInt64()) {
        object.InsertMember(key, value.GetInt64());
    } else {
        Fail(QString("the value of '%1' is of a kind that cannot be inserted").arg(key));
    }
}

// One payload entry of a manifest, for the file as it was written.
JsonObject PayloadEntry(const QString& path, const QString& fileName, bool cache,
                        const QList<ChecksumAlgorithm>& algorithms, bool preDownload)
{
    JsonObject entry;
    entry.InsertMember("fileName", fileName);
    // Size and checksums are read from the file at `path`, so it must be complete by now and still
    // be there. WriteUnifiedPackage therefore makes the entry before it removes a payload that is
    // not to be left on disk.
    entry.InsertMember("size", static_cast<long long>(QFileInfo(path).size()));
    entry.InsertMember("cache", cache);
    // Written when true and otherwise left out, unlike "cache", which is written with either
    // value.
    if (preDownload) {
        entry.InsertMember("preDownload", true);
    }
    // One member is added per algorithm, so an empty list gives an entry without a checksum, and
    // two algorithms give two members for the same file.
    for (ChecksumAlgorithm algorithm : algorithms) {
        entry.InsertMember(ChecksumKey(algorithm),
                           Core::Crypto::FileHashAsString(path, Core::Utils::AsQtHashAlgorithm(algorithm)));
    }
    return entry;
}

} // namespace TestPackageDetail

namespace {

ArchiveMember FileMember(const QString& name, const QByteArray& content, int permissions = 0644)
{
    ArchiveMember member;
    member.name = name;
    member.content = content;
    member.permissions = permissions;
    return member;
}

// A member's name in a cup archive and its file list: a "/"-separated URL path.
QString EncodedName(const QString& name)
{
    // The slash is exempt from encoding, so the folder structure survives: "a b/c#.txt" becomes
    // "a%20b/c%23.txt".
    return QString::fromUtf8(QUrl::toPercentEncoding(name, "/"));
}

// Turns the described files into members for the zip and tgz archives; cup archives build theirs
// in WriteCupArchive, with encoded names and a file list.
QList<ArchiveMember> Members(const QList<TestFile>& files)
{
    QList<ArchiveMember> members;
    for (const TestFile& file : files) {
        members.append(FileMember(file.name, file.content, file.executable ? 0755 : 0644));
        members.last().rawName = file.rawName;
        // A name that ends in a slash, such as "data/", stands for a folder, so the member just
        // appended changes its kind.
        if (file.name.endsWith('/')) {
            members.last().kind = ArchiveMember::Kind::Directory;
        }
    }
    return members;
}

// A member of a cup archive under the name its file list gives it.
QString CupName(const TestFile& file)
{
    // WriteCupArchive takes the name from here for both the file list and the archive, so the two
    // agree with encoding on or off.
    return file.encodeName ? EncodedName(file.name) : file.name;
}

JsonObject ExecuteParameters(const TestCommand& command)
{
    JsonObject parameters;
    parameters.InsertMember("fileName", command.fileName);
    parameters.InsertMember("parameters", Strings(command.parameters));
    return parameters;
}

JsonObject DependencyEntry(const TestDependency& dependency)
{
    JsonObject entry;
    entry.InsertMember("id", dependency.id);
    entry.InsertMember("version", dependency.version);
    entry.InsertMember("type", dependency.type);
    // An optional value keeps three cases apart: true, false and not stated. When it is unset the
    // entry has no "visible" member.
    if (dependency.visible) {
        entry.InsertMember("visible", *dependency.visible);
    }
    // Without tags there is no "when" object at all, rather than one with an empty list.
    if (!dependency.productTags.isEmpty()) {
        JsonObject when;
        when.InsertMember("productTags", Strings(dependency.productTags));
        entry.InsertMember("when", when);
    }
    return entry;
}

JsonObject CustomActionEntry(const TestCustomAction& action)
{
    JsonObject entry;
    entry.InsertMember("id", action.id);
    entry.InsertMember("fileName", action.fileName);
    entry.InsertMember("executionType", action.executionType);
    entry.InsertMember("parameters", Strings(action.parameters));
    // Empty texts are left out of the entry, while ignoreFailure and deferred are written even
    // when false.
    if (!action.function.isEmpty()) {
        entry.InsertMember("function", action.function);
    }
    if (!action.workingDirectory.isEmpty()) {
        entry.InsertMember("workingDirectory", action.workingDirectory);
    }
    if (!action.condition.isEmpty()) {
        entry.InsertMember("executionCondition", Expression(action.condition));
    }
    entry.InsertMember("ignoreFailure", action.ignoreFailure);
    entry.InsertMember("deferred", action.deferred);
    return entry;
}

JsonObject ShortcutEntry(const TestShortcut& shortcut)
{
    JsonObject entry;
    entry.InsertMember("id", shortcut.id);
    entry.InsertMember("fileName", shortcut.fileName);
    JsonObject localized;
    localized.InsertMember("language", shortcut.language);
    localized.InsertMember("directory", shortcut.directory);
    localized.InsertMember("title", shortcut.title);
    // "localized" is a list of languages; a test shortcut has one, so the list holds a single
    // element.
    JsonArray languages;
    languages.PushBack(localized);
    entry.InsertMember("localized", languages);
    if (!shortcut.condition.isEmpty()) {
        entry.InsertMember("installCondition", Expression(shortcut.condition));
    }
    return entry;
}

// Converts items in their given order. An empty list gives an empty array, so "dependencies",
// "customActions" and "shortcuts" appear in a manifest even when the description has none.
template <class Item, class Convert> JsonArray ListOf(const QList<Item>& items, Convert convert)
{
    JsonArray array;
    for (const Item& item : items) {
        array.PushBack(convert(item));
    }
    return array;
}

} // namespace

// Writes the file list first, then an archive that starts with it, followed by its signature if
// wanted and the files. The options of a TestFile can make list and archive disagree, which gives
// tests their damaged packages.
void WriteCupArchive(const QString& path, const TestPayload& payload, const QString& id, const QString& version)
{
    JsonObject list = Header(id + ".filelist", version, "filelistmanifest");
    JsonArray files;
    for (const TestFile& file : payload.files) {
        JsonObject entry;
        entry.InsertMember("fileName", CupName(file));
        // listedContent replaces the real content for the checksum alone. With content "new" and
        // listedContent "old", the list carries the hash of "old" while the archive holds "new".
        const QByteArray& listed = file.listedContent ? *file.listedContent : file.content;
        entry.InsertMember("sha256",
                           QString::fromLatin1(QCryptographicHash::hash(listed, QCryptographicHash::Sha256).toHex()));
        files.PushBack(entry);
    }
    list.InsertMember("files", files);
    JsonObject mapping;
    for (auto folder = payload.folderMapping.cbegin(); folder != payload.folderMapping.cend(); ++folder) {
        mapping.InsertMember(folder.key(), folder.value());
    }
    list.InsertMember("folderMapping", mapping);

    // The list and its signature pass through files because SignFile works on a path. Their bytes
    // are read into the members before this folder goes away at the end of the function.
    const TempTree scratch;
    const QString listPath = scratch.Join(Core::fileListManifestFileName);
    WriteJson(listPath, list);
    QList<ArchiveMember> members{FileMember(Core::fileListManifestFileName, ReadFile(listPath))};
    if (payload.signFileList) {
        // The signature is made from the same file whose bytes went into the archive just before;
        // writing the list again in between could make the two differ.
        SignFile(listPath, payload.fileListSigner);
        members.append(FileMember(Core::fileListManifestFileName + ".sig", ReadFile(listPath + ".sig")));
    }
    for (const TestFile& file : payload.files) {
        // A file with inArchive off has been listed above but is left out here, so the list
        // promises a member the archive does not hold.
        if (file.inArchive) {
            members.append(FileMember(CupName(file), file.content, file.executable ? 0755 : 0644));
        }
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteArchive(path, payload.cupFormat.toLatin1().constData(), "", members);
}

TestPayload TestPayload::Plain(const QString& fileName, const QByteArray& content)
{
    TestPayload payload;
    payload.kind = PayloadKind::File;
    payload.fileName = fileName;
    payload.content = content;
    return payload;
}

// Puts the shell line in front of the body, so callers pass the commands alone: "exit 3" becomes a
// two-line script. Whether the file gets its execute bits depends on the payload's `executable`
// member.
TestPayload TestPayload::Script(const QString& fileName, const QByteArray& body)
{
    TestPayload payload = Plain(fileName, "#!/bin/sh\n" + body);
    payload.kind = PayloadKind::Script;
    return payload;
}

TestPayload TestPayload::Zip(const QString& fileName, const QList<TestFile>& files)
{
    TestPayload payload;
    payload.kind = PayloadKind::Zip;
    payload.fileName = fileName;
    payload.files = files;
    return payload;
}

// Shares the setup of Zip and then changes the kind. The kind, not the file name's ending, decides
// in WriteUnifiedPackage which archive is written.
TestPayload TestPayload::Tgz(const QString& fileName, const QList<TestFile>& files)
{
    TestPayload payload = Zip(fileName, files);
    payload.kind = PayloadKind::Tgz;
    return payload;
}

TestPayload TestPayload::Cup(const QString& fileName, const QList<TestFile>& files,
                             const QMap<QString, QString>& folderMapping)
{
    TestPayload payload = Zip(fileName, files);
    payload.kind = PayloadKind::Cup;
    payload.folderMapping = folderMapping;
    return payload;
}

// The order matters: the content manifests' packages are placed before any unified package is
// written, and the package manifest comes after them because it embeds their texts. The back end
// and its manifests follow, and the installer is last because it is laid out beside them.
TestPackage::TestPackage(const TestPackageDescription& description) : description(description)
{
    if (Root().isEmpty()) {
        Fail("no temporary folder");
    }
    for (const QString& folder : {Home(), RuntimeFolder(), LogFolder()}) {
        if (!QDir().mkpath(folder)) {
            Fail("cannot create " + folder);
        }
    }
    // Leaves access to the owner alone (0700), as the XDG base directory specification demands of
    // a runtime folder.
    QFile::setPermissions(RuntimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const TestContentManifest& manifest : description.contentManifests) {
        PlaceUnifiedPackages(manifest, PackageFolder());
    }
    for (const TestUnifiedPackage& package : description.packages) {
        WriteUnifiedPackage(package);
    }
    WritePackageManifest();
    WriteStowkeeper();
    WriteStateManifest();
    WriteDownloadConfig();
    WriteInstaller();
}

// Call this after the file has its final content, since a later change would no longer match the
// signature. Signed paths are collected in signedFiles; with `sign` false the file is neither
// signed nor recorded.
void TestPackage::Sign(bool sign, const QString& path)
{
    if (sign) {
        SignFile(path);
        signedFiles.append(path);
    }
}

QString TestPackage::Home() const
{
    return tree.Join("home");
}

QString TestPackage::RuntimeFolder() const
{
    return tree.Join("runtime");
}

QString TestPackage::LogFolder() const
{
    return tree.Join("logs");
}

QString TestPackage::PackageFolder() const
{
    return tree.Join("package");
}

QString TestPackage::PackageManifestPath() const
{
    return QDir(PackageFolder()).filePath(Core::packageManifestFileName);
}

// Returns the first package with the id, as a reference into the description that lives as long as
// this object. An unknown id throws std::out_of_range, so a misspelt id in a test does not pass as
// an empty package.
const TestUnifiedPackage& TestPackage::Find(const QString& id) const
{
    for (const TestUnifiedPackage& package : description.packages) {
        if (package.id == id) {
            return package;
        }
    }
    throw std::out_of_range(("TestPackage: no unified package '" + id + "'").toStdString());
}

// Gives the name of the package's folder. The id is computed by the manifest class itself, so
// folder names follow the program's own rule. If a setter rejects a value, the static
// GenerateObjectId builds the name from the raw texts.
QString TestPackage::ObjectId(const QString& id) const
{
    const TestUnifiedPackage& package = Find(id);
    try {
        DataModel::Manifest header;
        header.SetId(package.id);
        header.SetVersion(package.version);
        if (!package.language.isEmpty()) {
            // As the loader reads a header: an absent language stays empty.
            header.SetLanguage(package.language);
        }
        return header.GetObjectId();
    } catch (const Core::CoreException&) {
        // A header that is broken on purpose still gets a folder.
        return DataModel::Manifest::GenerateObjectId(package.id, package.version, package.language);
    }
}

QString TestPackage::UnifiedPackageFolder(const QString& id) const
{
    // Ids without an entry in packageFolders lie directly in PackageFolder(). ManifestPath and
    // PayloadPath build on this method, so a package placed elsewhere moves with all its files.
    return QDir(packageFolders.value(id, PackageFolder())).filePath(ObjectId(id));
}

QString TestPackage::ManifestPath(const QString& id) const
{
    return QDir(UnifiedPackageFolder(id)).filePath(Core::manifestFileName);
}

QString TestPackage::PayloadPath(const QString& id, const QString& fileName) const
{
    return QDir(UnifiedPackageFolder(id)).filePath(fileName);
}

QString TestPackage::PayloadUrlPath(const QString& id, const QString& fileName) const
{
    // The part after the payloadUrl of the description: the package's folder name, a slash and the
    // file name, for a package directly in PackageFolder(). Serving PackageFolder() under that
    // address makes the URLs match.
    return QDir(PackageFolder()).relativeFilePath(PayloadPath(id, fileName));
}

QString TestPackage::StowkeeperFolder() const
{
    return tree.Join("stowkeeper");
}

QString TestPackage::StowkeeperManifestPath() const
{
    return QDir(StowkeeperFolder()).filePath(Core::stowkeeperManifestFileName);
}

QString TestPackage::StowkeeperProgram() const
{
    return QDir(StowkeeperFolder()).filePath(stowkeeperBundleProgram);
}

// Both roles lie below the home folder, kept apart by "machine" and "user", so a per-machine run
// in a test does not need the system's folders. The text keeps the placeholder, as it goes into
// the back end's manifest.
QString TestPackage::DatabaseLocation(Role role)
{
    const char* owner = role == Role::PerMachine ? "machine" : "user";
    return QString("%1/%2/stowkeeper/stowkeeper.db").arg(UserHomeVariable(), owner);
}

QString TestPackage::UnifiedPackagesCacheLocation(Role role)
{
    const char* owner = role == Role::PerMachine ? "machine" : "user";
    return QString("%1/%2/stowkeeper/packages").arg(UserHomeVariable(), owner);
}

// Puts Home() in the placeholder's place, the same folder that Environment() passes as HOME. For
// the per-user role the path ends in "home/user/stowkeeper/stowkeeper.db".
QString TestPackage::DatabaseFile(Role role) const
{
    return QString(DatabaseLocation(role)).replace(UserHomeVariable(), Home());
}

QString TestPackage::UnifiedPackagesCacheFolder(Role role) const
{
    return QString(UnifiedPackagesCacheLocation(role)).replace(UserHomeVariable(), Home());
}

QProcessEnvironment TestPackage::Environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Left in place, these variables could lead a run to folders of the person running the tests
    // instead of those below Home(). Once they are removed, the defaults of the user variables
    // apply, which derive from HOME.
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
        environment.remove(name);
    }
    environment.insert("HOME", Home());
    environment.insert("XDG_RUNTIME_DIR", RuntimeFolder());
    // The signature library of the run trusts the test root through the
    // signature tests' preload library; the program itself has no such hook.
    environment.insert("LD_PRELOAD", QStringLiteral(ZOLVA_TRUST_PRELOAD_LIBRARY));
    environment.insert("ZOLVA_TEST_TRUSTED_ROOT_PEM", QString::fromStdString(TestPki::Get().Path("root.pem")));
    // In a sanitizer build the preload comes before the sanitizer's runtime, which it would refuse.
    environment.insert("ASAN_OPTIONS", "verify_asan_link_order=0");
    return environment;
}

Core::CommandLine::StowkeeperCommandLineBuilder TestPackage::CommandLine(const QString& action, const QString& id,
                                                                         const QString& installDir) const
{
    const TestUnifiedPackage& package = Find(id);
    // The command line names a product besides the package. The first package of type "product" is
    // taken; if the description has none, the package stands in as its own product.
    const TestUnifiedPackage* product = &package;
    for (const TestUnifiedPackage& candidate : description.packages) {
        if (candidate.type == "product") {
            product = &candidate;
            break;
        }
    }
    Core::CommandLine::StowkeeperCommandLineBuilder builder;
    builder.SetAction(action);
    builder.SetComponentManifest(ManifestPath(id));
    builder.SetLogDir(LogFolder());
    builder.SetProduct(product->id, Core::Version(product->version), product->language);
    // These options are set for an install alone, so `installDir` has no effect with another
    // action. The download cache is the package folder, where the payloads were written.
    if (action == "install") {
        builder.SetPackage(description.id, Core::Version(description.version));
        builder.SetDownloadCache(PackageFolder());
        builder.SetInstallDir(installDir, QString());
    }
    return builder;
}

// The program is the copy in StowkeeperFolder(), so WriteStowkeeper must have run, which the
// constructor sees to.
TestRunResult TestPackage::Run(const QStringList& arguments, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(Environment());
    process.setWorkingDirectory(Root());
    process.start(StowkeeperProgram(), arguments);
    return FinishRun(process, timeoutMs);
}

// Works on a process its caller has already started, and returns once it has ended or been killed.
// Output is read after that, so it holds everything the process wrote to its channels.
TestRunResult FinishRun(QProcess& process, int timeoutMs)
{
    TestRunResult result;
    // The timeout applies to the start and to the finish separately: with 1000 ms the two waits
    // can take up to 2000 ms together.
    const bool finished = process.waitForStarted(timeoutMs) && process.waitForFinished(timeoutMs);
    if (!finished) {
        // Covers a timeout as well as a failed start. The second wait lets a killed process end,
        // so the QProcess is not destroyed while it still runs.
        process.kill();
        process.waitForFinished();
    }
    // A run that did not finish in time counts as crashed too. Check this before exitCode, which
    // has a meaning for a normal exit alone.
    result.crashed = !finished || process.exitStatus() != QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    result.standardError = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Writes the payload files, then the manifest that describes them, and signs it last. Optional
// parts are left out when the description has nothing for them, so tests can see how a reader
// treats absent members.
void TestPackage::WriteUnifiedPackage(const TestUnifiedPackage& package)
{
    const QString folder = UnifiedPackageFolder(package.id);
    JsonObject manifest = Header(package.id, package.version, package.type, package.language);
    manifest.InsertMember("visible", package.visible);
    // Any one of the three values is enough for the object to appear, so a test can give folders
    // without an id, or an id with empty folders.
    if (!package.installDirId.isEmpty() || !package.installDirPerMachine.isEmpty() ||
        !package.installDirPerUser.isEmpty()) {
        JsonObject installDir;
        if (!package.installDirId.isEmpty()) {
            installDir.InsertMember("id", package.installDirId);
        }
        // The same pair is written for both platforms, so a description works wherever the tests
        // run.
        installDir.InsertMember("mac", RolePair(package.installDirPerMachine, package.installDirPerUser));
        installDir.InsertMember("linux", RolePair(package.installDirPerMachine, package.installDirPerUser));
        manifest.InsertMember("installDir", installDir);
    }

    JsonArray payloads;
    for (const TestPayload& payload : package.payloads) {
        const QString path = QDir(folder).filePath(payload.fileName);
        // Each case must leave a complete file at `path`, because PayloadEntry below measures it.
        // WriteBytes makes the folder itself; the zip and tgz cases do that here and cup archives
        // in WriteCupArchive.
        switch (payload.kind) {
        case PayloadKind::File:
            WriteBytes(path, payload.content);
            break;
        case PayloadKind::Script:
            WriteBytes(path, payload.content, payload.executable);
            break;
        case PayloadKind::Zip:
            QDir().mkpath(QFileInfo(path).absolutePath());
            WriteArchive(path, "zip", "", Members(payload.files));
            break;
        case PayloadKind::Tgz:
            QDir().mkpath(QFileInfo(path).absolutePath());
            // A tar archive in pax format, compressed with gzip, in contrast to the zip case,
            // which names no extra compression.
            WriteArchive(path, "pax", "gzip", Members(payload.files));
            break;
        case PayloadKind::Cup:
            WriteCupArchive(path, payload, package.id, package.version);
            break;
        }
        JsonObject entry = PayloadEntry(path, payload.fileName, payload.cache, payload.checksums, payload.preDownload);
        if (!description.payloadUrl.isEmpty()) {
            entry.InsertMember("url", description.payloadUrl + "/" + PayloadUrlPath(package.id, payload.fileName));
        }
        payloads.PushBack(entry);
        // A payload that is not to be written was made just to be measured. Its entry keeps the
        // right size and checksums while the file is gone, as with a package whose payload still
        // has to be downloaded.
        if (!payload.written && !QFile::remove(path)) {
            Fail("cannot remove " + path);
        }
    }
    manifest.InsertMember("payloads", payloads);

    if (package.installParameters) {
        manifest.InsertMember("installParameters", ExecuteParameters(*package.installParameters));
    }
    if (package.repairParameters) {
        manifest.InsertMember("repairParameters", ExecuteParameters(*package.repairParameters));
    }
    if (package.removeParameters) {
        manifest.InsertMember("removeParameters", ExecuteParameters(*package.removeParameters));
    }
    // The object appears when either list has a code, and holds just the lists that do. Success
    // codes {0, 3} alone give "success": [0, 3] and no "rebootRequired".
    if (!package.successExitCodes.isEmpty() || !package.rebootRequiredExitCodes.isEmpty()) {
        JsonObject exitCodes;
        if (!package.successExitCodes.isEmpty()) {
            exitCodes.InsertMember("success", Integers(package.successExitCodes));
        }
        if (!package.rebootRequiredExitCodes.isEmpty()) {
            exitCodes.InsertMember("rebootRequired", Integers(package.rebootRequiredExitCodes));
        }
        manifest.InsertMember("exitCodes", exitCodes);
    }
    if (!package.detectCondition.isEmpty()) {
        manifest.InsertMember("detectCondition", Expression(package.detectCondition));
    }
    manifest.InsertMember("dependencies", ListOf(package.dependencies, DependencyEntry));
    manifest.InsertMember("customActions", ListOf(package.customActions, CustomActionEntry));
    manifest.InsertMember("shortcuts", ListOf(package.shortcuts, ShortcutEntry));
    if (!package.productTags.isEmpty()) {
        manifest.InsertMember("PushBackProductTag", Strings(package.productTags));
    }
    // Zero means "not stated" here, so a manifest cannot state a size of 0 through this member;
    // extraMembers can.
    if (package.installSize != 0) {
        JsonObject size;
        size.InsertMember("installDir", static_cast<long long>(package.installSize));
        manifest.InsertMember("installSize", size);
    }
    if (package.display) {
        manifest.InsertMember("display", DisplayObject(*package.display));
    }
    // Extra members are given as JSON text and come after the regular ones, so a test can add what
    // the description has no field for.
    for (auto member = package.extraMembers.cbegin(); member != package.extraMembers.cend(); ++member) {
        InsertRaw(manifest, member.key(), member.value());
    }

    // The text is kept for WritePackageManifest, and the file below is written from the same
    // string, so the embedded copy and the package's own manifest start out equal.
    manifestTexts.append(manifest.Stringify(true));
    const QString path = QDir(folder).filePath(Core::manifestFileName);
    WriteBytes(path, manifestTexts.last().toUtf8());
    Sign(package.sign, path);
}

void TestPackage::WritePackageManifest()
{
    JsonObject manifest = Header(description.id, description.version, "packagemanifest");
    manifest.InsertMember("buildDate", description.buildDate);
    manifest.InsertMember("productDisplayVersion", description.productDisplayVersion);
    manifest.InsertMember("productLineId", description.productLineId);
    manifest.InsertMember("productLineName", description.productLineName);
    manifest.InsertMember("productLineVersion", description.productLineVersion);
    manifest.InsertMember("productRelease", description.productRelease);
    JsonArray packages;
    // as_const keeps the loop from detaching the shared Qt list. The packages appear in the order
    // in which they were written.
    for (const QString& text : std::as_const(manifestTexts)) {
        PushBackParsed(packages, text);
    }
    manifest.InsertMember("packages", packages);
    // The member is left out when there is nothing to include. Otherwise the content manifests
    // come first, then the bootstrapper, then the raw entries of moreIncludes, and a test that
    // looks at a position relies on this order.
    if (!description.contentManifests.isEmpty() || description.bootstrapper || !description.moreIncludes.isEmpty()) {
        JsonArray includes;
        for (const TestContentManifest& content : description.contentManifests) {
            includes.PushBack(WriteContentManifest(content, PackageFolder()));
        }
        if (description.bootstrapper) {
            includes.PushBack(WriteBootstrapper(*description.bootstrapper));
        }
        for (const QByteArray& include : description.moreIncludes) {
            PushBackParsed(includes, QString::fromUtf8(include));
        }
        manifest.InsertMember("includes", includes);
    }
    // Signing comes after the write and covers the embedded package texts and includes as well, so
    // those must be final by now.
    WriteJson(PackageManifestPath(), manifest);
    Sign(description.sign, PackageManifestPath());
}

// Writes the archive and returns the entry for "includes". The archive lies below Root() but
// outside PackageFolder(), so a run finds it through its URL and not beside the manifest.
JsonObject TestPackage::WriteBootstrapper(const TestBootstrapper& bootstrapper)
{
    const QString path = BootstrapperArchivePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteArchive(path, "zip", "", Members(bootstrapper.files));
    JsonObject include = Header(bootstrapper.id, bootstrapper.version, "bootstrapper");
    JsonObject payload = PayloadEntry(path, bootstrapper.fileName, false, {ChecksumAlgorithm::Sha256});
    if (!bootstrapper.url.isEmpty()) {
        payload.InsertMember("url", bootstrapper.url);
    }
    JsonArray payloads;
    payloads.PushBack(payload);
    include.InsertMember("payloads", payloads);
    return include;
}

// Without a bootstrapper in the description the name is empty and the path ends in
// "bootstrapper/".
QString TestPackage::BootstrapperArchivePath() const
{
    const QString fileName = description.bootstrapper ? description.bootstrapper->fileName : QString();
    return QDir(Root()).filePath("bootstrapper/" + fileName);
}

// Lays the back end out as a bundle: the program, its resources, its signed manifest and the list
// of its files. The manifest comes after the copy because its payload entry is measured from the
// copied program.
void TestPackage::WriteStowkeeper()
{
    const TestStowkeeper& stowkeeper = description.stowkeeper;
    // An empty program means the one from this build, whose path is compiled in; a test can name
    // another program to take its place.
    const QString source = stowkeeper.program.isEmpty() ? QStringLiteral(ZOLVA_STOWKEEPER_PROGRAM) : stowkeeper.program;
    const QString program = StowkeeperProgram();
    QDir().mkpath(QFileInfo(program).absolutePath());
    const QDir resources(QDir(StowkeeperFolder()).filePath("Stowkeeper.app/Contents/Resources"));
    QDir().mkpath(resources.path());
    // QFile::copy neither makes folders nor replaces an existing file, so the folders are made
    // first and the program must not be there yet.
    if (!QFile::copy(source, program)) {
        Fail(QString("cannot copy the back end from %1").arg(source));
    }
    // The translations travel with the program, as in an installed bundle.
    const QDir sourceResources(QFileInfo(source).dir().filePath("../Resources"));
    // A source without a Resources folder gives an empty list, and nothing is copied. Subfolders
    // are not taken along, as the filter names files alone.
    for (const QString& name : sourceResources.entryList(QDir::Files)) {
        if (!QFile::copy(sourceResources.filePath(name), resources.filePath(name))) {
            Fail(QString("cannot copy the back end's resource %1").arg(name));
        }
    }

    JsonObject manifest = Header(stowkeeper.id, stowkeeper.version, "stowkeeper");
    manifest.InsertMember("logFolderPrefix", stowkeeper.logFolderPrefix);
    JsonObject installDir;
    // Both roles share one folder, the one the program was copied to, so the manifest points at
    // the copy whatever the role of a run.
    installDir.InsertMember("mac", RolePair(StowkeeperFolder(), StowkeeperFolder()));
    installDir.InsertMember("linux", RolePair(StowkeeperFolder(), StowkeeperFolder()));
    manifest.InsertMember("installDir", installDir);
    // The placeholder texts go in unexpanded; DatabaseFile and UnifiedPackagesCacheFolder give
    // tests the real paths that belong to them.
    manifest.InsertMember("dataBaseLocation",
                          RolePair(DatabaseLocation(Role::PerMachine), DatabaseLocation(Role::PerUser)));
    manifest.InsertMember("unifiedPackagesCacheLocation", RolePair(UnifiedPackagesCacheLocation(Role::PerMachine),
                                                                   UnifiedPackagesCacheLocation(Role::PerUser)));
    JsonArray payloads;
    payloads.PushBack(PayloadEntry(program, stowkeeperBundleProgram, false, {ChecksumAlgorithm::Sha256}));
    manifest.InsertMember("payloads", payloads);
    stowkeeperManifestText = manifest.Stringify(true);
    WriteJson(StowkeeperManifestPath(), manifest);
    // Signed before the file list is written, because that list names the signature file too.
    Sign(stowkeeper.sign, StowkeeperManifestPath());
    // As shipped, the folder carries the signed list of its files (with an
    // installer beside it, the layout writes it again with the installer's).
    WriteFileList(StowkeeperFolder(), {stowkeeperBundleProgram, "Stowkeeper.app/Contents/Resources/stk.en_US.qm",
                                       Core::stowkeeperManifestFileName, Core::stowkeeperManifestFileName + ".sig"},
                  {});
}

} // namespace ZolvaInstaller::Testing
