/*
 * Finds items by walking the tree of the shown Qt Quick window, acts on them with synthesized
 * events from QTest, and waits for the outcome by polling conditions. The window and its items are
 * looked up afresh in each call, so no pointer to them outlives a call in a member. Named actions
 * go through Control, which waits until the item can be used. Many methods first store what they
 * are doing in `step`, which Fail puts into its message and the name of its picture. Fail ends the
 * process, so code after a wait can count on the condition having held.
 */
#include "tests/installer/gui_walk/helpers/window_driver.h"

#include "tests/support/rendered_text.h"
#include "tests/support/window_settled.h"

#include <QAccessible>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTextDocument>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace ZolvaInstaller::Testing {

namespace {

// Long enough for any step of a healthy run on a loaded machine; a step that
// has not come by then will not come.
constexpr int stepLimitMs = 120000;

// Lists a parent before its children, and FindControl takes the first match in this order. An
// item's visibility includes that of its ancestors, so leaving out everything below a hidden item
// loses nothing.
void AllItems(QQuickItem* item, QList<QQuickItem*>& items)
{
    if (!item || !item->isVisible()) {
        return;
    }
    items << item;
    for (QQuickItem* child : item->childItems()) {
        AllItems(child, items);
    }
}

QList<QQuickItem*> VisibleItems(QQuickWindow& window)
{
    QList<QQuickItem*> items;
    AllItems(window.contentItem(), items);
    return items;
}

// Seen by the user: visible, not fully transparent on the way up, not in
// a popup that is opening or closing, and inside the window.
bool Shown(QQuickItem* item, QQuickWindow& window)
{
    // An item's opacity is its own value and does not include its ancestors', so the whole chain
    // up to the root has to be checked.
    for (const QQuickItem* up = item; up; up = up->parentItem()) {
        if (up->opacity() <= 0) {
            return false;
        }
        // The popup's state is read from the QObject parent, not from the visual parent that the
        // loop climbs. A parent without an "opened" property reads as false and hides the item.
        if (up->inherits("QQuickPopupItem") && up->parent() && !up->parent()->property("opened").toBool()) {
            return false;
        }
    }
    // Overlapping the window in part is enough: an item from x -10 to 10 counts. One without width
    // or height does not.
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return area.width() > 0 && area.height() > 0 && area.intersects(QRectF(QPointF(0, 0), window.size()));
}

// An item without an accessible interface has an empty name, so a pattern that matches the empty
// string matches such items in Shows as well.
QString AccessibleName(QQuickItem* item)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// The words a text item shows (none for an item without text): a rich
// text, or one its automatic format takes for rich text, without markup.
std::optional<QString> ShownText(const QQuickItem& item)
{
    const QVariant text = item.property("text");
    const QVariant format = item.property("textFormat");
    // Both properties are required because a button, for one, has a text but no textFormat: its
    // words are read from the text item inside it.
    if (text.userType() != QMetaType::QString || !format.isValid()) {
        return std::nullopt;
    }
    // A Text item's styled text (4) is rich text too, and what its
    // automatic format shows as such.
    constexpr int styledText = 4;
    const int kind = format.toInt();
    const bool rich =
        kind == Qt::RichText || kind == styledText || (kind == Qt::AutoText && Qt::mightBeRichText(text.toString()));
    return rich ? RenderedText(text.toString()) : text.toString();
}

// The -1 for an item without an accessible interface equals no real role. As an argument to
// FindControl, a negative role means that any role will do.
int AccessibleRole(QQuickItem* item)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
    return accessible ? int(accessible->role()) : -1;
}

// A disabled item is passed over as if it were absent, so waiting for a control also waits until
// it is enabled. Among items of the same name the first in tree order wins, unless the role tells
// them apart.
QQuickItem* FindControl(QQuickWindow& window, const QString& name, int role)
{
    for (QQuickItem* item : VisibleItems(window)) {
        if (item->isEnabled() && Shown(item, window) && AccessibleName(item) == name &&
            (role < 0 || AccessibleRole(item) == role)) {
            return item;
        }
    }
    return nullptr;
}

// Progress drawn by time rather than by state: bars, circles and spinners.
bool DrawsProgress(const QQuickItem& item)
{
    // A type defined in QML gets a generated suffix in its class name, so the names are compared
    // by their beginning.
    const QString type = QString::fromLatin1(item.metaObject()->className());
    return type.startsWith("ProgressWidget") || type.startsWith("ProgressCircle") ||
           item.inherits("QQuickBusyIndicator");
}

} // namespace

WindowDriver::WindowDriver(const QDir& shots, const QRegularExpression& runSpecific, bool keyboardOnly)
    : shots(shots), runSpecific(runSpecific), keyboardOnly(keyboardOnly)
{
}

// The main window is told from other top-level windows by its "currentPage" property. A hidden
// window counts as none.
QQuickWindow* WindowDriver::MainWindow()
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (quick && quick->isVisible() && quick->property("currentPage").isValid()) {
            return quick;
        }
    }
    return nullptr;
}

