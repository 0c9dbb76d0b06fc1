/*
 * Pins what two small QML helper classes answer: the folder part of a file path, a stack of
 * override cursors and the cursor's position. The cursor tests work on state Qt holds for the
 * whole application, so a QGuiApplication must exist, and the stacking test checks that it starts
 * and ends with no override cursor.
 */
#include "ui/mouse_helper.h"
#include "ui/utilities_helper.h"

#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace ZolvaInstaller::InstallClient::UI {
namespace {

TEST(UtilitiesHelperTest, PathIsTheFolderPart)
{
    const struct {
        QString file;
        QString folder;
    } cases[] = {
        {"/opt/zolva/licence.txt", "/opt/zolva"},
        {"/licence.txt", "/"},
        {"licence.txt", "."},
        {"docs/licence.txt", "docs"},
    };
    const UtilitiesHelper helper;
    for (const auto& c : cases) {
        EXPECT_EQ(helper.GetPath(c.file), c.folder) << c.file.toStdString();
    }
}

TEST(MouseHelperTest, OverrideCursorsStackAndUnknownShapesAreRefused)
{
    const MouseHelper helper;
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);

    helper.OverrideCursor(Qt::WaitCursor);
    helper.OverrideCursor(Qt::PointingHandCursor);
    // No Qt::CursorShape has this value; were it pushed, the top would not be the pointing hand.
    helper.OverrideCursor(9999);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);

    helper.RestoreCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    helper.RestoreCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(MouseHelperTest, PositionIsTheCursorOnTheScreen)
{
    QCursor::setPos(12, 34);
    EXPECT_EQ(MouseHelper().GetPosition(), QPointF(12, 34));
}

} // namespace
} // namespace ZolvaInstaller::InstallClient::UI
