// Runs the window's QML tests (Qt Quick Test) offscreen with the software
// renderer, over the window's real resources and constants and the fakes of
// window_test_fixture.h. Each test file is its own test in ctest
// (`-input <file>`).
#include "tests/support/window_test_fixture.h"

#include <QObject>
#include <QQmlEngine>
#include <QtQuickTest>

#include <memory>

namespace {

using ZolvaInstaller::Testing::WindowTestFixture;

class Setup : public QObject {
    Q_OBJECT
public:
    Setup() { WindowTestFixture::UseOffscreenSoftwareRendering(); }

public slots:
    void applicationAvailable() { fixture = std::make_unique<WindowTestFixture>(QStringLiteral(ZOLVA_WINDOW_TEXTS)); }
    void qmlEngineAvailable(QQmlEngine* engine) { fixture->ExposeTo(*engine); }
    void cleanupTestCase() { fixture.reset(); }

private:
    std::unique_ptr<WindowTestFixture> fixture;
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(window, Setup)

#include "quick_test_main.moc"
