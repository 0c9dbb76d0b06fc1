/*
 * Gives QML the global cursor position and Qt's application-wide stack of override cursors.
 */
#include "ui/mouse_helper.h"

#include "core/log/log.h"

#include <QCursor>
#include <QGuiApplication>

namespace ZolvaInstaller::InstallClient::UI {

QPointF MouseHelper::GetPosition() const
{
    return QPointF(QCursor::pos());
}

void MouseHelper::OverrideCursor(int cursor) const
{
    // A refused shape pushes nothing, so a restore made for it would pop an earlier override.
    // Bitmap and custom cursors lie above LastCursor and are refused too.
    if (cursor < Qt::ArrowCursor || cursor > Qt::LastCursor) {
        Core::Log::LogWarning("<MouseHelper>: {} is not a cursor shape; the cursor is not changed", cursor);
        return;
    }
    QGuiApplication::setOverrideCursor(QCursor(static_cast<Qt::CursorShape>(cursor)));
}

void MouseHelper::RestoreCursor() const
{
    QGuiApplication::restoreOverrideCursor();
}

} // namespace ZolvaInstaller::InstallClient::UI
