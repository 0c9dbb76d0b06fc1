#include "installer/install_executor_gui.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/platform/termination_signals.h"
#include "core/utils/single_instance.h"
#include "datamodel/manifest.h"
#include "installclient/facade/i_installer.h"
#include "installclient/package/application_cache_claim.h"
#include "installclient/package/component_base_info.h"
#include "installer/console_print.h"
#include "installer/download_cache_request.h"
#include "installer/product_text.h"
#include "installer/qt_search_paths.h"
#include "installer/user_visible_strings.h"
#include "ui/data_presenter.h"
#include "ui/installer_types.h"
#include "ui/qml_layer.h"
#include "ui/ui_enums.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWindow>

#include <optional>
#include <tuple>
#include <utility>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

const QString windowLoaderUrl = QStringLiteral("qrc:/qml/WindowLoader.qml");
const QString splashWindowUrl = QStringLiteral("qrc:/qml/Splashscreen.qml");
const QString mainWindowUrl = QStringLiteral("qrc:/qml/MainWindow.qml");

const QStringList defaultIconFiles{
    ":/img/app-icon/common-16x16.png",   ":/img/app-icon/common-20x20.png",    ":/img/app-icon/common-24x24.png",
    ":/img/app-icon/common-32x32.png",   ":/img/app-icon/common-40x40.png",    ":/img/app-icon/common-48x48.png",
    ":/img/app-icon/common-64x64.png",   ":/img/app-icon/common-128x128.png",  ":/img/app-icon/common-256x256.png",
    ":/img/app-icon/common-512x512.png", ":/img/app-icon/common-1024x1024.png"};

void SetWindowIcon(const QStringList& files)
{
    QIcon icon;
    for (const QString& file : files) {
        icon.addFile(file, QSize(), QIcon::Normal, QIcon::Off);
    }
    QGuiApplication::setWindowIcon(icon);
}

// The exit code of an installation's end; none for a status out of range.
std::optional<Core::ReturnCode> ExitCodeOfStatus(ExecutionStatus status)
{
    switch (status) {
    case ExecutionStatus::Success:
    case ExecutionStatus::SuccessWithFail:
        return Core::ReturnCode::Success;
    case ExecutionStatus::Cancel:
        return Core::ReturnCode::Cancel;
    case ExecutionStatus::Unknown:
    case ExecutionStatus::Rollback:
    case ExecutionStatus::Fail:
        return Core::ReturnCode::Error;
    }
    return std::nullopt;
}

} // namespace

const char* const InstallExecutorGUI::closeMainWindowVariable = "ZOLVA_INSTALLER_TEST_CLOSE_MAIN_WINDOW";

InstallExecutorGUI::InstallExecutorGUI(std::unique_ptr<Parser> parser, int argc, char** argv)
    : InstallExecutor(std::move(parser), argc, argv)
{
    if (QCoreApplication::instance() == nullptr) {
        Log::LogInfo("Creating QGuiApplication...");
        application = std::make_unique<QGuiApplication>(this->argc, this->argv);
        QtSearchPaths::LeaveOutProgramFolder();
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        throw Core::CoreException("qobject_cast failed to cast QCoreApplication to QGuiApplication");
    }
    Log::LogInfo("QGuiApplication is created.");
    // The window's own value sets, for queued signals between its threads.
    qRegisterMetaType<UI::InstallerPage>("InstallerPage");
    qRegisterMetaType<UI::PageState>("PageState");
    SetWindowIcon(defaultIconFiles);
    terminationSignals = std::make_unique<Core::Platform::TerminationSignals>();
    connect(terminationSignals.get(), &Core::Platform::TerminationSignals::Received, this,
            &InstallExecutorGUI::CancelOnSignal);
}

void InstallExecutorGUI::CancelOnSignal(int signalNumber)
{
    Log::LogWarning(QString("<Installer> Signal %1 received: the run is cancelled.").arg(signalNumber));
    StopForSignal();
}

void InstallExecutorGUI::StopOnCalledOffChecks(DataModel::PreRequisiteSequence sequence)
{
    Log::LogWarning(QString("<Installer> The checks of sequence %1 are called off (signal %2): the run is cancelled.")
                        .arg(DataModel::ValueOf(sequence))
                        .arg(Core::Platform::TerminationSignals::FirstReceived()));
    StopForSignal();
}

