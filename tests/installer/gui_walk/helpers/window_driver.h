#pragma once

#include <QDir>
#include <QList>
#include <QRect>
#include <QRegularExpression>
#include <QString>

#include <functional>

class QQuickItem;
class QQuickWindow;

namespace ZolvaInstaller::Testing {

// Drives the installer's main window of this process the way a user does:
// it finds controls by their accessible names, clicks them with synthesized
// mouse events, presses synthesized keys on them, waits for what the window
// shows and saves a screenshot of each step into the shot folder. Driving
// by keyboard only, it reaches each control with Tab as a user would (a
// row of an open drop-down list with Tab inside the list) and uses it with
// the Space key instead of a click.
//
// A step that cannot be done (a control that never shows, a page that never
// comes) saves a screenshot named "<step>-failed", prints the reason and
// ends the process with `failureCode`: the walk is the only user of the
// window, so nothing else would ever end the run.
class WindowDriver {
public:
    static constexpr int failureCode = 97;

    // `runSpecific` matches the texts of a run that differ between runs
    // (paths, sizes, versions): the saved masks cover them.
    WindowDriver(const QDir& shots, const QRegularExpression& runSpecific, bool keyboardOnly = false);

    // The main window once it shows (null before).
    static QQuickWindow* MainWindow();

    // Waits until the condition holds; `what` names it in a failure.
    void WaitFor(const std::function<bool()>& condition, const QString& what);
    // Waits until the window's page is the one whose objectName is `page`.
    void WaitForPage(const QString& page);
    // The first visible, enabled item with the accessible name (and, when
    // given, the accessible role), after waiting for it.
    QQuickItem* Control(const QString& name, int role = -1);
    bool HasControl(const QString& name, int role = -1) const;
    // Whether an item whose accessible name matches `name` is shown.
    bool Shows(const QRegularExpression& name) const;
    // Whether a shown text item reads `words` as the user sees them: a
    // rich text without its markup.
    bool Reads(const QString& words) const;
    // The shown text items that hold `words` but show them otherwise, their
    // markup taken for rich text (each by its class and shown words).
    QStringList ShownOtherwise(const QString& words) const;

    // A left click in the middle of the control; by keyboard only, Tab to
    // it and Space.
    void Click(const QString& name, int role = -1);
    // Clicks the button that ends the run and waits until the main window
    // has closed.
    void Close(const QString& name);
    // Gives the control the keyboard focus as the Tab key would (by keyboard
    // only, with Tab) and presses the key.
    void Press(const QString& name, int key, int role = -1);
    // Presses the key where the keyboard focus is.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Replaces the text of the field that has the keyboard focus with
    // `text`, as typed, and presses Return.
    void Enter(const QString& text);
    // Presses Tab until the control has the keyboard focus (a row of the open
    // drop-down list that has the focus: until it is highlighted).
    void TabTo(const QString& name, int role = -1);

    // Once the window has settled (every popup open, no picture loading, busy
    // indicators faded in): "<number>-<name>.png" at the window's size and
    // "<number>-<name>.masks", one "x y width height" line per region of
    // run-specific text or of progress drawn by time.
    void Shot(const QString& name);

    [[noreturn]] void Fail(const QString& reason);

    QQuickWindow& Window();

private:
    QList<QRect> Masks() const;

    QDir shots;
    QRegularExpression runSpecific;
    bool keyboardOnly;
    int number = 0;
    QString step = "start";
};

} // namespace ZolvaInstaller::Testing
