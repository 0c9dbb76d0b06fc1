/*
 * Builds the description of a small product with four components, and helps tests to serve its
 * package and check what it installs. The file lists at the top feed both the archives made by
 * Description and the expected results from InstalledFiles, so a changed list changes both sides
 * together. The other description builders start from Description and add a script to one
 * component. Once a package has been laid out from a description, ServePackageFolder has to run
 * before RemovePayloadsFromPackage if the server is to offer the payloads.
 */
#include "tests/support/offline_product_package.h"

#include "tests/support/http_test_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <stdexcept>

namespace ZolvaInstaller::Testing {

namespace OfflineProduct {

namespace {

// Shared by the product and its components through InFolder, which is what puts their files into
// one installation folder.
const QString folderId = QStringLiteral("zolva.studio.dir");
// The cup's members lie below this folder, which its mapping puts into the
// installation folder.
const QString cupRoot = QStringLiteral("root");

QList<TestFile> CoreFiles()
{
    // The last value marks the file as executable; of the built-in files only this script has it
    // set.
    return {{"bin/studio", "#!/bin/sh\necho studio\n", true}, {"share/studio/readme.txt", "Zolva Studio\n", false}};
}

QList<TestFile> DocsFiles()
{
    return {{"share/doc/studio/guide.txt", "A guide to the studio.\n", false},
            {"share/doc/studio/index.html", "<html><body>Studio</body></html>\n", false}};
}

QList<TestFile> PluginFiles()
{
    return {{"plugins/format.plugin", "format plug-in\n", false}, {"plugins/lint.plugin", "lint plug-in\n", false}};
}

QList<TestFile> SampleFiles()
{
    return {{"samples/hello.c", "int main(void) { return 0; }\n", false},
            {"samples/README", "Samples of the studio.\n", false}};
}

// Covers the four components only. The product's own id throws as well, since the product carries
// no payload.
QList<TestFile> FilesOf(const QString& componentId)
{
    if (componentId == coreId) {
        return CoreFiles();
    }
    if (componentId == docsId) {
        return DocsFiles();
    }
    if (componentId == pluginsId) {
        return PluginFiles();
    }
    if (componentId == samplesId) {
        return SampleFiles();
    }
    throw std::out_of_range("not a component of the offline product: " + componentId.toStdString());
}

// Takes the package by value, so the caller's copy keeps its old folder settings.
TestUnifiedPackage InFolder(TestUnifiedPackage package)
{
    package.installDirId = folderId;
    package.installDirPerMachine = "/opt/zolva-studio";
    package.installDirPerUser = "[UserHome]/zolva-studio";
    return package;
}

// The archive becomes the first and only payload here; scripts are appended after it later, so it
// stays first.
TestUnifiedPackage Component(const QString& id, const QString& type, const TestPayload& payload)
{
    TestUnifiedPackage component;
    component.id = id;
    component.version = "1.0";
    component.type = type;
    component.payloads = {payload};
    return InFolder(component);
}

TestDependency Needs(const QString& id, const QString& type = "required")
{
    TestDependency dependency;
    dependency.id = id;
    dependency.type = type;
    return dependency;
}

} // namespace

TestPackageDescription Description(const QString& serverUrl)
{
    return Description(serverUrl, {});
}

TestPackageDescription WithCorePostInstallProgram(const QString& serverUrl, const QString& fileName,
                                                  const QByteArray& body)
{
    return WithPostInstallProgram(serverUrl, coreId, fileName, body);
}

TestPackageDescription WithCoreChecker(const QString& serverUrl, const QByteArray& body)
{
    TestPackageDescription description = Description(serverUrl);
    for (TestUnifiedPackage& unit : description.packages) {
        if (unit.id == coreId) {
            unit.payloads.append(TestPayload::Script("check.sh", body));
            // The file name in this JSON has to match the payload appended just above. The check
            // is listed for the install mode only.
            unit.extraMembers["preRequisites"] =
                R"({"custom": [{"fileName": "[Payload]/check.sh", "executeAtMode": ["install"],
                                "executeAtSequence": ["before-install"],
                                "ids": [{"id": "zolva.studio.core.checked", "type": "critical"}]}]})";
        }
    }
    return description;
}

// An id that matches no package leaves the description as it was, without an error. For the docs
// component the action id becomes "zolva.studio.docs.after".
TestPackageDescription WithPostInstallProgram(const QString& serverUrl, const QString& componentId,
                                              const QString& fileName, const QByteArray& body)
{
    TestPackageDescription description = Description(serverUrl);
    for (TestUnifiedPackage& unit : description.packages) {
        if (unit.id == componentId) {
            unit.payloads.append(TestPayload::Script(fileName, body));
            TestCustomAction action;
            action.id = componentId + ".after";
            action.executionType = "post-install";
            action.fileName = "[Payload]/" + fileName;
            // Replaces the whole list of custom actions, so the script is the only one the
            // component has.
            unit.customActions = {action};
        }
    }
    return description;
}

