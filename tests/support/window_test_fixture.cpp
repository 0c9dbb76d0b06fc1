/*
 * Assembles what the installer window's QML needs, on top of a fake installer: a presenter reads
 * the fake, a layer wraps the presenter, and ExposeTo() hands the layer and the helpers to a QML
 * engine as context properties. Restart() swaps in a new presenter and layer over the same fake,
 * as if the program had been started again.
 */
#include "tests/support/window_test_fixture.h"

#include "qml/qml_resources.h"
#include "ui/installer_types.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

namespace ZolvaInstaller::Testing {

// Call this before the application object and the first window exist; Qt reads both settings when
// it creates them.
void WindowTestFixture::UseOffscreenSoftwareRendering()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

WindowTestFixture::WindowTestFixture(const QString& textsFile)
{
    if (!Qml::EnsureResources()) {
        qFatal("the window's resources are not linked in");
    }
    InstallClient::UI::RegisterInstallerTypes();
    if (!texts.load(textsFile)) {
        qFatal("the window's English texts are missing");
    }
    QCoreApplication::installTranslator(&texts);
    fake = std::make_unique<FakeInstaller>();
    presenter = std::make_unique<InstallClient::UI::DataPresenter>(fake.get());
    layer = std::make_unique<InstallClient::UI::QmlLayer>(presenter.get());
    // The support object cannot replace the presenter itself, so it gets a callback that does so
    // and returns the new one.
    support = std::make_unique<WindowTestSupport>(*fake, *presenter,
                                                  [this]() -> InstallClient::UI::DataPresenter& { return Restart(); });
}

WindowTestFixture::~WindowTestFixture()
{
    // Runs against the order of construction, since each object was given a pointer or reference
    // to earlier ones. The retired layers likewise go before their presenters, and the fake
    // outlives them all.
    support.reset();
    layer.reset();
    presenter.reset();
    retiredLayers.clear();
    retiredPresenters.clear();
    fake.reset();
    QCoreApplication::removeTranslator(&texts);
}

InstallClient::UI::DataPresenter& WindowTestFixture::Restart()
{
    // Cuts the old presenter off from the fake's signals, so that only the new one reacts. The old
    // pair is kept until the destructor, so pointers still held to it stay valid.
    QObject::disconnect(fake.get(), nullptr, presenter.get(), nullptr);
    retiredLayers.push_back(std::move(layer));
    retiredPresenters.push_back(std::move(presenter));
    presenter = std::make_unique<InstallClient::UI::DataPresenter>(fake.get());
    layer = std::make_unique<InstallClient::UI::QmlLayer>(presenter.get());
    if (engine) {
        engine->rootContext()->setContextProperty("installerData", layer.get());
    }
    return *presenter;
}

void WindowTestFixture::ExposeTo(QQmlEngine& engine)
{
    // Remembered without ownership so that Restart() can update "installerData"; the engine must
    // still exist at any later Restart().
    this->engine = &engine;
    QQmlContext* context = engine.rootContext();
    context->setContextProperty("installerData", layer.get());
    context->setContextProperty("installerExecutor", &executor);
    context->setContextProperty("mouseHelper", &mouse);
    context->setContextProperty("utilitiesHelper", &utilities);
    context->setContextProperty("testSupport", support.get());
}

} // namespace ZolvaInstaller::Testing
