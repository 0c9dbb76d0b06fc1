// Draws the installer window's pictures. Usage:
//   zolva_image_painter <output folder> <name>...
// Each name ends in "-<width>x<height>.png" and may lie in a sub-folder
// ("app-icon/common-16x16.png"); the picture is drawn at that size from the
// shape its stem names. The shapes are simple vector drawings on a
// transparent ground, scaled to the size, so every size looks alike.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cstdio>
#include <functional>

namespace {

const QColor blue("#0068B5");
const QColor grey("#ACB0B6");
const QColor white("#ffffff");
const QColor text("#2D3741");
const QColor warning("#FF4500");
const QColor green("#3CB371");

// Every shape is drawn in a 100 x 100 box; the painter is scaled to the picture.
using Shape = std::function<void(QPainter&)>;

// The width is in box units and scales with the painter: 8 comes out as 1.28 pixels in a 16 x 16
// picture.
QPen Stroke(const QColor& color, qreal width = 8)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Needs at least one point, since the first is read unconditionally. The pen and brush stay set
// afterwards, so a shape that goes on drawing filled parts must set its own again.
void Polyline(QPainter& p, const QColor& color, std::initializer_list<QPointF> points, qreal width = 8)
{
    p.setPen(Stroke(color, width));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    auto it = points.begin();
    path.moveTo(*it);
    for (++it; it != points.end(); ++it) {
        path.lineTo(*it);
    }
    p.drawPath(path);
}

void Box(QPainter& p, const QColor& color, bool filled)
{
    p.setPen(Stroke(color, 7));
    p.setBrush(filled ? QBrush(color) : QBrush(white));
    p.drawRoundedRect(QRectF(12, 12, 76, 76), 8, 8);
}

void Check(QPainter& p, const QColor& color)
{
    Polyline(p, color, {{28, 52}, {44, 68}, {74, 34}}, 10);
}

Shape CheckBox(bool selected, bool disabled)
{
    // The flags are captured by value because the returned function runs in Paint, after CheckBox
    // has returned.
    return [=](QPainter& p) {
        const QColor color = disabled ? grey : blue;
        Box(p, color, selected);
        if (selected) {
            Check(p, white);
        }
    };
}

Shape RadioButton(bool selected, bool disabled)
{
    return [=](QPainter& p) {
        const QColor color = disabled ? grey : blue;
        p.setPen(Stroke(color, 7));
        p.setBrush(white);
        p.drawEllipse(QRectF(12, 12, 76, 76));
        if (selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QRectF(30, 30, 40, 40));
        }
    };
}

Shape Caret(bool up, const QColor& color)
{
    // Copies the colour although the parameter is a reference, because the closure outlives this
    // call.
    return [=](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        QPolygonF triangle;
        if (up) {
            // The y axis points down, so the tip of an upward caret has the smaller y (35 against
            // 62). The other branch is its mirror image about y = 50.
            triangle << QPointF(25, 62) << QPointF(75, 62) << QPointF(50, 35);
        } else {
            triangle << QPointF(25, 38) << QPointF(75, 38) << QPointF(50, 65);
        }
        p.drawPolygon(triangle);
    };
}

Shape Chevron(bool up, bool twice)
{
    return [=](QPainter& p) {
        // Flipping the sign mirrors the figure about the middle. A single downward chevron has
        // centre 50 and runs through y 40, 60, 40; a double upward one has centres 62 and 38, the
        // first running through 72, 52, 72.
        const qreal sign = up ? -1 : 1;
        const qreal offsets[] = {twice ? -12.0 : 0.0, 12.0};
        for (int i = 0; i < (twice ? 2 : 1); ++i) {
            const qreal centre = 50 + offsets[i] * sign;
            Polyline(p, blue, {{28, centre - 10 * sign}, {50, centre + 10 * sign}, {72, centre - 10 * sign}});
        }
    };
}

// The back arrow sits on the outlined (transparent) back button, so it is
// drawn in the outline's blue; the forward arrow on the filled button is white.
Shape Arrow(bool left)
{
    return [=](QPainter& p) {
        const qreal tip = left ? 22 : 78;
        const qreal back = left ? 48 : 52;
        const QColor colour = left ? blue : white;
        Polyline(p, colour, {{22, 50}, {78, 50}}, 9);
        // The head's middle point lies on the end of the shaft, x 22 for left and 78 for right,
        // with the barbs 26 units behind it.
        Polyline(p, colour, {{back, 26}, {tip, 50}, {back, 74}}, 9);
    };
}

