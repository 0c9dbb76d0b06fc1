#pragma once

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {
class CheckSum;
}

namespace ZolvaInstaller::InstallClient {

// What the display probe found.
struct GuiModeAnswer {
    bool available = false;
    // Why no copy of the installer was started, as one sentence that names
    // the program: the signed manifest lists none, or no checksum for it, or
    // the file is missing or does not match, or the checked file could not
    // be started (it changed after its check). Empty when a copy was started
    // (whether it found a display or not).
    QString unverified;
};

// Whether a display can be used: a copy of the installer, verified against
// `checksums` and started with "--detect-display" (and the log folder of
// this run), starts within 5 s and ends normally with code 0 within 5 s
// more. Nothing is started when the executable fails its checksum, and what
// starts is the file that was checked (or its private copy when others may
// change it), never whatever its path names by then.
GuiModeAnswer GuiModeIsAvailable(const QString& installerPath, const QList<DataModel::CheckSum>& checksums);

} // namespace ZolvaInstaller::InstallClient
