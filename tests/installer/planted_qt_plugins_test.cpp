// Nothing beside the installer program decides what code it loads: Qt
// plugins, QML modules and a Qt configuration file planted in the program's
// folder (where Qt looks by default) are never loaded, while the installer
// makes its window (its probe of the graphics loads a QML window).
#include "tests/installer/installer_runs.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace ZolvaInstaller::Testing {
namespace planted_qt_plugins_test {
namespace {

// Puts the planted plugins (an image format, a platform under the names of
// Qt's own) into `plugins` and the planted QML modules (under the names of
// those the window imports) into `qml`, as Qt's own folders hold them.
void PlantBelow(const QString& plugins, const QString& qml)
{
    ASSERT_TRUE(QDir().mkpath(plugins + "/imageformats"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZOLVA_PLANTED_IMAGE_PLUGIN), plugins + "/imageformats/libqplanted.so"));
    ASSERT_TRUE(QDir().mkpath(plugins + "/platforms"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZOLVA_PLANTED_PLATFORM_PLUGIN), plugins + "/platforms/libqplanted.so"));
    for (const char* module : {"QtQuick", "QtQuick/Window", "QtQuick/Controls"}) {
        const QString folder = qml + "/" + module;
        ASSERT_TRUE(QDir().mkpath(folder));
        WriteFileAt(folder + "/qmldir",
                    QString("module %1\nplugin planted\n").arg(QString(module).replace('/', '.')).toUtf8());
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZOLVA_PLANTED_QML_PLUGIN), folder + "/libplanted.so"));
    }
}

struct PlantCase {
    const char* name;
    // Plants into the program's folder, with `elsewhere` a folder of the
    // planter's own.
    std::function<void(const QString& programFolder, const QString& elsewhere)> plant;
};

void PrintTo(const PlantCase& one, std::ostream* out)
{
    *out << one.name;
}

class PlantedBesideTheProgram : public ::testing::TestWithParam<PlantCase> {
protected:
    void TearDown() override { RemoveDefaultLogFolder(package); }

    TestPackage package{WithInstaller()};
    TempTree tree;
};

TEST_P(PlantedBesideTheProgram, IsNeverLoaded)
{
    const QString programFolder = QFileInfo(package.InstallerProgram()).absolutePath();
    GetParam().plant(programFolder, tree.Join("elsewhere"));
    if (HasFatalFailure()) {
        return;
    }
    const QString mark = tree.Join("planted-plugin-loaded");
    QProcessEnvironment environment = package.InstallerEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QT_QUICK_BACKEND", "software");
    environment.insert("ZOLVA_PLANTED_PLUGIN_MARK", mark);
    const TestRunResult run = RunWithLogs(package, {"--detect-opengl"}, environment);
    const std::string described = (run.standardError + "\nlogged:\n" +
                                   InstallerLogTexts({package.LogFolder(), "/tmp/" + RunUserOf(package)}).join('\n'))
                                      .toStdString();
    EXPECT_EQ(run.exitCode, 0) << described;
    EXPECT_FALSE(QFileInfo::exists(mark)) << "a planted plugin was loaded\n" << described;
}

INSTANTIATE_TEST_SUITE_P(
    Plants, PlantedBesideTheProgram,
    ::testing::Values(
        PlantCase{"PluginsAndQmlModules",
                  [](const QString& programFolder, const QString&) { PlantBelow(programFolder, programFolder); }},
        PlantCase{
            "AQtConfigurationNamingAnotherFolder",
            [](const QString& programFolder, const QString& elsewhere) {
                PlantBelow(elsewhere + "/plugins", elsewhere + "/qml");
                for (const char* name : {"qt.conf", "qt6.conf"}) {
                    WriteFileAt(
                        programFolder + "/" + name,
                        QString("[Paths]\nPrefix=%1\nPlugins=plugins\nQml2Imports=qml\n").arg(elsewhere).toUtf8());
                }
            }}),
    [](const ::testing::TestParamInfo<PlantCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace planted_qt_plugins_test
} // namespace ZolvaInstaller::Testing