void AlertTriangle(QPainter& p)
{
    p.setPen(Stroke(warning, 6));
    p.setBrush(QColor("#FFE17A"));
    p.drawPolygon(QPolygonF() << QPointF(50, 10) << QPointF(92, 86) << QPointF(8, 86));
    Polyline(p, text, {{50, 36}, {50, 60}}, 8);
    // Polyline left a stroke pen behind; with it the dot would grow beyond its radius of 5.
    p.setPen(Qt::NoPen);
    p.setBrush(text);
    p.drawEllipse(QPointF(50, 74), 5, 5);
}

void Logo(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawRoundedRect(QRectF(2, 2, 96, 96), 14, 14);
    Polyline(p, white, {{26, 28}, {74, 28}, {26, 72}, {74, 72}}, 11);
}

// Draws the parcel, then a badge circle centred on (76, 76) with radius 20, and calls sign last so
// that its strokes lie on top of the badge. The sign draws in the same 100 x 100 box, so its
// points must lie around that centre.
void Package(QPainter& p, const QColor& mark, const std::function<void(QPainter&)>& sign)
{
    p.setPen(Stroke(blue, 6));
    p.setBrush(white);
    p.drawPolygon(QPolygonF() << QPointF(14, 30) << QPointF(50, 14) << QPointF(86, 30) << QPointF(86, 72)
                              << QPointF(50, 88) << QPointF(14, 72));
    Polyline(p, blue, {{14, 30}, {50, 46}, {86, 30}}, 6);
    Polyline(p, blue, {{50, 46}, {50, 88}}, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(mark);
    p.drawEllipse(QRectF(56, 56, 40, 40));
    sign(p);
}

void Hourglass(QPainter& p)
{
    p.setPen(Stroke(blue, 6));
    p.setBrush(QColor("#FFE17A"));
    // The point (50, 50) occurs twice, which pinches the outline into two triangles that meet in
    // the middle.
    p.drawPolygon(QPolygonF() << QPointF(24, 12) << QPointF(76, 12) << QPointF(50, 50) << QPointF(76, 88)
                              << QPointF(24, 88) << QPointF(50, 50));
}

void Refresh(QPainter& p)
{
    p.setPen(Stroke(blue, 8));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // arc starts at 60 degrees and sweeps 300, which leaves a gap between 0 and 60; the arrowhead
    // below sits on its start near (65, 24).
    p.drawArc(QRectF(20, 20, 60, 60), 60 * 16, 300 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawPolygon(QPolygonF() << QPointF(58, 8) << QPointF(80, 26) << QPointF(54, 34));
}

void Copy(QPainter& p)
{
    p.setPen(Stroke(blue, 6));
    p.setBrush(white);
    p.drawRoundedRect(QRectF(18, 10, 50, 60), 6, 6);
    // Drawn second with a white fill so that it hides the part of the first sheet it overlaps.
    p.drawRoundedRect(QRectF(34, 30, 50, 60), 6, 6);
}

void ZolvaLogo(QPainter& p)
{
    // Drawn in a 100 x 100 box stretched to the 206 x 120 picture: a bar of
    // the brand's blue with a white "Z" and an underline.
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawRect(QRectF(0, 0, 100, 100));
    Polyline(p, white, {{30, 24}, {70, 24}, {30, 76}, {70, 76}}, 10);
    Polyline(p, QColor("#0095CA"), {{10, 92}, {90, 92}}, 4);
}

void WindowMinimize(QPainter& p)
{
    Polyline(p, text, {{24, 70}, {76, 70}}, 7);
}

void WindowMaximize(QPainter& p)
{
    p.setPen(Stroke(text, 7));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(24, 24, 52, 52));
}

void WindowRestore(QPainter& p)
{
    p.setPen(Stroke(text, 6));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(22, 36, 42, 42));
    // Only the visible edges of the rear window are traced, because the unfilled front one could
    // not hide the rest.
    Polyline(p, text, {{36, 36}, {36, 22}, {78, 22}, {78, 64}, {64, 64}}, 6);
}

