// uishot: makes a screenshot of the installer window for each row of the
// shot table (Shots.qml) over the fakes of window_test_fixture.h, offscreen
// with the software renderer, and prints the colours it samples from the
// written files for the script test.
//
//   uishot --out <folder> [shot name ...]   every shot, or the ones named
//   uishot --list                           the names in the table
//
// Standard output, one line each:
//   shot <name> <file> <width>x<height>
//   sample <shot> <sample> <x> <y> <colour in the file> <expected colour> checked|stand-in
// "stand-in" marks a sample of the page itself while the page's file does
// not exist yet and a stand-in is shown. QML warnings go to standard error;
// any of them, a shot that cannot be made or an unknown name ends with 1.
#include "tests/support/window_settled.h"
#include "tests/support/window_test_fixture.h"

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using ZolvaInstaller::Testing::WindowSettled;
using ZolvaInstaller::Testing::WindowTestFixture;
using ZolvaInstaller::Testing::WriteLargeOffscreenScreen;

constexpr int shotWidth = 1280;
constexpr int shotHeight = 720;
// A shot that does not settle within this long is reported as broken rather
// than waited for forever.
constexpr int settleLimitMs = 60000;

int warnings = 0;
QtMessageHandler defaultHandler = nullptr;

void CountWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg) {
        ++warnings;
    }
    defaultHandler(type, context, message);
}

void Print(const QString& line)
{
    std::fputs(qPrintable(line + '\n'), stdout);
    std::fflush(stdout);
}

void Fail(const QString& message)
{
    std::fputs(qPrintable("uishot: " + message + '\n'), stderr);
}

// The table as the engine creates it; null with the errors printed.
std::unique_ptr<QObject> CreateTable(QQmlEngine& engine)
{
    QQmlComponent component(&engine, QUrl("qrc:/uishot/Shots.qml"));
    std::unique_ptr<QObject> table(component.create());
    if (!table) {
        Fail(component.errorString());
    }
    return table;
}

QObject* ObjectProperty(QObject* object, const char* name)
{
    return object ? object->property(name).value<QObject*>() : nullptr;
}

bool ShowsStandIn(QQuickWindow& window)
{
    QObject* page = ObjectProperty(ObjectProperty(&window, "content"), "item");
    return page && page->property("standIn").toBool();
}

// Calls `row[name](argument)` when the row has that function.
bool CallIfPresent(const QJSValue& row, const char* name, const QJSValueList& arguments, const QString& shot)
{
    const QJSValue function = row.property(name);
    if (!function.isCallable()) {
        return true;
    }
    const QJSValue result = function.call(arguments);
    if (result.isError()) {
        Fail(QString("%1: %2 failed: %3").arg(shot, name, result.toString()));
        return false;
    }
    return true;
}

void PrintSamples(const QJSValue& samples, const QImage& image, const QString& shot, bool standIn)
{
    const int count = samples.property("length").toInt();
    for (int i = 0; i < count; ++i) {
        const QJSValue sample = samples.property(i);
        const int x = sample.property("x").toInt();
        const int y = sample.property("y").toInt();
        const QString actual = image.valid(x, y) ? image.pixelColor(x, y).name(QColor::HexRgb) : "outside";
        const bool ofPage = sample.property("page").toBool();
        Print(QString("sample %1 %2 %3 %4 %5 %6 %7")
                  .arg(shot, sample.property("name").toString())
                  .arg(x)
                  .arg(y)
                  .arg(actual, QColor(sample.property("colour").toString()).name(QColor::HexRgb),
                       ofPage && standIn ? "stand-in" : "checked"));
    }
}

