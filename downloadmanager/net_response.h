#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <utility>

namespace ZolvaInstaller::Core::DownloadManager {

// The result of a request or a download.
enum ResponseCode : qint32 {
    RC_OK = 0,
    RC_ERROR = 1,
    RC_CANCELED = 2,
    RC_FILE_SYSTEM_ERROR = 3,
    RC_RESOURCE_NOT_EXIST = 4,
    RC_NETWORK_ERROR = 5,
    RC_TIMEOUT_ERROR = 6,
    RC_AUTORIZATION_ERROR = 7,
    RC_JOB_NOT_EXIST_ERROR = 8,
    RC_CHECKSUM_MISMATCH_ERROR = 9,
    RC_CONNECTION_SETUP_ERROR = 10,
    RC_REQUESTED_CONTENT_ERROR = 11,
    // The server answered, but its redirects never lead to the file: they
    // go on and on, or lead from https to http. Trying again meets the same.
    RC_REDIRECT_ERROR = 12,
};

// The names of the codes, in code order, for log lines; the last entry is empty.
const QString ResponseCodeText[14] = {
    "RC_OK",
    "RC_ERROR",
    "RC_CANCELED",
    "RC_FILE_SYSTEM_ERROR",
    "RC_RESOURCE_NOT_EXIST",
    "RC_NETWORK_ERROR",
    "RC_TIMEOUT_ERROR",
    "RC_AUTORIZATION_ERROR",
    "RC_JOB_NOT_EXIST_ERROR",
    "RC_CHECKSUM_MISMATCH_ERROR",
    "RC_CONNECTION_SETUP_ERROR",
    "RC_REQUESTED_CONTENT_ERROR",
    "RC_REDIRECT_ERROR",
    "",
};

// The name of a code; the empty text for a value outside the table.
inline QString ResponseCodeName(ResponseCode code)
{
    const qint32 index = code;
    return index >= 0 && index < 13 ? ResponseCodeText[index] : ResponseCodeText[13];
}

// The result of a request: the code and, for GET and POST, the answer's body
// (also on failure). File downloads leave the body empty; a small file that
// arrived in one piece, in order, carries the SHA-256 of what was written
// (computed as the data arrived), so that it need not be read again to be
// checked. Every other result leaves it empty. A file download that failed
// tells how many bytes of the file arrived in its last try; -1 where none
// were counted; and whether that try never reached the server at all (the
// connection refused, the host not found, the network down).
struct NetResponse {
    NetResponse() = default;
    NetResponse(ResponseCode code, QByteArray body = {}, QByteArray sha256 = {})
        : code(code), body(std::move(body)), sha256(std::move(sha256))
    {
    }

    ResponseCode code = RC_OK;
    QByteArray body;
    QByteArray sha256;
    qint64 arrived = -1;
    bool serverNotReached = false;
};

// The network layer's numbers of the two redirect errors
// (QNetworkReply::TooManyRedirectsError and InsecureRedirectError; checked
// where those are known).
constexpr int redirectLoopError = 10;
constexpr int insecureRedirectError = 11;

// The code of a transfer that ended with the network layer's error number
// `error` (not 0): connection, proxy and time-out errors are numbered below
// 200, content, protocol and server errors from 200 on. Redirects that never
// end (10) or that lead from https to http (11) are numbered among the
// first, but the server did answer.
inline ResponseCode TransferErrorCode(int error)
{
    if (error == redirectLoopError || error == insecureRedirectError) {
        return RC_REDIRECT_ERROR;
    }
    return error < 200 ? RC_CONNECTION_SETUP_ERROR : RC_REQUESTED_CONTENT_ERROR;
}

// Registers the download values for queued signals and calls by name.
void RegisterDownloadMetaTypes();

} // namespace ZolvaInstaller::Core::DownloadManager

Q_DECLARE_METATYPE(ZolvaInstaller::Core::DownloadManager::NetResponse)
