// Runs the window's QML tests (Qt Quick Test) offscreen with the software
// renderer, over the window's real resources and constants. Each test file
// is its own test in ctest (`-input <file>`).
#include "qml/qml_resources.h"
#include "ui/installer_types.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQuickTest>

namespace {

// Stands in for the window's data object in the control tests: it gives the
// scale factor and records the links a control asks to open.
class ControlTestData : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList openedUrls READ OpenedUrls NOTIFY openedUrlsChanged)
public:
    Q_INVOKABLE double GetScaleFactor() const { return 1.0; }
    Q_INVOKABLE bool OpenExternalUrl(const QString& url)
    {
        opened << url;
        emit openedUrlsChanged();
        return true;
    }
    QStringList OpenedUrls() const { return opened; }

signals:
    void openedUrlsChanged();

private:
    QStringList opened;
};

// Stands in for the graphical executor: the window source the root loader
// shows, the splash picture, the exit code the pages set and the lock that
// keeps a second click from starting a second action.
class TestExecutor : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString WindowSource MEMBER windowSource NOTIFY windowSourceChanged)
    Q_PROPERTY(QString Splashscreen MEMBER splashscreen NOTIFY splashscreenChanged)
    Q_PROPERTY(int exitCode MEMBER exitCode NOTIFY exitCodeChanged)
    Q_PROPERTY(QString lockHolder MEMBER lockHolder NOTIFY lockHolderChanged)
public:
    Q_INVOKABLE void SetExitCode(int code)
    {
        exitCode = code;
        emit exitCodeChanged();
    }
    Q_INVOKABLE bool AcquireUserActionLock(const QString& name)
    {
        if (!lockHolder.isEmpty()) {
            return false;
        }
        lockHolder = name;
        emit lockHolderChanged();
        return true;
    }
    Q_INVOKABLE void ReleaseUserActionLock()
    {
        lockHolder.clear();
        emit lockHolderChanged();
    }

signals:
    void windowSourceChanged();
    void splashscreenChanged();
    void exitCodeChanged();
    void lockHolderChanged();

private:
    QString windowSource;
    QString splashscreen;
    int exitCode = 1;
    QString lockHolder;
};

class Setup : public QObject {
    Q_OBJECT
public:
    Setup()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

public slots:
    void applicationAvailable()
    {
        if (!ZolvaInstaller::Qml::EnsureResources()) {
            qFatal("the window's resources are not linked in");
        }
        ZolvaInstaller::InstallClient::UI::RegisterInstallerTypes();
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->rootContext()->setContextProperty("installerData", &data);
        engine->rootContext()->setContextProperty("installerExecutor", &executor);
    }

private:
    ControlTestData data;
    TestExecutor executor;
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(window, Setup)

#include "quick_test_main.moc"