TestPackageDescription Description(const QString& serverUrl, const QMap<QString, QList<TestFile>>& extraFiles)
{
    const auto with = [&extraFiles](const QString& id, QList<TestFile> files) {
        // A component without an entry in the map gets an empty list, which leaves just its own
        // files.
        return files + extraFiles.value(id);
    };
    TestPackageDescription description;
    description.id = "zolva.studio.package";
    description.version = productVersion;
    description.productLineId = productId;
    description.productLineName = "Zolva Studio";

    TestUnifiedPackage product;
    product.id = productId;
    product.version = productVersion;
    product.type = "product";
    // The licence text is wrapped in Base64 so that its line feed needs no escaping inside the
    // JSON string.
    product.display = TestDisplay{
        "Zolva Studio",
        productVersion,
        {},
        {{"licenseText", QString(R"({"mimeType": "text/plain", "base64": "%1"})")
                             .arg(QString::fromLatin1(licenceText.toUtf8().toBase64()))}}};
    product.dependencies = {Needs(coreId), Needs(docsId, "recommended"), Needs(pluginsId, "recommended"),
                            Needs(samplesId, "optional")};

    QList<TestFile> cupMembers;
    for (const TestFile& file : with(pluginsId, PluginFiles())) {
        // The prefix is undone by the mapping below: "plugins/lint.plugin" is stored as
        // "root/plugins/lint.plugin" and installed as "plugins/lint.plugin", the name
        // InstalledFiles gives for it.
        cupMembers.append({cupRoot + "/" + file.name, file.content, file.executable});
    }
    TestUnifiedPackage plugins =
        Component(pluginsId, "cup", TestPayload::Cup("plugins.cup", cupMembers, {{cupRoot, "[InstallDir]"}}));
    // Comes on top of the product's own need for the core, so the graph has an edge between two
    // components.
    plugins.dependencies = {Needs(coreId)};

    description.packages = {InFolder(product),
                            Component(coreId, "zip", TestPayload::Zip("core.zip", with(coreId, CoreFiles()))),
                            Component(docsId, "tgz", TestPayload::Tgz("docs.tgz", with(docsId, DocsFiles()))),
                            plugins,
                            Component(samplesId, "zip", TestPayload::Zip("samples.zip", with(samplesId, SampleFiles())))};
    TestContentManifest top;
    // Has to name the same five ids as the package list above; a package added there belongs here
    // too.
    top.packages = {productId, coreId, docsId, pluginsId, samplesId};
    description.contentManifests = {top};
    description.state = TestStateManifest{};
    // No download configuration: that would select every component it
    // lists, where the graph's own defaults are wanted.
    description.installer = TestInstaller{};
    description.installer->bundle = InstallerBundleOfBuild();
    // Both addresses use the base under which ServePackageFolder publishes the files.
    description.downloadUrl = PackageUrl(serverUrl);
    description.payloadUrl = PackageUrl(serverUrl);
    return description;
}

// Knows the built-in files only: neither extra files given to Description nor added scripts
// appear. An unknown id throws out_of_range from FilesOf.
QMap<QString, QByteArray> InstalledFiles(const QString& componentId)
{
    QMap<QString, QByteArray> files;
    for (const TestFile& file : FilesOf(componentId)) {
        files.insert(file.name, file.content);
    }
    return files;
}

QStringList InstalledNames(const QStringList& componentIds)
{
    QStringList names;
    for (const QString& id : componentIds) {
        names += InstalledFiles(id).keys();
    }
    // The keys are sorted only within one component. For core and docs, "share/studio/readme.txt"
    // would otherwise come before "share/doc/studio/guide.txt".
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace OfflineProduct

QString PackageUrl(const QString& serverUrl)
{
    // Expects an address without a slash at the end, as one is added here.
    return serverUrl + "/package";
}

void ServePackageFolder(HttpTestServer& server, const TestPackage& package)
{
    const QDir folder(package.PackageFolder());
    QDirIterator files(folder.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        // The content is read during this call, so files added to the folder or changed afterwards
        // are not picked up.
        server.Serve(("/package/" + folder.relativeFilePath(file)).toUtf8(), ReadFile(file));
    }
}

void RemovePayloadsFromPackage(const TestPackage& package)
{
    for (const TestUnifiedPackage& unified : package.Description().packages) {
        for (const TestPayload& payload : unified.payloads) {
            const QString path = package.PayloadPath(unified.id, payload.fileName);
            // A payload that is already gone is passed over, so a second call does no harm; one
            // that exists but cannot be deleted throws, because the test would otherwise install
            // from the folder without any download.
            if (QFile::exists(path) && !QFile::remove(path)) {
                throw std::runtime_error("cannot remove " + path.toStdString());
            }
        }
    }
}

} // namespace ZolvaInstaller::Testing
