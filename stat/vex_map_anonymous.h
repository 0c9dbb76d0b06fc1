#pragma once

#include "stat/i_map.h"

namespace ZolvaInstaller::Core::Stat {

// Maps the registered fields to the anonymous event: EventId, EventKey,
// EventTime (empty), Id (the package id), ProductId ("[platform] product")
// and Message (a JSON object text with the product, licence, support code,
// combined install status and product tag). A field not registered reads as
// the empty text.
class VexMapAnonymous : public IMap {
public:
    QMap<QString, QString> Map(const QMap<QString, QString>& fields) override;

    // The run's outcome folded into one number: network (online 256, else
    // 512) + user interface (silent 16, cli 32) + result (success 1, cancel 2,
    // fail 3) + install mode (install 4096 ... download 20480, update 24576).
    static QString GetCombinedInstallStatus(QString status, QString uiMode, QString onlineFlag, QString installMode);
};

} // namespace ZolvaInstaller::Core::Stat
