#pragma once

#include "installclient/facade/installer.h"
#include "installclient/package/product.h"
#include "tests/installclient/facade/installer_fixture.h"
#include "tests/installclient/facade/installer_internals.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {

// Rewrites the "display" of the product "zolva.suite" in the package
// manifest through `edit` and signs the manifest again.
inline void EditProductDisplay(const TestPackage& package, const std::function<void(QJsonObject&)>& edit)
{
    QJsonObject root = QJsonDocument::fromJson(ReadFile(package.PackageManifestPath())).object();
    QJsonArray packages = root.value("packages").toArray();
    for (qsizetype i = 0; i < packages.size(); ++i) {
        QJsonObject entry = packages.at(i).toObject();
        if (entry.value("id").toString() == "zolva.suite") {
            QJsonObject display = entry.value("display").toObject();
            edit(display);
            entry.insert("display", display);
            packages.replace(i, entry);
        }
    }
    root.insert("packages", packages);
    WriteFileAt(package.PackageManifestPath(), QJsonDocument(root).toJson());
    SignFile(package.PackageManifestPath());
}

// The first (en-us) localized entry of a display, changed by `edit`.
inline void EditFirstLocalized(QJsonObject& display, const std::function<void(QJsonObject&)>& edit)
{
    QJsonArray localized = display.value("localized").toArray();
    QJsonObject first = localized.isEmpty() ? QJsonObject{{"language", "en-us"}, {"title", "Zolva Suite"}}
                                            : localized.first().toObject();
    edit(first);
    if (localized.isEmpty()) {
        localized.append(first);
    } else {
        localized.replace(0, first);
    }
    display.insert("localized", localized);
}

inline QByteArray FileSha256(const QString& path)
{
    return QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha256).toHex();
}

// The facade of the test package with its product "zolva.suite" active in
// a chosen install mode. HOME is the package's home and SUDO_USER is unset,
// so the effective home is that folder.
class FacadeWithProductTest : public InstallerTest {
protected:
    std::unique_ptr<InstallClient::Installer> MakeInstallerWithProduct(Core::InstallMode mode)
    {
        return MakeInstallerWithProduct(mode, package);
    }
    // The same over another package of the installer's view (in this HOME).
    std::unique_ptr<InstallClient::Installer> MakeInstallerWithProduct(Core::InstallMode mode, const TestPackage& from)
    {
        auto installer = std::make_unique<InstallClient::Installer>(from.InstallerManifestPath());
        installer->CreateInstanceObject(QString());
        EXPECT_EQ(installer->LoadConfigurationManifests(false), Core::ReturnCode::Success);
        installer->CreatePackage(from.PackageFolder());
        product = InstallClient::InstallerInternals::Products(*installer)
                      .FindObject("zolva.suite", Core::Version("2024.1"), "en-us");
        EXPECT_NE(product, nullptr);
        installer->SetActiveProduct(product);
        InstallClient::InstallerInternals::SetInstallMode(*installer, mode);
        return installer;
    }

    QString ConsentFile() const { return package.Home() + "/zolva/yopa"; }

    InstallClient::Product* product = nullptr;
    EnvironmentOverride noSudoUser{"SUDO_USER", nullptr};
};

} // namespace ZolvaInstaller::Testing
