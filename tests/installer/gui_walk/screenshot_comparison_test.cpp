// The comparison of a walk's screenshots with their references: what it
// lets pass (masked regions, small deviations) and what it catches.
#include "tests/installer/gui_walk/screenshot_comparison.h"
#include "tests/support/temp_tree.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

namespace ZolvaInstaller::Testing {
namespace {

// A small window-like picture: a header band and a button.
QImage Picture()
{
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(QColor("#FFFFFF"));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 320, 30), QColor("#F7F8FA"));
    painter.fillRect(QRect(200, 140, 100, 28), QColor("#0068B5"));
    return image;
}

// A failed assertion here leaves only this helper, and the calling test goes on. Without masks no
// file is written, so those cases also cover a picture that has no masks file.
void Save(const QImage& image, const QString& file, const QString& masks = QString())
{
    ASSERT_TRUE(image.save(file, "PNG"));
    if (!masks.isEmpty()) {
        WriteFileAt(file.chopped(4) + ".masks", masks.toUtf8());
    }
}

// One row of the table below. The masks are the literal content of the file beside each picture,
// and an empty string means no file.
struct ComparisonCase {
    const char* name;
    std::function<void(QImage&)> change; // of the shot
    QString shotMasks;
    QString referenceMasks;
    bool matches;
};

class ScreenshotComparison : public ::testing::TestWithParam<ComparisonCase> {};

TEST_P(ScreenshotComparison, PassesOnlyWhatItShould)
{
    const TempTree tree;
    const QString reference = tree.Join("reference.png");
    const QString shot = tree.Join("shot.png");
    // Shot and reference start from the same picture, so `change` is the only source of
    // differences.
    Save(Picture(), reference, GetParam().referenceMasks);
    QImage changed = Picture();
    GetParam().change(changed);
    Save(changed, shot, GetParam().shotMasks);

    const ScreenshotVerdict verdict = CompareScreenshot(shot, reference);
    EXPECT_EQ(verdict.matches, GetParam().matches) << verdict.reason.toStdString();
    if (!GetParam().matches) {
        EXPECT_EQ(verdict.diffFile, tree.Join("shot-diff.png"));
        const QImage diff(verdict.diffFile);
        ASSERT_FALSE(diff.isNull()) << "a mismatch writes its diff image";
        // The point (250, 150) lies in the button, which spans x 200 to 299 and y 140 to 167. It
        // is also right of the partial mask, which ends at x 247, so it is red in each mismatching
        // case.
        EXPECT_EQ(diff.pixelColor(250, 150), QColor(255, 0, 0)) << "a differing pixel is red";
        EXPECT_FALSE(verdict.reason.isEmpty());
    } else {
        EXPECT_FALSE(QFile::exists(tree.Join("shot-diff.png")));
    }
}

// The button's text moving or a control changing colour: 100 x 28 pixels.
void RecolourButton(QImage& image)
{
    // Red goes from 0 to 160, far beyond the default channel tolerance of 48, and 2800 pixels are
    // well over the 200 allowed.
    QPainter(&image).fillRect(QRect(200, 140, 100, 28), QColor("#A0A0A0"));
}

// The full mask "198 138 104 32" covers the button with a margin of 2 pixels. The partial one is
// 50 wide and leaves 52 of the button's columns bare, which is 52 x 28 = 1456 differing pixels and
// still too many.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenshotComparison,
    ::testing::Values(
        ComparisonCase{"Identical", [](QImage&) {}, "", "", true},
        ComparisonCase{"ChangedControl", RecolourButton, "", "", false},
        ComparisonCase{"ChangeMaskedInTheShot", RecolourButton, "198 138 104 32\n", "", true},
        ComparisonCase{"ChangeMaskedInTheReference", RecolourButton, "", "198 138 104 32\n", true},
        ComparisonCase{"ChangePartlyMasked", RecolourButton, "198 138 50 32\n", "", false},
        ComparisonCase{"SlightShadeEverywhere",
                       [](QImage& image) {
                           for (int y = 0; y < image.height(); ++y) {
                               for (int x = 0; x < image.width(); ++x) {
                                   const QColor colour = image.pixelColor(x, y);
                                   // A factor of 110 divides the brightness by 1.1, so white drops
                                   // from 255 to about 232. All 57600 pixels change, but each
                                   // stays within the channel tolerance and none is counted.
                                   image.setPixelColor(x, y, colour.darker(110));
                               }
                           }
                       },
                       "", "", true},
        ComparisonCase{"AFewStrayPixels",
                       [](QImage& image) {
                           for (int n = 0; n < 150; ++n) {
                               // Every second pixel of row 100 turns black, from x 0 to 298, on
                               // white ground between header and button. Each of the 150 exceeds
                               // the channel tolerance, but together they stay below the 200
                               // allowed.
                               image.setPixelColor(n * 2, 100, Qt::black);
                           }
                       },
                       "", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenshotComparisonInput, ASizeOrAReferenceThatIsNotThereFails)
{
    const TempTree tree;
    Save(Picture(), tree.Join("shot.png"));
    // The larger picture is the same one at twice the size, so only the size check can turn it
    // down.
    Save(Picture().scaled(640, 360), tree.Join("larger.png"));
    const ScreenshotVerdict larger = CompareScreenshot(tree.Join("shot.png"), tree.Join("larger.png"));
    EXPECT_FALSE(larger.matches);
    EXPECT_EQ(larger.reason, "the shot is 320x180, the reference 640x360");
    // A file that does not exist loads as a null image, which gives the reason about the reference
    // and not the one about sizes.
    const ScreenshotVerdict missing = CompareScreenshot(tree.Join("shot.png"), tree.Join("none.png"));
    EXPECT_FALSE(missing.matches);
    EXPECT_TRUE(missing.reason.startsWith("there is no reference")) << missing.reason.toStdString();
}

TEST(ScreenshotComparisonInput, MasksAreReadLineByLine)
{
    const TempTree tree;
    // The blank line must not end the reading or add a region, and the last line is well formed
    // but has a width of 0.
    Save(Picture(), tree.Join("shot.png"), "1 2 3 4\n10 20 30 40\n\n5 5 0 9\n");
    EXPECT_EQ(ReadMasks(tree.Join("shot.png")), (QList<QRect>{QRect(1, 2, 3, 4), QRect(10, 20, 30, 40)}))
        << "an empty region is no mask";
    // A picture without a masks file gives an empty list, not an error.
    EXPECT_EQ(ReadMasks(tree.Join("none.png")), QList<QRect>());
}

} // namespace
} // namespace ZolvaInstaller::Testing
