#pragma once

#include "datamodel/indexed_list.h"

#include <QList>

namespace ZolvaInstaller::DataModel {

// The exit codes of a package's installer program that mean success, and
// those that mean success with a reboot required.
class ExitCodes {
public:
    // Append unless listed; a repeated code is logged as a warning.
    void PushBackSuccessExitCode(const qint32& code);
    void PushBackRebootRequiredExitCode(const qint32& code);

    QList<qint32> GetSuccessExitCodes() const { return successExitCodes.Items(); }
    QList<qint32> GetRebootRequiredExitCodes() const { return rebootRequiredExitCodes.Items(); }

    // Without listed success codes only 0 is a success; with them, exactly
    // the listed codes are.
    bool IsItSuccessExitCode(qint32 code) const;
    // Whether the code is listed; no code is when none are.
    bool IsItRebootRequiredExitCode(qint32 code) const { return rebootRequiredExitCodes.Items().contains(code); }

private:
    IndexedList<qint32, ListKey::Value> successExitCodes;
    IndexedList<qint32, ListKey::Value> rebootRequiredExitCodes;
};

} // namespace ZolvaInstaller::DataModel
