#pragma once

// The sample product served by a test HTTP server on 127.0.0.1, as a mirror
// serves it, and silent runs of the real installer and back end that
// install it from there. A test changes what the server answers, runs an
// installation and then checks that the next one, once the server serves
// the package as signed, completes.
#include "tests/installer/installer_runs.h"
#include "tests/support/backend_inspection.h"
#include "tests/support/http_test_server.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {

class MirrorPackage : public ::testing::Test {
protected:
    MirrorPackage() { ServeSignedPackage(); }
    // The package served over HTTPS with the test certificate.
    explicit MirrorPackage(const HttpTestServer::Tls& tls) : server(tls) { ServeSignedPackage(); }

    void ServeSignedPackage()
    {
        ServePackageFolder(server, package);
        const QDir folder(package.PackageFolder());
        for (const QString& file : FilesBelow(folder.path())) {
            signedFiles.insert(Route(folder.filePath(file)), ReadFile(folder.filePath(file)));
        }
    }

    QStringList InstallArguments() const
    {
        return runs.ActionArguments("install", OfflineProduct::productId, OfflineProduct::productVersion,
                                    installDir);
    }

    QStringList Installed() const { return FilesBelow(installDir).filter(QRegularExpression("^(?!logs/)")); }

    // The address the server answers for a file below the package folder.
    QByteArray Route(const QString& path) const
    {
        return ("/package/" + QDir(package.PackageFolder()).relativeFilePath(path)).toUtf8();
    }

    // Once the server serves the package as signed, an install completes.
    void ExpectTheNextInstallCompletes()
    {
        server.ClearFaults();
        for (auto file = signedFiles.cbegin(); file != signedFiles.cend(); ++file) {
            server.Serve(file.key(), file.value());
        }
        const SilentRunResult again = runs.Run(InstallArguments());
        EXPECT_EQ(again.exitCode, 0) << Described(again);
        EXPECT_EQ(Installed(), OfflineProduct::InstalledNames(
                                   {OfflineProduct::coreId, OfflineProduct::docsId, OfflineProduct::pluginsId}))
            << Described(again);
        EXPECT_TRUE(AwaitSelfRemovals({again.logFolder}));
    }

    HttpTestServer server;
    TestPackage package{OfflineProduct::Description(server.Url(""))};
    SilentInstallerRuns runs{package};
    // Every file of the package as signed, by its address on the server.
    QMap<QByteArray, QByteArray> signedFiles;
    QString installDir = QDir(package.Root()).filePath("install");
};

} // namespace ZolvaInstaller::Testing
