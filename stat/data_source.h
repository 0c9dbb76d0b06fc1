#pragma once

#include "downloadmanager/download_fwd.h"

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

namespace ZolvaInstaller::Core::Stat {

// Whether the machine sits inside the maker's network.
enum class DataSource { Internal = 1, External = 2 };

// How the machine is asked: its local domain name, and a blocking look-up of
// a host name. Tests hand in their own, so no real name server is asked.
struct SourceProbe {
    std::function<QString()> localDomainName;
    std::function<QList<QHostAddress>(const QString& host)> lookUp;

    // The system's: QHostInfo::localDomainName and QHostInfo::fromName.
    static SourceProbe System();
};

QString GetPlatform();

// True when the machine is outside the maker's network (only then is the
// event sent); false while network access is suppressed.
bool ExternalSource(const SourceProbe& probe = SourceProbe::System());
// Internal when the local domain name holds the maker's domain word (no
// look-up then), else what the probe host says.
DataSource GetDataSource(const SourceProbe& probe = SourceProbe::System());
// Internal when the probe host resolves to the internal address (IPv4 only).
DataSource GetSourceByService(const SourceProbe& probe = SourceProbe::System());

// Sends the anonymous event for the registered fields when the machine is
// outside the maker's network and sending is not switched off; null when
// nothing was sent.
DownloadManager::IReplyRequest* SendAnonymousStatistics(const QMap<QString, QString>& fields,
                                                        DownloadManager::IDownloadManager* manager,
                                                        const SourceProbe& probe = SourceProbe::System());

} // namespace ZolvaInstaller::Core::Stat
