// The window side itself (see window_mode.h), shared by the module the
// installer program loads and by the in-process window mode of the tests.
#include "installer/window_side.h"

#include "core/log/log.h"
#include "installer/install_executor_gui.h"
#include "installer/qt_search_paths.h"
#include "installer/software_rendering.h"

#include <QApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

std::unique_ptr<InstallExecutor> WindowSide::CreateExecutor(std::unique_ptr<InstallExecutor::Parser> parser,
                                                            int argc, char** argv)
{
    // Asked before the executor is made, so the answer is taken while no graphical application
    // exists; the executor is told of it only afterwards.
    const bool softwareRendering = SoftwareRenderingIsChosen();
    auto executor = std::make_unique<InstallExecutorGUI>(std::move(parser), argc, argv);
    if (softwareRendering) {
        executor->UseSceneGraphBackendSoftware();
    }
    return executor;
}

std::unique_ptr<QCoreApplication> WindowSide::CreateWidgetsApplication(int& argc, char** argv)
{
    // QApplication keeps the reference to argc and the argv pointer, so both have to outlive the
    // returned object.
    return std::make_unique<QApplication>(argc, argv);
}

bool WindowSide::HasScreen()
{
    return !QGuiApplication::screens().isEmpty();
}

bool WindowSide::LoadTestWindow()
{
    // The engine owns the loaded window and is destroyed on return, so true means that the window
    // could be loaded, not that it stays open.
    auto engine = std::make_unique<QQmlApplicationEngine>();
    QtSearchPaths::LeaveOutProgramFolder(*engine);
    Log::LogInfo("Loading test qml...");
    engine->load(QUrl(QStringLiteral("qrc:/qml/TestWindow.qml")));
    // A qrc address is loaded synchronously, so the roots can be read at once; an empty list means
    // the loading failed.
    const QList<QObject*> roots = engine->rootObjects();
    if (roots.isEmpty()) {
        Log::LogError("Cannot start QML engine");
        return false;
    }
    if (roots.first() == nullptr) {
        Log::LogError("Cannot load the GUI: qml root object is null!");
        return false;
    }
    return true;
}

} // namespace ZolvaInstaller::InstallClient
