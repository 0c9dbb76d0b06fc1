/*
 * Brings a handle's early failure back to its caller as `finished`.
 */
#include "downloadmanager/i_reply_request.h"

#include "downloadmanager/job.h"

namespace ZolvaInstaller::Core::DownloadManager {

void RegisterDownloadMetaTypes()
{
    qRegisterMetaType<NetResponse>("NetResponse");
    qRegisterMetaType<Job>("Job");
}

IReplyRequest::IReplyRequest()
{
    RegisterDownloadMetaTypes();
    // Queued even within one thread, so the result waits for the event loop of the thread the
    // handle lives in.
    connect(this, &IReplyRequest::finishedInternalQueued, this, &IReplyRequest::downloadCompleteInternalQueued,
            Qt::QueuedConnection);
}

void IReplyRequest::downloadCompleteInternalQueued(NetResponse mNetResponse)
{
    emit finished(mNetResponse);
}

} // namespace ZolvaInstaller::Core::DownloadManager
