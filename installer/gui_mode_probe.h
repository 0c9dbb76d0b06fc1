#pragma once

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {
class CheckSum;
}

namespace ZolvaInstaller::InstallClient {

// Whether a display can be used: a copy of the installer, verified against
// `checksums` and started with "--detect-display" (and the log folder of
// this run), starts within 5 s and ends normally with code 0 within 5 s
// more. Nothing is started when the executable fails its checksum.
bool GuiModeIsAvailable(const QString& installerPath, const QList<DataModel::CheckSum>& checksums);

} // namespace ZolvaInstaller::InstallClient
