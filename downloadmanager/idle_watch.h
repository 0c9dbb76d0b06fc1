#pragma once

#include <QNetworkRequest>

class QNetworkReply;

namespace ZolvaInstaller::Core::DownloadManager {

// A request's transfer time-out (QNetworkRequest::setTransferTimeout: how
// long it may go without data, from its start on) kept on the time the
// process runs (RunningClock) instead of by the network layer, whose clock
// goes on while the process is stopped: a run continued after a Ctrl-Z
// would end every transfer it had at once, blaming the server. Returns the
// request to send: without the network layer's time-out, with its limit
// noted for IdleLimitOf.
QNetworkRequest TakeOverTransferTimeout(const QNetworkRequest& request);

// Ends `reply` as the network layer ends a request whose transfer time-out
// passed (aborted: QNetworkReply::OperationCanceledError) once it has gone
// the limit `request` names (TakeOverTransferTimeout) without any sign of
// the server: its headers, data, a redirect, or progress of what it is
// sent. Nothing for a request without a limit.
void WatchIdle(QNetworkReply& reply, const QNetworkRequest& request);

// The transfer time-out `transfer`'s request was made with, in
// milliseconds (0 for none), wherever it is kept.
int IdleLimitOf(const QNetworkReply& transfer);

} // namespace ZolvaInstaller::Core::DownloadManager
