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
};

// The names of the codes, in code order, for log lines; the last entry is empty.
const QString ResponseCodeText[13] = {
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
    "",
};

// The name of a code; the empty text for a value outside the table.
inline QString ResponseCodeName(ResponseCode code)
{
    const qint32 index = code;
    return index >= 0 && index < 12 ? ResponseCodeText[index] : ResponseCodeText[12];
}

// The result of a request: the code and, for GET and POST, the answer's body
// (also on failure). File downloads leave the body empty; a small file that
// arrived in one piece, in order, carries the SHA-256 of what was written
// (computed as the data arrived), so that it need not be read again to be
// checked. Every other result leaves it empty.
struct NetResponse {
    NetResponse() = default;
    NetResponse(ResponseCode code, QByteArray body = {}, QByteArray sha256 = {})
        : code(code), body(std::move(body)), sha256(std::move(sha256))
    {
    }

    ResponseCode code = RC_OK;
    QByteArray body;
    QByteArray sha256;
};

// The code of a transfer that ended with the network layer's error number
// `error` (not 0): connection, proxy and time-out errors are numbered below
// 200, content, protocol and server errors from 200 on.
inline ResponseCode TransferErrorCode(int error)
{
    return error < 200 ? RC_CONNECTION_SETUP_ERROR : RC_REQUESTED_CONTENT_ERROR;
}

// Registers the download values for queued signals and calls by name.
void RegisterDownloadMetaTypes();

} // namespace ZolvaInstaller::Core::DownloadManager

Q_DECLARE_METATYPE(ZolvaInstaller::Core::DownloadManager::NetResponse)
