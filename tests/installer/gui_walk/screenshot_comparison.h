#pragma once

#include <QList>
#include <QRect>
#include <QString>

namespace ZolvaInstaller::Testing {

// A screenshot matches its reference when both have the same size and,
// outside the masks of either, at most `maxDifferingPixels` of its pixels
// differ, a pixel differing when one of its colour channels is more than
// `channelTolerance` away from the reference's (anti-aliasing and the
// scaling of text may move a few values, a changed control moves many).
struct ScreenshotTolerance {
    int channelTolerance = 48;
    int maxDifferingPixels = 200;
};

// The regions of a screenshot that hold run-specific text, from the
// "<shot>.masks" file beside it ("x y width height" per line); none without
// one.
QList<QRect> ReadMasks(const QString& pngFile);

struct ScreenshotVerdict {
    bool matches = false;
    QString reason;   // why not
    QString diffFile; // written when it does not match: the differing pixels in red
};

// Compares `shot` with `reference` (PNG files, masks beside each). A
// mismatch writes "<shot>-diff.png" beside the shot.
ScreenshotVerdict CompareScreenshot(const QString& shot, const QString& reference,
                                    const ScreenshotTolerance& tolerance = {});

} // namespace ZolvaInstaller::Testing