void InstallExecutorGUI::StopForSignal()
{
    if (std::exchange(stoppedForSignal, true)) {
        Log::LogInfo("<Installer> The window stops for the signal already.");
        return;
    }
    QWindow* window = MainWindow();
    if (window == nullptr) {
        // No window yet: nothing has started that could be undone, and a
        // manifest or signature being fetched is not waited for.
        if (installer) {
            installer->AbandonTransfers();
        }
        exitCode = static_cast<int>(Core::ReturnCode::Cancel);
        QCoreApplication::exit(0);
        return;
    }
    // Nobody may be there to answer a question: the window cancels what
    // runs as the question's stop does, and closes once it has ended.
    QVariant stopping;
    if (!QMetaObject::invokeMethod(window, "stopOnSignal", Q_RETURN_ARG(QVariant, stopping))) {
        Log::LogError("<Installer> The window cannot be told of the signal: it is closed.");
        window->close();
        return;
    }
    if (!stopping.toBool()) {
        Log::LogInfo("<Installer> No action runs: the window is closed.");
        return;
    }
    Log::LogInfo("<Installer> The action in progress is cancelled; the window closes at its end.");
    SaySecondSignalEnd();
}

InstallExecutorGUI::~InstallExecutorGUI()
{
    // The facade goes while the termination signals are still handled: its
    // worker may still wait for a program (a prerequisite checker), which
    // a second signal must end with this process. What reads the facade
    // goes before it, in the order the members would go.
    engine.reset();
    qmlLayer.reset();
    presenter.reset();
    installer.reset();
}

void InstallExecutorGUI::UseSceneGraphBackendSoftware()
{
    Log::LogInfo("Setting SceneGraphBackend to software");
    QQuickWindow::setSceneGraphBackend(QStringLiteral("software"));
}

void InstallExecutorGUI::registerInstallerTypes()
{
    UI::RegisterInstallerTypes();
}

void InstallExecutorGUI::Initialize()
{
    InstallExecutor::Initialize();
    if (IsUacRequired()) {
        Log::LogInfo("QGuiApplication was not destroyed");
    }
}

bool InstallExecutorGUI::isCurrentProductSpecified() const
{
    return installer && installer->IsActiveProductSet();
}

bool InstallExecutorGUI::showAfterLoadingPrerequisites() const
{
    return presenter && !presenter->IsListPrerequisitesEmpty();
}

void InstallExecutorGUI::SetWindowSource(const QString& source)
{
    if (source == windowSource) {
        return;
    }
    windowSource = source;
    emit windowSourceChanged();
}

void InstallExecutorGUI::SetExitCode(Core::ReturnCode code)
{
    exitCode = static_cast<int>(code);
    Log::LogInfo(QString("Setting installer exit code to %1 from GUI").arg(exitCode));
}

bool InstallExecutorGUI::AcquireUserActionLock(QString action)
{
    if (!userActionLock.isEmpty()) {
        Log::LogWarning("Cannot acquire user action lock for '{}': '{}' is still in progress.", action, userActionLock);
        return false;
    }
    userActionLock = action;
    Log::LogInfo("User action lock is acquired for '{}'", action);
    return true;
}

void InstallExecutorGUI::ReleaseUserActionLock()
{
    if (userActionLock.isEmpty()) {
        return;
    }
    const QString holder = userActionLock;
    userActionLock.clear();
    Log::LogInfo("User action lock is released for '{}'", holder);
}

void InstallExecutorGUI::onInstallActionCompleted(ExecutionStatus status)
{
    const int number = static_cast<int>(status);
    const std::optional<Core::ReturnCode> code = ExitCodeOfStatus(status);
    if (!code) {
        Log::LogWarning(
            QString("Sequence returned execution code %1. Not setting any exit code to executor.").arg(number));
        return;
    }
    exitCode = static_cast<int>(*code);
    actionEnded = true;
    Log::LogInfo(
        QString("Sequence returned execution code %1. Setting exit code %2 to executor.").arg(number).arg(exitCode));
}

void InstallExecutorGUI::EnsureEngine()
{
    if (engine) {
        return;
    }
    Log::LogInfo("Creating qml engine...");
    engine = std::make_unique<QQmlApplicationEngine>();
    QtSearchPaths::LeaveOutProgramFolder(*engine);
    Log::LogInfo("Qml engine created.");
}

