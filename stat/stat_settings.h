#pragma once

#include <QString>

namespace ZolvaInstaller::Core::Stat {

// The statistics settings the program was built with.
struct StatSettings {
    QString releaseUrl;
    QString debugUrl;
    QString eventKey;
    QString eventTypeId;
    QString domainId;
    QString platform;
    QString serviceSourceDetection;
    QString serviceSourceIp;
    QString domainPattern;

    static const StatSettings& Built();
};

// The session identifier every event carries.
inline const char* const statSessionId = "00000000-0000-0000-0000-000000000001";

// `text` with the event key taken out, for log lines.
QString HideEventKey(QString text);

} // namespace ZolvaInstaller::Core::Stat
