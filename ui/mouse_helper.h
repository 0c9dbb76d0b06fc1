#pragma once

#include <QObject>
#include <QPointF>

namespace ZolvaInstaller::InstallClient::UI {

// The cursor for QML ("mouseHelper"): where it is on the screen, and an
// application-wide cursor shape pushed and popped in pairs by the caller.
// Main thread only.
class MouseHelper : public QObject {
    Q_OBJECT

public:
    explicit MouseHelper(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QPointF GetPosition() const;
    // `cursor` is a Qt::CursorShape; a value outside the shapes is refused
    // with a warning and pushes nothing.
    Q_INVOKABLE void OverrideCursor(int cursor) const;
    Q_INVOKABLE void RestoreCursor() const;
};

} // namespace ZolvaInstaller::InstallClient::UI