void InstallExecutorGUI::ApplyDownloadCache()
{
    const QString requested = parser->GetValue(Parser::DownloadCache);
    QString current;
    switch (RequestDownloadCache(*installer, requested, current)) {
    case DownloadCacheRequest::Changed:
        Log::LogInfo(QString("Changed location of download cache to '%1'").arg(requested));
        break;
    case DownloadCacheRequest::Locked:
        Log::LogWarning(QString("Cannot change location of download cache to '%1', because it is locked to '%2'.")
                            .arg(requested, current));
        break;
    case DownloadCacheRequest::Unchanged:
        break;
    }
}

void InstallExecutorGUI::SelectProduct()
{
    QString id = parser->GetValue(Parser::ProductId);
    QString version = parser->GetValue(Parser::ProductVersion);
    QString language = parser->GetValue(Parser::ProductLanguage);
    if (id.isEmpty()) {
        installer->GetActiveProductFromDownloadConfig(id, version, language);
    }
    if (id.isEmpty() && parser->IsSet(Parser::PackagePath)) {
        // A package of one product needs no naming of it: the window offers
        // that product as if it had been named. Asked before the installer
        // cache adds the installed products.
        const QList<ComponentBaseInfo> offered = installer->GetProductsBaseInfo();
        if (offered.size() == 1) {
            std::tie(id, std::ignore, language) = offered.first().GetIndex();
            version = std::get<1>(offered.first().GetIndex()).ToString();
            Log::LogInfo(QString("The package holds the one product %1, offering it")
                             .arg(DataModel::Manifest::GenerateObjectId(id, version, language)));
        }
    }
    if (id.isEmpty()) {
        return;
    }
    const Core::InstallMode mode = parser->IsSet(Parser::InstallAction)
                                       ? parser->ParseAction(parser->GetValue(Parser::InstallAction))
                                       : Core::InstallMode::None;
    const int result = mode == Core::InstallMode::None ? installer->SetActiveProduct(id, version, language)
                                                       : installer->SetActiveProduct(id, version, language, mode);
    Log::LogInfo(QString("Setting '%1' as active product with action %2 returned %3")
                     .arg(DataModel::Manifest::GenerateObjectId(id, version, language))
                     .arg(static_cast<int>(mode))
                     .arg(result));
}

int InstallExecutorGUI::Run()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        Log::LogError("QGuiApplication is not initialized.");
        return static_cast<int>(Core::ReturnCode::Error);
    }
    if (!installer) {
        Log::LogError("Installer object is not initialized.");
        return static_cast<int>(Core::ReturnCode::Error);
    }
    // The window's engine keeps its caches in the application's cache
    // folder: made here, it is the installer's to remove with itself.
    ClaimApplicationCache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));

    try {
        installer->SetConsoleMode(false);
        if (const Core::ReturnCode loaded = installer->LoadConfigurationManifests(false);
            loaded != Core::ReturnCode::Success) {
            Log::LogError("Install executor could not load stowkeeper manifest, exiting.");
            return static_cast<int>(loaded);
        }
        ApplyDownloadCache();
        if (parser->IsSet(Parser::PackagePath)) {
            const QString path = parser->GetValue(Parser::PackagePath);
            Log::LogInfo(QString("Package path is set. Loading package from '%1'").arg(path));
            installer->LoadPackage(path);
        }
        SelectProduct();
        std::tie(splashScreen, splashScreenScaleFactor) = installer->GetSplashScreen();
        if (const QStringList icons = installer->GetInstallerIcon(); !icons.isEmpty()) {
            SetWindowIcon(icons);
        }
        if (!splashScreen.isEmpty()) {
            // No QML exists yet: the loader starts with the splash window.
            windowSource = splashWindowUrl;
        } else {
            FinishLoadingInstaller();
        }
    } catch (const Core::CoreException& exception) {
        Log::LogError(exception.GetReason());
        initializationSuccessful = false;
        LoadMainWindow();
    }

    EnsureEngine();
    engine->rootContext()->setContextProperty(QStringLiteral("installerExecutor"), this);
    Log::LogInfo("Loading qml...");
    engine->load(QUrl(windowLoaderUrl));
    const QList<QObject*> roots = engine->rootObjects();
    if (roots.isEmpty()) {
        Log::LogError("Cannot start QML engine with WindowLoader");
        return static_cast<int>(Core::ReturnCode::Error);
    }
    QObject* root = roots.first();
    if (root == nullptr) {
        Log::LogError("Cannot load the GUI: qml root object is null!");
        return static_cast<int>(Core::ReturnCode::Error);
    }
    QTimer::singleShot(0, root, [root] { QMetaObject::invokeMethod(root, "onEventLoopStarted"); });
    connect(root, SIGNAL(splashLoaded()), this, SLOT(FinishLoadingInstaller()));
    connect(installer.get(), &IInstaller::StatisticsSendingFinished, this, [this] {
        Log::LogInfo("Application GUI : processing statistics is finished");
        statisticsFinished = true;
    });
    QuitWhenMainWindowCloses();
    CloseMainWindowWhenTesting();

    Log::LogInfo("Qml loaded. Starting the application event loop...");
    const int loopResult = QCoreApplication::exec();
    Log::LogInfo("Qt application finished with code {}", loopResult);
    WaitForStatistics();
    if (loopResult != 0) {
        return static_cast<int>(Core::ReturnCode::Error);
    }
    // A window closed without an action is a cancel, unless its start
    // completed what earlier runs left: the run then did that, and ends
    // with its outcome, as the silent mode's next removal does.
    if (startOutcome && !actionEnded && exitCode == static_cast<int>(Core::ReturnCode::Cancel)) {
        Log::LogInfo(QString("No action ran after the start completed what earlier runs left: exit code %1.")
                         .arg(*startOutcome));
        return *startOutcome;
    }
    return exitCode;
}

