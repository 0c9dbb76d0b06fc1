#pragma once

#include "tests/support/test_package.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ZolvaInstaller::Testing {

class HttpTestServer;

// A signed offline package of one product as a user gets it, laid out with
// the installer's view (content manifest, state and a copy of the built
// installer bundle):
//
//   zolva.studio           the product, with a licence text, version 2024.1
//   zolva.studio.core      zip, required
//   zolva.studio.docs      tgz, recommended
//   zolva.studio.plugins   cup with its signed file list, recommended; it needs
//                          the core itself (a dependency between components)
//   zolva.studio.samples   zip, optional
//
// All of them share one installation folder. Every address in the manifests
// points below `serverUrl` (PackageUrl; ServePackageFolder serves them).
namespace OfflineProduct {

inline const QString productId = QStringLiteral("zolva.studio");
inline const QString productVersion = QStringLiteral("2024.1");
inline const QString coreId = QStringLiteral("zolva.studio.core");
inline const QString docsId = QStringLiteral("zolva.studio.docs");
inline const QString pluginsId = QStringLiteral("zolva.studio.plugins");
inline const QString samplesId = QStringLiteral("zolva.studio.samples");
inline const QStringList componentIds = {coreId, docsId, pluginsId, samplesId};
inline const QString licenceText = QStringLiteral("Zolva Studio licence: use it as you like.\n");

TestPackageDescription Description(const QString& serverUrl);
// The same product with more files in its components: each component id of
// `extraFiles` gets those files besides its own (for benchmarks at scale).
TestPackageDescription Description(const QString& serverUrl, const QMap<QString, QList<TestFile>>& extraFiles);

// The product of Description whose component `componentId` runs `body` (a
// shell script, the payload `fileName`) after it is installed, and again at
// each repair.
TestPackageDescription WithPostInstallProgram(const QString& serverUrl, const QString& componentId,
                                              const QString& fileName, const QByteArray& body);
// The same for the core.
TestPackageDescription WithCorePostInstallProgram(const QString& serverUrl, const QString& fileName,
                                                  const QByteArray& body);

// The product of Description whose core checks itself before the install
// with `body` (a shell script, the payload "check.sh"), a critical check.
TestPackageDescription WithCoreChecker(const QString& serverUrl, const QByteArray& body);

// What the component puts into the installation folder: relative path ->
// content (its archive's members, the cup's below its mapped folder).
QMap<QString, QByteArray> InstalledFiles(const QString& componentId);
// Relative paths of the components' files, sorted.
QStringList InstalledNames(const QStringList& componentIds);

} // namespace OfflineProduct

// The base of every address in the package's manifests: "<serverUrl>/package".
QString PackageUrl(const QString& serverUrl);
// Serves every file below the package folder at the address the manifests
// give it: "/package/<its path below the package folder>".
void ServePackageFolder(HttpTestServer& server, const TestPackage& package);

// Takes the payloads out of the package folder, so that only the server has
// them: an installation has to download each one.
void RemovePayloadsFromPackage(const TestPackage& package);

} // namespace ZolvaInstaller::Testing
