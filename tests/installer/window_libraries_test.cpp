// Which runs of the real installer load the window's libraries (Qt Gui, Qt
// Quick, Qt Widgets): none of the processes of a silent install and removal
// (the back ends and the self-removing copy included) nor the help load
// them; the display and hardware acceleration probes load the window side
// from the program's own image and answer on a screen.
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

namespace ZolvaInstaller::Testing {
namespace window_libraries_test {
namespace {

using namespace OfflineProduct;

// What the dynamic loader reported of one process: its program and the
// window libraries it loaded.
struct LoaderReport {
    QString program;
    QStringList windowLibraries;
};

// The environment that has every process of a run write the loader's
// report of the files it loads to `folder`/ld.<pid>.
QProcessEnvironment Reporting(QProcessEnvironment environment, const QString& folder)
{
    environment.insert("LD_DEBUG", "files");
    environment.insert("LD_DEBUG_OUTPUT", QDir(folder).filePath("ld"));
    return environment;
}

QList<LoaderReport> ReportsIn(const QString& folder)
{
    static const QRegularExpression programLine(R"(initialize program: (\S+))");
    static const QRegularExpression windowLibrary(R"(file=(libQt6(?:Gui|Quick|Widgets|OpenGL)\.so\S*))");
    QList<LoaderReport> reports;
    for (const QFileInfo& file : QDir(folder).entryInfoList({"ld.*"}, QDir::Files)) {
        QFile report(file.filePath());
        if (!report.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << file.filePath().toStdString();
            continue;
        }
        const QString text = QString::fromUtf8(report.readAll());
        LoaderReport loaded;
        loaded.program = programLine.match(text).captured(1);
        for (auto match = windowLibrary.globalMatch(text); match.hasNext();) {
            const QString library = match.next().captured(1);
            if (!loaded.windowLibraries.contains(library)) {
                loaded.windowLibraries << library;
            }
        }
        reports << loaded;
    }
    return reports;
}

qsizetype RunsOf(const QList<LoaderReport>& reports, const QString& programName)
{
    return std::count_if(reports.cbegin(), reports.cend(), [&](const LoaderReport& report) {
        return QFileInfo(report.program).fileName() == programName;
    });
}

class WindowLibraries : public ::testing::Test {
protected:
    // Nothing listens there: every payload comes from the package itself.
    TestPackage package{Description("http://127.0.0.1:9")};
    SilentInstallerRuns runs{package};
    TempTree reports;
};

TEST_F(WindowLibraries, NoProcessOfASilentInstallAndRemovalLoadsThem)
{
    const QString installDir = QDir(package.Root()).filePath("install");
    const QProcessEnvironment environment = Reporting(runs.Environment(), reports.Path());
    const SilentRunResult install =
        runs.Run(runs.ActionArguments("install", productId, productVersion, installDir), environment);
    ASSERT_EQ(install.exitCode, 0) << (install.standardOutput + install.standardError).toStdString();
    const SilentRunResult removal = runs.Run(runs.ActionArguments("remove", productId, productVersion), environment);
    ASSERT_EQ(removal.exitCode, 0) << (removal.standardOutput + removal.standardError).toStdString();
    ASSERT_TRUE(removal.selfRemovalStarted);
    EXPECT_TRUE(removal.selfRemovalClosingLine.startsWith("<Installer> >>> THE INSTALLER FINISHED WITH CODE 0"))
        << removal.selfRemovalClosingLine.toStdString();

    const QList<LoaderReport> loaded = ReportsIn(reports.Path());
    // The install, the removal and the self-removing copy; the back ends of
    // both runs, one for each package and one to complete each session.
    EXPECT_EQ(RunsOf(loaded, "installer"), 3);
    EXPECT_GE(loaded.size() - RunsOf(loaded, "installer"), 10);
    for (const LoaderReport& report : loaded) {
        EXPECT_TRUE(report.windowLibraries.isEmpty())
            << report.program.toStdString() << " loaded " << report.windowLibraries.join(", ").toStdString();
    }
}

struct ProbeCase {
    const char* name;
    QStringList arguments;
    bool loadsWindow;
};

void PrintTo(const ProbeCase& probe, std::ostream* out)
{
    *out << probe.name;
}

class WindowLibrariesOfAMode : public WindowLibraries, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(WindowLibrariesOfAMode, AreLoadedOnlyWhereAWindowIsShown)
{
    const ProbeCase& probe = GetParam();
    QProcessEnvironment environment = Reporting(package.InstallerEnvironment(), reports.Path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QT_QUICK_BACKEND", "software");
    const TestRunResult run = package.RunInstaller(probe.arguments, environment);
    ASSERT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 0) << (run.standardOutput + run.standardError).toStdString();

    const QList<LoaderReport> loaded = ReportsIn(reports.Path());
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(QFileInfo(loaded.first().program).fileName(), "installer");
    const QStringList& window = loaded.first().windowLibraries;
    if (probe.loadsWindow) {
        EXPECT_TRUE(window.contains("libQt6Quick.so.6") && window.contains("libQt6Widgets.so.6"))
            << window.join(", ").toStdString();
    } else {
        EXPECT_TRUE(window.isEmpty()) << window.join(", ").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowLibrariesOfAMode,
                         ::testing::Values(ProbeCase{"Help", {"--help"}, false},
                                           ProbeCase{"DisplayProbe", {"--detect-display"}, true},
                                           ProbeCase{"HardwareAccelerationProbe", {"--detect-opengl"}, true}),
                         [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace window_libraries_test
} // namespace ZolvaInstaller::Testing