void InstallExecutorGUI::WaitForStatistics()
{
    if (statisticsFinished) {
        return;
    }
    QEventLoop wait;
    connect(installer.get(), &IInstaller::StatisticsSendingFinished, &wait, &QEventLoop::quit);
    QTimer::singleShot(statisticsWaitMs, Qt::PreciseTimer, this, [&wait] {
        Log::LogInfo("Statistics wait timeout expired");
        wait.quit();
    });
    wait.exec();
}

void InstallExecutorGUI::FinishLoadingInstaller()
{
    // After a splash screen this runs in the event loop, which no exception
    // may leave: a failure here opens the main window on an invalid
    // package, as one while loading before the window does.
    try {
        Log::LogInfo("Loading installer cache...");
        installer->LoadInstallerCache();
        Log::LogInfo("Installer cache is loaded.");
        FinishCutShortRemovals();
        if (!installer->IsActiveProductSet()) {
            LoadMainWindow();
            return;
        }
        connect(installer.get(), &IInstaller::LoadProductUnifiedPackagesComplete, this,
                &InstallExecutorGUI::LoadProductUnifiedPackagesComplete, Qt::QueuedConnection);
        installer->LoadProductUnifiedPackages();
    } catch (const Core::CoreException& exception) {
        Log::LogError(exception.GetReason());
        initializationSuccessful = false;
        LoadMainWindow();
    }
}

void InstallExecutorGUI::FinishCutShortRemovals()
{
    Core::Utils::SingleInstance& lock =
        installerLock ? *installerLock : Core::Utils::ApplicationInstance::InstallerInstance();
    const bool heldBefore = lock.IsHeld();
    // Named while the copies that the finish may take still give the
    // products' names.
    const QList<ComponentBaseInfo> known = installer->GetProductsBaseInfo();
    CutShortFinish finish;
    try {
        finish = FinishCutShortRun(Core::InstallMode::Remove);
    } catch (const Core::CoreException& exception) {
        // What an earlier run left stays for the next start; the window
        // still serves.
        Log::LogWarning(
            QString("<Installer> What earlier runs left cannot be finished: %1").arg(exception.GetReason()));
    }
    const auto shown = [&](const Index& index) {
        return ProductText(known, std::get<0>(index), std::get<1>(index).ToString(), std::get<2>(index));
    };
    for (const Index& product : finish.removalsCompleted) {
        cutShortNotes << TranslatedText(InstallerStrings::SilentMessageCutShortRemovalCompleted, shown(product));
    }
    for (const Index& product : finish.removalsLeft) {
        cutShortNotes << TranslatedText(InstallerStrings::SilentMessageCutShortRemovalNotCompleted, shown(product));
    }
    if (!finish.removalsLeft.isEmpty()) {
        startOutcome = static_cast<int>(Core::ReturnCode::Error);
    } else if (!finish.removalsCompleted.isEmpty()) {
        startOutcome = static_cast<int>(Core::ReturnCode::Success);
    }
    if (!heldBefore && finish.removalsCompleted.isEmpty() && finish.removalsLeft.isEmpty() &&
        !finish.selfRemovalDue) {
        // Nothing was left to finish: while the window only shows, another
        // installer may run; the first action takes the lock again.
        lock.Release();
    }
}

