#pragma once

#include <QHash>
#include <QString>

namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
} // namespace ZolvaInstaller::MetaVariables

namespace ZolvaInstaller::Stowkeeper::Sequence {

// What the installation-paths check asks of the file system about volumes.
class IVolumeTable {
public:
    virtual ~IVolumeTable() = default;
    // The root of the volume that holds the existing folder; throws
    // CoreException when the volume is not usable.
    virtual QString RootOf(const QString& folder) const = 0;
    // Bytes free for this process on the volume of that root.
    virtual quint64 FreeBytes(const QString& root) const = 0;
};

// The real file system.
class SystemVolumeTable : public IVolumeTable {
public:
    QString RootOf(const QString& folder) const override;
    quint64 FreeBytes(const QString& root) const override;
};

// Checks that every location of `needs` (path template -> bytes) can be
// written and that each volume has room for the needs of all its locations
// together. Templates are resolved through `variables`; a location that does
// not exist yet is judged by its deepest existing folder. Every location is
// checked before any volume's space; the first problem throws CoreException.
void VerifyInstallationPaths(const QHash<QString, qint64>& needs, MetaVariables::MetaVariablesManager& variables,
                             const IVolumeTable& volumes);

} // namespace ZolvaInstaller::Stowkeeper::Sequence
