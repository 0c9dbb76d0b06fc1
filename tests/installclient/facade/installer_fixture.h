#pragma once

#include "core/log/log.h"
#include "installclient/facade/installer.h"
#include "tests/support/environment_override.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace ZolvaInstaller::Testing {

// How many threads this process runs now.
inline int ThreadCount()
{
    return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Rewrites the installer manifest of a test package through `edit` and
// signs it again, so only the edit can make it fail.
inline void EditInstallerManifest(const TestPackage& package, const std::function<void(QJsonObject&)>& edit)
{
    QJsonObject root = QJsonDocument::fromJson(ReadFile(package.InstallerManifestPath())).object();
    edit(root);
    WriteFileAt(package.InstallerManifestPath(), QJsonDocument(root).toJson());
    SignFile(package.InstallerManifestPath());
}

// A test package with the installer's view, its home as HOME, the main and
// user logs open and no user-interface errors left from earlier tests.
class InstallerTest : public LogLinesTest {
protected:
    InstallerTest() = default;
    // The same over a package of another description.
    explicit InstallerTest(const TestPackageDescription& description) : package(description) {}

    void SetUp() override
    {
        MainLogTest::SetUp();
        TrustTestRoot();
        Core::Log::ClearUserInterfaceErrors();
        userLogPath = QDir(logFolder.Path()).canonicalPath() + "/user.log";
        ASSERT_FALSE(Core::Log::OpenUserLogFile(userLogPath, false));
    }
    void TearDown() override
    {
        Core::Log::ClearUserInterfaceErrors();
        MainLogTest::TearDown();
    }

    std::unique_ptr<InstallClient::Installer> MakeInstaller() const
    {
        return std::make_unique<InstallClient::Installer>(package.InstallerManifestPath());
    }
    // Constructed, with the default instance and the configuration loaded.
    std::unique_ptr<InstallClient::Installer> MakeConfiguredInstaller() const
    {
        auto installer = MakeInstaller();
        installer->CreateInstanceObject(QString());
        EXPECT_EQ(installer->LoadConfigurationManifests(false), Core::ReturnCode::Success);
        return installer;
    }

    QStringList UserLogged() const { return LogTexts(userLogPath); }

    TestPackage package{InstallerPackageDescription()};
    QByteArray home = package.Home().toUtf8();
    EnvironmentOverride homeOverride{"HOME", home.constData()};
    QString userLogPath;
};

} // namespace ZolvaInstaller::Testing