void InstallExecutorGUI::LoadProductUnifiedPackagesComplete(bool ok)
{
    initializationSuccessful = ok;
    LoadMainWindow();
}

void InstallExecutorGUI::LoadMainWindow()
{
    if (!disconnect(installer.get(), &IInstaller::LoadProductUnifiedPackagesComplete, this,
                    &InstallExecutorGUI::LoadProductUnifiedPackagesComplete)) {
        Log::LogWarning("Cannot disconnect product ready signal from loading installer window");
    }
    registerInstallerTypes();
    connect(installer.get(), &IInstaller::installationCompleted, this, &InstallExecutorGUI::onInstallActionCompleted,
            Qt::UniqueConnection);
    connect(installer.get(), &IInstaller::PrerequisitesCalledOff, this, &InstallExecutorGUI::StopOnCalledOffChecks,
            Qt::UniqueConnection);

    Log::LogInfo("Creating qml presenter...");
    // The facade over the presenter goes before the presenter it uses.
    qmlLayer.reset();
    presenter = std::make_unique<UI::DataPresenter>(installer.get());
    qmlLayer = std::make_unique<UI::QmlLayer>(presenter.get());
    Log::LogInfo("Qml presenter is created.");

    EnsureEngine();
    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("installerData"), qmlLayer.get());
    context->setContextProperty(QStringLiteral("mouseHelper"), &mouseHelper);
    context->setContextProperty(QStringLiteral("utilitiesHelper"), &utilitiesHelper);

    windowSource = mainWindowUrl;
    presenter->SetUpdateModeParameters(parser->GetUpdateModeParametersList());
    emit windowSourceChanged();
    QuitWhenMainWindowCloses();
    CloseMainWindowWhenTesting();
}

// Test hook, on only while the environment variable named by
// closeMainWindowVariable is set (the end-to-end test of the graphical mode
// sets it): once the window loader holds the main window, the window gets a
// close event as the window system delivers it when the user closes a
// window, with the exit already confirmed. Whether the run ends is the
// window's decision; when it accepts, the event loop ends as on closing the
// last window, also while no page has made the window visible yet.
void InstallExecutorGUI::CloseMainWindowWhenTesting()
{
    if (!qEnvironmentVariableIsSet(closeMainWindowVariable) || !engine || engine->rootObjects().isEmpty()) {
        return;
    }
    QTimer::singleShot(0, this, [this] {
        if (QWindow* window = MainWindow()) {
            CloseMainWindowForTest(window);
        }
    });
}

QWindow* InstallExecutorGUI::MainWindow() const
{
    const QList<QObject*> roots = engine ? engine->rootObjects() : QList<QObject*>();
    QObject* loader = roots.isEmpty() || !roots.first() ? nullptr : roots.first()->property("loader").value<QObject*>();
    if (loader == nullptr || loader->property("source").toUrl() != QUrl(mainWindowUrl)) {
        return nullptr;
    }
    return qobject_cast<QWindow*>(loader->property("item").value<QObject*>());
}

void InstallExecutorGUI::QuitWhenMainWindowCloses()
{
    QTimer::singleShot(0, this, [this] {
        QWindow* window = MainWindow();
        if (window == nullptr || window == watchedMainWindow) {
            return;
        }
        watchedMainWindow = window;
        connect(window, &QWindow::visibleChanged, this, [](bool visible) {
            if (!visible) {
                Log::LogInfo("<Installer> The main window is closed.");
                QCoreApplication::quit();
            }
        });
    });
}

void InstallExecutorGUI::CloseMainWindowForTest(QWindow* window)
{
    Log::LogInfo("<Installer> Test hook: closing the main window.");
    window->setProperty("shouldClose", true);
    QCloseEvent close;
    QCoreApplication::sendEvent(window, &close);
    if (close.isAccepted()) {
        QCoreApplication::quit();
    }
}

} // namespace ZolvaInstaller::InstallClient
