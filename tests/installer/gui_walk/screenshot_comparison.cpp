/*
 * Decides whether a screenshot is close enough to its reference by counting the pixels that differ
 * beyond a tolerance. CompareScreenshot loads both pictures, gives up early if one is unreadable
 * or the sizes differ, and paints the masks of both into one grey image. It then walks the pixels
 * once, counting differences and colouring a copy of the shot, which is saved only if the count is
 * too high.
 */
#include "tests/installer/gui_walk/screenshot_comparison.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>

namespace ZolvaInstaller::Testing {

namespace {

// The name must end in ".png", which is not checked: four characters are cut off whatever they
// are.
QString MasksFileOf(const QString& pngFile)
{
    QString base = pngFile;
    base.chop(QStringLiteral(".png").size());
    return base + ".masks";
}

int ChannelDistance(QRgb one, QRgb other)
{
    // The largest of the three differences counts, not their sum, and alpha is ignored. White
    // against (255, 255, 200) gives 55.
    return std::max({std::abs(qRed(one) - qRed(other)), std::abs(qGreen(one) - qGreen(other)),
                     std::abs(qBlue(one) - qBlue(other))});
}

} // namespace

QList<QRect> ReadMasks(const QString& pngFile)
{
    QList<QRect> masks;
    QFile file(MasksFileOf(pngFile));
    if (!file.open(QIODevice::ReadOnly)) {
        return masks;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        in >> x >> y >> width >> height;
        if (in.status() == QTextStream::Ok && width > 0 && height > 0) {
            masks << QRect(x, y, width, height);
        }
        // Consuming the line end lets atEnd turn true right after the last region, and it passes
        // over blank lines.
        in.skipWhiteSpace();
    }
    return masks;
}

ScreenshotVerdict CompareScreenshot(const QString& shot, const QString& reference,
                                    const ScreenshotTolerance& tolerance)
{
    ScreenshotVerdict verdict;
    // Both pictures get 32 bits per pixel, so that their lines can be read as QRgb below. A
    // picture that failed to load stays null.
    const QImage actual = QImage(shot).convertToFormat(QImage::Format_RGB32);
    const QImage expected = QImage(reference).convertToFormat(QImage::Format_RGB32);
    if (actual.isNull() || expected.isNull()) {
        verdict.reason = actual.isNull() ? "the shot cannot be read" : "there is no reference " + reference;
        return verdict;
    }
    if (actual.size() != expected.size()) {
        verdict.reason = QString("the shot is %1x%2, the reference %3x%4")
                             .arg(actual.width())
                             .arg(actual.height())
                             .arg(expected.width())
                             .arg(expected.height());
        return verdict;
    }

    QImage masked(actual.size(), QImage::Format_Grayscale8);
    masked.fill(0);
    {
        // Painting merges overlapping masks and clips them to the picture. The inner scope ends
        // the painter before the pixels are read.
        QPainter painter(&masked);
        for (const QRect& mask : ReadMasks(shot) + ReadMasks(reference)) {
            painter.fillRect(mask, Qt::white);
        }
    }
    QImage diff = actual;
    int differing = 0;
    for (int y = 0; y < actual.height(); ++y) {
        const auto* one = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        const auto* other = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        const uchar* skip = masked.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(diff.scanLine(y));
        for (int x = 0; x < actual.width(); ++x) {
            if (skip[x] != 0) {
                // Masked pixels turn bluish: grey 200 becomes (100, 100, 228), and white reaches
                // 255 in blue without overflowing.
                out[x] = qRgb(qGray(out[x]) / 2, qGray(out[x]) / 2, 128 + qGray(out[x]) / 2);
            } else if (ChannelDistance(one[x], other[x]) > tolerance.channelTolerance) {
                out[x] = qRgb(255, 0, 0);
                ++differing;
            }
        }
    }
    // The limit itself still passes: with the default, 200 differing pixels match and 201 do not.
    verdict.matches = differing <= tolerance.maxDifferingPixels;
    if (!verdict.matches) {
        QString base = shot;
        base.chop(QStringLiteral(".png").size());
        verdict.diffFile = base + "-diff.png";
        diff.save(verdict.diffFile, "PNG");
        verdict.reason = QString("%1 pixels outside the masks differ from %2 (at most %3 may): see %4")
                             .arg(differing)
                             .arg(QFileInfo(reference).fileName())
                             .arg(tolerance.maxDifferingPixels)
                             .arg(verdict.diffFile);
    }
    return verdict;
}

} // namespace ZolvaInstaller::Testing
