#pragma once

#include "datamodel/datamodel_enums.h"
#include "installclient/enumerations.h"
#include "installer/install_executor.h"
#include "ui/mouse_helper.h"
#include "ui/utilities_helper.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QQmlApplicationEngine;
class QWindow;

namespace ZolvaInstaller::Core::Platform {
class TerminationSignals;
}

namespace ZolvaInstaller::InstallClient {

namespace UI {
class DataPresenter;
class QmlLayer;
} // namespace UI

// The graphical run: a QGuiApplication, the facade loaded with the
// configuration, the package and the product of the command line, and the
// QML window loader, which shows the splash screen (when the installer has
// one) and then the main window over the presenter and the QML facade. The
// pages reach this executor as `installerExecutor`: they set the exit code
// and take the user-action lock that keeps a second click from starting a
// second action. After the event loop the run waits a bounded time for the
// usage event to be sent.
class InstallExecutorGUI : public InstallExecutor {
    Q_OBJECT
    Q_PROPERTY(QString Splashscreen READ GetSplashscreen CONSTANT)
    Q_PROPERTY(int SplashscreenScaleFactor READ GetSplashscreenScaleFactor CONSTANT)
    Q_PROPERTY(bool IsProductSpecified READ isCurrentProductSpecified CONSTANT)
    Q_PROPERTY(bool IsPackageValid READ isInitializationSuccessful CONSTANT)
    Q_PROPERTY(bool IsAfterLoadingPrerequisitesExists READ showAfterLoadingPrerequisites CONSTANT)
    Q_PROPERTY(QString WindowSource READ GetWindowSource WRITE SetWindowSource NOTIFY windowSourceChanged)
    Q_PROPERTY(QStringList CutShortNotes READ GetCutShortNotes CONSTANT)

public:
    // Uses the process's application object when there is one already (it
    // must be a graphical one); otherwise creates the QGuiApplication.
    // Throws Core::CoreException when the application object is not a
    // QGuiApplication.
    InstallExecutorGUI(std::unique_ptr<Parser> parser, int argc, char** argv);
    ~InstallExecutorGUI() override;

    // The Qt Quick software renderer; must be chosen before the first window
    // exists.
    void UseSceneGraphBackendSoftware();
    // The meta-types and the QML enumerations the pages use.
    static void registerInstallerTypes();

    void Initialize() override;
    int Run() override;

    Q_INVOKABLE void SetExitCode(Core::ReturnCode code);
    // False, leaving the holder, while another action holds the lock. An
    // empty name is granted and leaves the lock free.
    Q_INVOKABLE bool AcquireUserActionLock(QString action);
    Q_INVOKABLE void ReleaseUserActionLock();

    QString GetSplashscreen() const { return splashScreen; }
    int GetSplashscreenScaleFactor() const { return splashScreenScaleFactor; }
    bool isCurrentProductSpecified() const;
    bool showAfterLoadingPrerequisites() const;
    QString GetWindowSource() const { return windowSource; }
    // What the start completed (or could not complete) of removals that
    // earlier runs began and did not end; set before the main window shows.
    QStringList GetCutShortNotes() const { return cutShortNotes; }
    void SetWindowSource(const QString& source);

    // The environment variable of the test hook that closes the main window
    // once it is loaded (see CloseMainWindowWhenTesting).
    static const char* const closeMainWindowVariable;

signals:
    void windowSourceChanged();

private slots:
    void LoadMainWindow();
    void LoadProductUnifiedPackagesComplete(bool ok);
    void onInstallActionCompleted(ExecutionStatus status);
    void FinishLoadingInstaller();

private:
    void EnsureEngine();
    // A removal killed after its product's unregistration left the
    // product's caches, the installer's copy of its package and, after the
    // last product, the installer: the window's start completes it, as the
    // silent mode's next removal does, and notes what it did.
    void FinishCutShortRemovals();
    void ApplyDownloadCache();
    void SelectProduct();
    void WaitForStatistics();
    void CloseMainWindowWhenTesting();
    // The main window is a child of the invisible root window, so closing
    // it would not end the event loop by itself: the run ends when the
    // loaded main window hides after an accepted close.
    void QuitWhenMainWindowCloses();
    QWindow* MainWindow() const;
    void CloseMainWindowForTest(QWindow* window);
    // SIGINT, SIGTERM and SIGHUP end the run without a question: an action
    // in progress is cancelled (the page says so) and the window closes at
    // its end; otherwise the window closes at once. A second signal ends
    // the run at once.
    void CancelOnSignal(int signalNumber);
    // The checks before an installation were called off by a signal whose
    // own notice may still be on its way: the window stops as for it. No
    // action runs yet, so the window closes.
    void StopOnCalledOffChecks(DataModel::PreRequisiteSequence sequence);
    // What a signal does, once (a second signal ends the process itself).
    void StopForSignal();

    QString splashScreen;
    int splashScreenScaleFactor = 100;
    UI::MouseHelper mouseHelper;
    UI::UtilitiesHelper utilitiesHelper;
    std::unique_ptr<UI::DataPresenter> presenter;
    std::unique_ptr<UI::QmlLayer> qmlLayer;
    QString windowSource;
    QString userActionLock;
    QStringList cutShortNotes;
    // The exit code of what the start completed of earlier runs (0: every
    // removal it found completed, 1: one could not be); none when it found
    // nothing to do.
    std::optional<int> startOutcome;
    // An action of the window has ended (its status set the exit code).
    bool actionEnded = false;
    bool stoppedForSignal = false;
    // Declared after what it binds to, so it goes first: its windows and
    // bindings still read the QML facade while they are torn down.
    std::unique_ptr<QQmlApplicationEngine> engine;
    int exitCode = static_cast<int>(Core::ReturnCode::Error);
    QWindow* watchedMainWindow = nullptr;
    std::unique_ptr<Core::Platform::TerminationSignals> terminationSignals;
};

} // namespace ZolvaInstaller::InstallClient
