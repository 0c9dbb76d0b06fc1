// The anonymous usage event after a run: the fields the facade registers,
// the conditions under which it is posted, and the two signals around it.
#include "installclient/facade/installer.h"

#include "core/core_constants.h"
#include "core/core_enums.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/utils/platform_info.h"
#include "datamodel/display/display.h"
#include "datamodel/package/unified_package_manifest.h"
#include "downloadmanager/i_reply_request.h"
#include "installclient/package/product.h"
#include "stat/single_register.h"
#include "stat/stat_sender.h"
#include "stat/vex_map_anonymous.h"
#include "stat/vex_poster.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QTimer>

#include <memory>
#include <thread>

namespace ZolvaInstaller::InstallClient {

using Core::Log;

namespace {

QString InstallStatusText(ExecutionStatus status)
{
    switch (status) {
    case ExecutionStatus::Success:
    case ExecutionStatus::SuccessWithFail:
        return QStringLiteral("success");
    case ExecutionStatus::Rollback:
    case ExecutionStatus::Fail:
        return QStringLiteral("fail");
    case ExecutionStatus::Cancel:
        return QStringLiteral("cancel");
    case ExecutionStatus::Unknown:
        break;
    }
    return {};
}

} // namespace

bool Installer::RegisterStatisticsFields(ExecutionStatus status)
{
    const QString installStatus = InstallStatusText(status);
    QString modeName;
    try {
        modeName = Core::EnumToString(installMode.load(), Core::installModeMap);
    } catch (const Core::CoreException& exception) {
        Log::LogWarning(QString("SendStatistics: exception occured during conversion of install mode '%1' to string: "
                                "'%2'")
                            .arg(int(installMode.load()))
                            .arg(exception.GetReason()));
        return false;
    }
    const DataModel::UnifiedPackageManifest* manifest = activeProduct->GetProductManifest();
    if (!manifest) {
        Log::LogWarning("SendStatistics: product manifest of the active product is NULL");
        return false;
    }
    // A display without an "en-us" resource gives an empty one.
    const DataModel::LocalizedResource english = manifest->GetDisplay().GetLocalizedResource("en-us");

    Core::Stat::SingleRegister& fields = Core::Stat::SingleRegister::Get();
    fields.RegField("ProductName", english.GetTitle() + " " + english.GetVersion());
    fields.RegField("InstallStatus", installStatus);
    fields.RegField("Platform", Core::Stat::GetPlatform());
    fields.RegField("PackageId", manifest->GetObjectId());
    fields.RegField("ProductTag", QString());
    fields.RegField("LicenseType", QString());
    fields.RegField("SupportCode", QString());
    fields.RegField("InstallMode", modeName);

    const QMap<QString, QString> mapped = Core::Stat::VexMapAnonymous().Map(fields.GetFields());
    Log::LogUserInfo(Core::dashLineLogSeparator);
    Log::LogUserInfo("Anonymous statistics fields: ");
    for (auto field = mapped.cbegin(); field != mapped.cend(); ++field) {
        if (field.key() != "EventKey") {
            Log::LogUserInfo(QString("    %1 = '%2'").arg(field.key(), field.value()));
        }
    }
    Log::LogUserInfo(Core::dashLineLogSeparator);
    return true;
}

void Installer::SendStatistics(ExecutionStatus status)
{
    emit StatisticsSendingStarted();
    if (!activeProduct) {
        Log::LogWarning("SendStatistics: activeProduct is NULL");
        emit StatisticsSendingFinished();
        return;
    }
    if (!RegisterStatisticsFields(status)) {
        emit StatisticsSendingFinished();
        return;
    }
    if (Core::Utils::IsInternetSuppressed()) {
        Log::LogUserInfo("Sending statistics is cancelled due to Internet connection is suppressed");
        emit StatisticsSendingFinished();
        return;
    }
    // The consent text promises that a refusal is kept: the event goes out
    // only with the user's yes, read from the stored answer when this run
    // asked nothing.
    if (yopaConsentStatus == YopaConsentStatus::Unknown) {
        LoadYopaConsentStatusFile();
    }
    if (yopaConsentStatus != YopaConsentStatus::Yes) {
        Log::LogUserInfo("SendStatistics: Anonymous statistics was not sent: no consent");
        emit StatisticsSendingFinished();
        return;
    }
    if (Core::Stat::StatSender::DisableSendingStatistics()) {
        emit StatisticsSendingFinished();
        return;
    }

    // The source check asks a name server, which may not answer for many
    // seconds: it runs on a thread of its own, and the statistics give up
    // when it has not answered within the budget. The thread holds only
    // its own copies, so it may outlive the facade; nothing waits for it.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto* watcher = new QFutureWatcher<bool>(this);
    auto answered = std::make_shared<bool>(false);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, answered] {
        watcher->deleteLater();
        if (!std::exchange(*answered, true)) {
            PostStatistics(watcher->result());
        }
    });
    QTimer::singleShot(statisticsSourceBudgetMs, watcher, [this, answered] {
        if (std::exchange(*answered, true)) {
            return;
        }
        Log::LogInfo(QString("SendStatistics: Anonymous statistics was not sent: the network source was not known "
                             "within %1 ms")
                         .arg(statisticsSourceBudgetMs));
        emit StatisticsSendingFinished();
    });
    watcher->setFuture(promise->future());
    std::thread([promise, probe = statisticsSourceProbe] {
        promise->addResult(Core::Stat::ExternalSource(probe));
        promise->finish();
    }).detach();
}

void Installer::PostStatistics(bool external)
{
    const bool regular = installMode != Core::InstallMode::None && installMode != Core::InstallMode::ConsoleWriter;
    if (!external || !regular) {
        Log::LogInfo(QString("SendStatistics: Anonymous statistics was not sent: ExternalSource=%1, RegularMode=%2")
                         .arg(int(external))
                         .arg(int(regular)));
        emit StatisticsSendingFinished();
        return;
    }

    Log::LogInfo("SendStatistics: Sending anonymous");
    Core::Stat::VexMapAnonymous mapper;
    Core::Stat::VexPoster poster;
    Core::DownloadManager::IReplyRequest* reply =
        Core::Stat::StatSender(&mapper, &poster)
            .Send(Core::Stat::SingleRegister::Get().GetFields(), downloadManager.get());
    if (!reply) {
        Log::LogInfo("SendStatistics: response is NULL");
        emit StatisticsSendingFinished();
        return;
    }
    // The facade keeps the handle until it reports, and drops it with
    // itself should that never happen.
    reply->setParent(this);
    connect(
        reply, &Core::DownloadManager::IReplyRequest::finished, reply,
        [this, reply](const Core::DownloadManager::NetResponse& response) {
            Log::LogInfo(QString("SendStatistics: sending anonymous statistics finished with result %1")
                             .arg(int(response.code)));
            reply->deleteLater();
            emit StatisticsSendingFinished();
        },
        Qt::DirectConnection);
}

} // namespace ZolvaInstaller::InstallClient
