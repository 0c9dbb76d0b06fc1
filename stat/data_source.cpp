/*
 * Decides whether the machine is inside the internal network and sends the anonymous event only
 * from outside it. The local domain name is tried first, then the address of a probe host;
 * whatever neither recognises counts as external. Both questions go through the SourceProbe, so
 * the decision can be run without a real network.
 */
#include "stat/data_source.h"

#include "core/log/log.h"
#include "core/utils/platform_info.h"
#include "stat/stat_sender.h"
#include "stat/stat_settings.h"
#include "stat/vex_map_anonymous.h"
#include "stat/vex_poster.h"

#include <QHostInfo>

namespace ZolvaInstaller::Core::Stat {

SourceProbe SourceProbe::System()
{
    return SourceProbe{[] { return QHostInfo::localDomainName(); },
                       [](const QString& host) { return QHostInfo::fromName(host).addresses(); }};
}

QString GetPlatform()
{
    return StatSettings::Built().platform;
}

bool ExternalSource(const SourceProbe& probe)
{
    // Returns before the probe is used, so no name look-up takes place. False here means only that
    // nothing is to be sent, not that the machine was found to be internal.
    if (Utils::IsInternetSuppressed()) {
        Log::LogInfo("ExternalSource: Statistics source cannot be detected due to Internet connection is suppressed");
        return false;
    }
    return GetDataSource(probe) == DataSource::External;
}

DataSource GetDataSource(const SourceProbe& probe)
{
    // Calling an empty std::function would throw, so a probe without this function reads as having
    // no domain name.
    const QString domain = probe.localDomainName ? probe.localDomainName() : QString();
    if (!domain.isEmpty() && domain.contains(StatSettings::Built().domainPattern, Qt::CaseInsensitive)) {
        Log::LogInfo("ExternalSource: Source is resolved by domain name => Source is internal");
        return DataSource::Internal;
    }
    return GetSourceByService(probe);
}

DataSource GetSourceByService(const SourceProbe& probe)
{
    const StatSettings& settings = StatSettings::Built();
    // A missing look-up function and a failed look-up both give an empty list, which ends as
    // External.
    const QList<QHostAddress> addresses =
        probe.lookUp ? probe.lookUp(settings.serviceSourceDetection) : QList<QHostAddress>();
    for (const QHostAddress& address : addresses) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol) {
            continue;
        }
        const QString text = address.toString();
        Log::LogInfo(QString("ExternalSource: resolved ip: %1 ").arg(text));
        // Compared as text, so the setting must be written in the dotted form that toString gives.
        // One matching address among several is enough.
        if (text == settings.serviceSourceIp) {
            Log::LogInfo("ExternalSource: Source is resolved by internal Zolva host => Source is internal");
            return DataSource::Internal;
        }
    }
    Log::LogInfo("ExternalSource: Internal Zolva host isn't resolved => Source is external");
    return DataSource::External;
}

DownloadManager::IReplyRequest* SendAnonymousStatistics(const QMap<QString, QString>& fields,
                                                        DownloadManager::IDownloadManager* manager,
                                                        const SourceProbe& probe)
{
    // The switch is tested first, which spares a switched-off run the blocking look-up.
    if (StatSender::DisableSendingStatistics() || !ExternalSource(probe)) {
        return nullptr;
    }
    // Both live on the stack and are only borrowed by the sender, so the request returned must not
    // depend on them after this call.
    VexMapAnonymous mapper;
    VexPoster poster;
    return StatSender(&mapper, &poster).Send(fields, manager);
}

} // namespace ZolvaInstaller::Core::Stat
