#pragma once

#include <QObject>
#include <QString>

namespace ZolvaInstaller::InstallClient::UI {

// Small file-name services for QML ("utilitiesHelper").
class UtilitiesHelper : public QObject {
    Q_OBJECT

public:
    explicit UtilitiesHelper(QObject* parent = nullptr) : QObject(parent) {}

    // The folder part of `filePath`: the path without its last element, "."
    // for a bare file name.
    Q_INVOKABLE QString GetPath(const QString& filePath) const;
};

} // namespace ZolvaInstaller::InstallClient::UI