// The shape for a stem (the name without "-WxH.png"); stems are matched in
// this order, the first that the name begins with wins.
Shape ShapeFor(const QString& stem)
{
    // Longer names must stand before their own beginnings: caret-down-white before caret-down,
    // checkbox-empty-disabled before checkbox-empty, and the checkbox names before check.
    // Otherwise caret-down-white would get the blue caret.
    const QList<QPair<QString, Shape>> shapes = {
        {"alert-triangle", AlertTriangle},
        {"app-icon/common", Logo},
        {"default-product", Logo},
        {"arrow-left", Arrow(true)},
        {"arrow-right", Arrow(false)},
        {"caret-down-white", Caret(false, white)},
        {"caret-up-white", Caret(true, white)},
        {"caret-down", Caret(false, blue)},
        {"caret-up", Caret(true, blue)},
        {"checkbox-empty-disabled", CheckBox(false, true)},
        {"checkbox-selected-disabled", CheckBox(true, true)},
        {"checkbox-empty", CheckBox(false, false)},
        {"checkbox-selected", CheckBox(true, false)},
        {"radiobutton-empty-disabled", RadioButton(false, true)},
        {"radiobutton-selected-disabled", RadioButton(true, true)},
        {"radiobutton-empty", RadioButton(false, false)},
        {"radiobutton-selected", RadioButton(true, false)},
        {"check", [](QPainter& p) { Check(p, green); }},
        {"chevron-double-small-down", Chevron(false, true)},
        {"chevron-double-small-up", Chevron(true, true)},
        {"chevron-small-down", Chevron(false, false)},
        {"chevron-small-up", Chevron(true, false)},
        {"copy", Copy},
        {"cross",
         [](QPainter& p) {
             Polyline(p, text, {{26, 26}, {74, 74}});
             Polyline(p, text, {{74, 26}, {26, 74}});
         }},
        {"zolva-logo", ZolvaLogo},
        {"package-installed",
         [](QPainter& p) {
             Package(p, green, [](QPainter& q) { Polyline(q, white, {{66, 76}, {74, 84}, {86, 68}}, 5); });
         }},
        {"package-replace",
         [](QPainter& p) {
             Package(p, blue, [](QPainter& q) {
                 Polyline(q, white, {{64, 76}, {88, 76}}, 5);
                 Polyline(q, white, {{80, 68}, {88, 76}, {80, 84}}, 5);
             });
         }},
        {"package-uninstall",
         [](QPainter& p) { Package(p, warning, [](QPainter& q) {
                               Polyline(q, white, {{66, 76}, {86, 76}}, 5);
                           }); }},
        {"refresh", Refresh},
        {"window-minimize", WindowMinimize},
        {"window-maximize", WindowMaximize},
        {"window-restore", WindowRestore},
        {"hourglass", Hourglass},
    };
    for (const auto& [prefix, shape] : shapes) {
        if (stem.startsWith(prefix)) {
            return shape;
        }
    }
    return {};
}

bool Paint(const QString& folder, const QString& name)
{
    // The greedy first group takes everything up to the last dash before the size:
    // app-icon/common-16x16.png gives app-icon/common, 16 and 16.
    static const QRegularExpression sized(QStringLiteral(R"(^(.+)-(\d+)x(\d+)\.png$)"));
    const QRegularExpressionMatch match = sized.match(name);
    // A name without a size and a stem without a shape both end up as an empty function, so one
    // test covers them.
    const Shape shape = match.hasMatch() ? ShapeFor(match.captured(1)) : Shape();
    if (!shape) {
        std::fprintf(stderr, "image_painter: no shape for '%s'\n", qPrintable(name));
        return false;
    }
    const int width = match.captured(2).toInt();
    const int height = match.captured(3).toInt();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the transparent ground has to be written first.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Dividing by 100.0 keeps the fraction; 16 / 100 in integers would be 0. Width and height
        // scale separately, so a non-square size stretches the shape.
        painter.scale(width / 100.0, height / 100.0);
        shape(painter);
    }
    const QString path = QDir(folder).filePath(name);
    // The sub-folder part of the name is created too, since save does not make folders.
    if (!QDir().mkpath(QFileInfo(path).path()) || !image.save(path, "PNG")) {
        std::fprintf(stderr, "image_painter: cannot write '%s'\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: image_painter <output folder> <name>...\n");
        return 2;
    }
    bool allPainted = true;
    for (int i = 2; i < arguments.size(); ++i) {
        // Paint stands on the left of && so that a failed picture does not stop the remaining
        // ones.
        allPainted = Paint(arguments.at(1), arguments.at(i)) && allPainted;
    }
    return allPainted ? 0 : 1;
}