// Fail does not return, so the pointer is never null where it is dereferenced.
QQuickWindow& WindowDriver::Window()
{
    QQuickWindow* window = MainWindow();
    if (!window) {
        Fail("the main window is not shown");
    }
    return *window;
}

// Events are processed between the checks, so the window keeps working while the walk waits. The
// condition runs many times and must not change anything.
void WindowDriver::WaitFor(const std::function<bool()>& condition, const QString& what)
{
    if (!QTest::qWaitFor(condition, stepLimitMs)) {
        Fail("waited in vain for " + what);
    }
}

void WindowDriver::WaitForPage(const QString& page)
{
    step = page;
    WaitFor(
        [&] {
            // Each link from the window to the page item may be missing, which reads as "not yet"
            // and keeps the wait going.
            QQuickWindow* window = MainWindow();
            QObject* content = window ? window->property("content").value<QObject*>() : nullptr;
            QObject* item = content ? content->property("item").value<QObject*>() : nullptr;
            return item && item->objectName() == page;
        },
        "the page " + page);
}

bool WindowDriver::HasControl(const QString& name, int role) const
{
    QQuickWindow* window = MainWindow();
    return window && FindControl(*window, name, role);
}

bool WindowDriver::Shows(const QRegularExpression& name) const
{
    QQuickWindow* window = MainWindow();
    if (!window) {
        return false;
    }
    const QList<QQuickItem*> items = VisibleItems(*window);
    return std::any_of(items.cbegin(), items.cend(), [&](QQuickItem* item) {
        return Shown(item, *window) && name.match(AccessibleName(item)).hasMatch();
    });
}

bool WindowDriver::Reads(const QString& words) const
{
    QQuickWindow* window = MainWindow();
    if (!window) {
        return false;
    }
    const QList<QQuickItem*> items = VisibleItems(*window);
    // The words must lie within a single text item: a sentence split over two items is not found.
    return std::any_of(items.cbegin(), items.cend(), [&](QQuickItem* item) {
        const std::optional<QString> shown = ShownText(*item);
        return shown && Shown(item, *window) && shown->contains(words);
    });
}

QStringList WindowDriver::ShownOtherwise(const QString& words) const
{
    QStringList misread;
    QQuickWindow* window = MainWindow();
    if (!window) {
        return misread;
    }
    for (QQuickItem* item : VisibleItems(*window)) {
        const std::optional<QString> shown = ShownText(*item);
        // The raw text is compared with the shown one. If the words are "<one>" and rendering
        // drops them as a tag, the raw text holds them, the shown text does not, and the item is
        // listed.
        if (shown && Shown(item, *window) && item->property("text").toString().contains(words) &&
            !shown->contains(words)) {
            misread << QString("%1 showing \"%2\"").arg(item->metaObject()->className(), *shown);
        }
    }
    return misread;
}

// The wait yields only yes or no, so the item is looked up once more afterwards. It belongs to the
// window, and callers should use it before the page can change.
QQuickItem* WindowDriver::Control(const QString& name, int role)
{
    step = name;
    WaitFor([&] { return HasControl(name, role); }, "the control \"" + name + "\"");
    return FindControl(Window(), name, role);
}

void WindowDriver::Click(const QString& name, int role)
{
    // TabTo waits for the control itself, and Space then goes to whatever holds the focus.
    if (keyboardOnly) {
        TabTo(name, role);
        QTest::keyClick(&Window(), Qt::Key_Space);
        return;
    }
    QQuickItem* control = Control(name, role);
    // Mouse events take window coordinates. A control of 100 x 28 at (200, 140) is clicked at
    // (250, 154).
    const QPointF middle = control->mapToScene(QPointF(control->width() / 2, control->height() / 2));
    QTest::mouseClick(&Window(), Qt::LeftButton, Qt::NoModifier, middle.toPoint());
}

// Asking for the button role keeps a label of the same name from being clicked. The wait also ends
// when the window is merely hidden.
void WindowDriver::Close(const QString& name)
{
    Click(name, int(QAccessible::Button));
    WaitFor([] { return MainWindow() == nullptr; }, "the main window to close");
}

// This leaves `step` alone, so a failure here is reported under the step before it.
void WindowDriver::Key(int key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(&Window(), Qt::Key(key), modifiers);
}

void WindowDriver::Enter(const QString& text)
{
    step = "typing " + text;
    QQuickItem* field = Window().activeFocusItem();
    if (!field || !field->property("text").isValid()) {
        Fail("no field has the keyboard focus to type into");
    }
    // Selecting all and deleting empties the field first, otherwise the typed text would be added
    // to the old one.
    QTest::keyClick(&Window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&Window(), Qt::Key_Delete);
    // Each character is sent as one Latin-1 char, so `text` must consist of such characters.
    for (const QChar character : text) {
        QTest::keyClick(&Window(), character.toLatin1());
    }
    // Return is held back until the field has the full text. A field that alters or refuses a
    // character ends the walk here.
    WaitFor([&] { return field->property("text").toString() == text; }, "the field to hold " + text);
    QTest::keyClick(&Window(), Qt::Key_Return);
}

