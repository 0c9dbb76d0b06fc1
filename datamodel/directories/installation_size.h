#pragma once

#include <QString>

namespace ZolvaInstaller::DataModel {

// Space a package needs in a location outside its installation directory
// (a location template such as [Temp]).
class InstallationSize {
public:
    InstallationSize() = default;
    InstallationSize(const QString& location, qint64 size) : location(location), size(size) {}

    void SetLocation(const QString& location) { this->location = location; }
    void SetSize(const qint64& size) { this->size = size; }

    QString GetLocation() const { return location; }
    qint64 GetSize() const { return size; }

private:
    QString location;
    qint64 size = 0;
};

} // namespace ZolvaInstaller::DataModel