// One shot in an engine of its own over fresh fakes, so that no shot sees
// what an earlier one left.
bool MakeShot(int index, const QDir& out)
{
    WindowTestFixture fixture(QStringLiteral(ZOLVA_WINDOW_TEXTS));
    QQmlEngine engine;
    fixture.ExposeTo(engine);
    std::unique_ptr<QObject> table = CreateTable(engine);
    if (!table) {
        return false;
    }
    const QJSValue row = table->property("shots").value<QJSValue>().property(index);
    const QString name = row.property("name").toString();
    const int warningsBefore = warnings;

    if (!CallIfPresent(engine.toScriptValue(table.get()), "beforeEach", {}, name) ||
        !CallIfPresent(row, "before", {}, name)) {
        return false;
    }
    QQmlComponent component(&engine, QUrl("qrc:/qml/MainWindow.qml"));
    std::unique_ptr<QObject> created(component.create());
    auto* window = qobject_cast<QQuickWindow*>(created.get());
    if (!window) {
        Fail(QString("%1: the main window cannot be made: %2").arg(name, component.errorString()));
        return false;
    }
    if (!QTest::qWaitFor([&] { return window->isVisible() && window->isExposed(); }, settleLimitMs)) {
        Fail(name + ": the main window did not show");
        return false;
    }
    if (!CallIfPresent(row, "show", {engine.toScriptValue(static_cast<QObject*>(window))}, name)) {
        return false;
    }
    if (!QTest::qWaitFor([&] { return WindowSettled(*window); }, settleLimitMs)) {
        Fail(name + ": the window did not settle (a popup opening or a picture loading)");
        return false;
    }
    const QImage grabbed = window->grabWindow();
    const QString file = out.filePath(name + ".png");
    if (grabbed.isNull() || !grabbed.save(file, "PNG")) {
        Fail(QString("%1: cannot write %2").arg(name, file));
        return false;
    }
    const QImage written(file);
    Print(QString("shot %1 %2 %3x%4").arg(name, file).arg(written.width()).arg(written.height()));
    if (written.size() != QSize(shotWidth, shotHeight)) {
        Fail(QString("%1: the window is %2x%3, not %4x%5")
                 .arg(name)
                 .arg(written.width())
                 .arg(written.height())
                 .arg(shotWidth)
                 .arg(shotHeight));
        return false;
    }
    PrintSamples(row.property("samples"), written, name, ShowsStandIn(*window));
    if (warnings != warningsBefore) {
        Fail(QString("%1: %2 warning(s) while making the shot").arg(name).arg(warnings - warningsBefore));
        return false;
    }
    return true;
}

// The rows' names in table order.
QStringList ShotNames()
{
    WindowTestFixture fixture(QStringLiteral(ZOLVA_WINDOW_TEXTS));
    QQmlEngine engine;
    fixture.ExposeTo(engine);
    std::unique_ptr<QObject> table = CreateTable(engine);
    QStringList names;
    if (table) {
        const QJSValue shots = table->property("shots").value<QJSValue>();
        for (int i = 0; i < shots.property("length").toInt(); ++i) {
            names << shots.property(i).property("name").toString();
        }
    }
    return names;
}

int Usage()
{
    Fail("usage: uishot --out <folder> [shot name ...] | uishot --list");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    WindowTestFixture::UseOffscreenSoftwareRendering();
    const std::unique_ptr<QTemporaryFile> screen = WriteLargeOffscreenScreen();
    if (!screen) {
        Fail("cannot write the offscreen screen's configuration");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", QString("offscreen:configfile=%1").arg(screen->fileName()).toLocal8Bit());
    QGuiApplication application(argc, argv);
    defaultHandler = qInstallMessageHandler(CountWarnings);

    QStringList arguments = application.arguments().mid(1);
    const QStringList names = ShotNames();
    if (names.isEmpty()) {
        Fail("the shot table is empty or broken");
        return 1;
    }
    if (arguments == QStringList{"--list"}) {
        for (const QString& name : names) {
            Print(name);
        }
        return 0;
    }
    if (arguments.size() < 2 || arguments.takeFirst() != "--out") {
        return Usage();
    }
    const QDir out(arguments.takeFirst());
    if (!QDir().mkpath(out.path())) {
        Fail("cannot make " + out.path());
        return 1;
    }
    for (const QString& wanted : arguments) {
        if (!names.contains(wanted)) {
            Fail("no shot is named " + wanted);
            return 1;
        }
    }
    bool allMade = true;
    for (int i = 0; i < names.size(); ++i) {
        if (arguments.isEmpty() || arguments.contains(names[i])) {
            allMade = MakeShot(i, out) && allMade;
        }
    }
    return allMade && warnings == 0 ? 0 : 1;
}