void WindowDriver::TabTo(const QString& name, int role)
{
    QQuickItem* control = Control(name, role);
    // A row of a drop-down list is highlighted in the list that has the
    // focus; any other control takes the focus itself.
    const bool row = AccessibleRole(control) == int(QAccessible::ListItem);
    const auto reached = [&] {
        QQuickItem* focused = Window().activeFocusItem();
        if (!row) {
            return focused == control;
        }
        // Without the validity check, a focused item with no "highlightedIndex" and a row with no
        // "index" would compare as equal, both being invalid.
        const QVariant highlighted = focused ? focused->property("highlightedIndex") : QVariant();
        return highlighted.isValid() && highlighted == control->property("index");
    };
    // Every control of a page, its footer and the window's buttons is
    // passed twice at most before the round would begin again.
    constexpr int tabLimit = 120;
    // The target is checked before each press, so a control that already has the focus gets no
    // Tab.
    for (int press = 0; press < tabLimit && !reached(); ++press) {
        QTest::keyClick(&Window(), Qt::Key_Tab);
    }
    if (!reached()) {
        QQuickItem* focused = Window().activeFocusItem();
        Fail("Tab never reaches \"" + name + "\" (the focus is on " +
             (focused ? AccessibleName(focused) + " " + focused->metaObject()->className() : QString("nothing")) + ")");
    }
}

void WindowDriver::Press(const QString& name, int key, int role)
{
    if (keyboardOnly) {
        TabTo(name, role);
        QTest::keyClick(&Window(), Qt::Key(key));
        return;
    }
    QQuickItem* control = Control(name, role);
    // The Tab reason makes the control take the focus as if it had been tabbed to. The key goes to
    // the focused item, hence the wait before it is sent.
    control->forceActiveFocus(Qt::TabFocusReason);
    WaitFor([control] { return control->hasActiveFocus(); }, "the focus on \"" + name + "\"");
    QTest::keyClick(&Window(), Qt::Key(key));
}

QList<QRect> WindowDriver::Masks() const
{
    QList<QRect> masks;
    QQuickWindow* window = MainWindow();
    if (!window) {
        return masks;
    }
    const QRect whole(QPoint(0, 0), window->size());
    for (QQuickItem* item : VisibleItems(*window)) {
        const QVariant text = item->property("text");
        const bool specific = text.userType() == QMetaType::QString && runSpecific.match(text.toString()).hasMatch();
        if ((specific || DrawsProgress(*item)) && Shown(item, *window)) {
            QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            // What follows the text on its line moves with its length.
            if (const QQuickItem* parent = item->parentItem(); specific && parent) {
                const QRectF line = parent->mapRectToScene(QRectF(0, 0, parent->width(), parent->height()));
                // A text from x 20 to 80 in a parent that ends at 300 is masked up to 300. The
                // maximum keeps a text that runs past its parent covered.
                area.setRight(std::max(area.right(), line.right()));
            }
            // The area grows to whole pixels and then by 2 on each side, so 10.4 to 30.6 becomes
            // 10 to 31 and then 8 to 33. Clipping keeps the numbers within the picture.
            masks << area.toAlignedRect().adjusted(-2, -2, 2, 2).intersected(whole);
        }
    }
    return masks;
}

void WindowDriver::Shot(const QString& name)
{
    step = name;
    WaitFor([&] { return MainWindow() && WindowSettled(*MainWindow()); }, "the window to settle for " + name);
    // The counter rises before use and is padded to two digits, so the first shot of "welcome" is
    // "01-welcome" and the files sort in walking order.
    const QString base = shots.filePath(QString("%1-%2").arg(++number, 2, 10, QChar('0')).arg(name));
    const QImage image = Window().grabWindow();
    if (image.isNull() || !image.save(base + ".png", "PNG")) {
        Fail("cannot write " + base + ".png");
    }
    QFile masks(base + ".masks");
    if (!masks.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Fail("cannot write " + masks.fileName());
    }
    QTextStream out(&masks);
    // The regions are taken right after the picture, with no wait between, so that they fit what
    // it shows. Without regions the file is still written, but empty.
    for (const QRect& mask : Masks()) {
        out << mask.x() << ' ' << mask.y() << ' ' << mask.width() << ' ' << mask.height() << '\n';
    }
}

void WindowDriver::Fail(const QString& reason)
{
    if (QQuickWindow* window = MainWindow()) {
        window->grabWindow().save(shots.filePath(step + "-failed.png"), "PNG");
    }
    std::fprintf(stderr, "gui walk: %s (at step %s)\n", qPrintable(reason), qPrintable(step));
    std::fflush(stderr);
    // This skips destructors and exit handlers and need not flush streams, so stderr is flushed by
    // hand just before.
    std::_Exit(failureCode);
}

} // namespace ZolvaInstaller::Testing
