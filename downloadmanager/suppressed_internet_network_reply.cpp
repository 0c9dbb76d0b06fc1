/*
 * Serves an in-memory body through the QNetworkReply interface. The constructor sets status,
 * headers and error; Post stores the body, opens the device and starts a chain of zero timers and
 * one queued signal that ends in readyRead and finished. Without Post there is nothing to read and
 * no signal follows. Reads move a single offset through the body, which Post sets back to the
 * start.
 */
#include "downloadmanager/suppressed_internet_network_reply.h"

#include <QTimer>

#include <algorithm>
#include <cstring>

namespace ZolvaInstaller::Core::DownloadManager {

SuppressedInternetNetworkReply::SuppressedInternetNetworkReply(int httpStatus, const QString& reasonPhrase,
                                                               const QString& contentType,
                                                               QNetworkReply::NetworkError error,
                                                               const QString& errorText, QObject* parent)
    : QNetworkReply(parent)
{
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, httpStatus);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, reasonPhrase);
    setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    setError(error, errorText);
    this->errorText = errorText;
    connect(this, &SuppressedInternetNetworkReply::finishedInternalSignal, this,
            &SuppressedInternetNetworkReply::finishedInternalSlot, Qt::QueuedConnection);
}

void SuppressedInternetNetworkReply::Post(const QByteArray& data)
{
    content = data;
    offset = 0;
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // Opening clears the device's error text; the reply keeps its own.
    setError(error(), errorText);
    setHeader(QNetworkRequest::ContentLengthHeader, qint64(content.size()));
    QTimer::singleShot(0, this, &SuppressedInternetNetworkReply::finishedInternalSignal);
}

void SuppressedInternetNetworkReply::finishedInternalSlot()
{
    // Both timers are due at once and readyRead is scheduled first, so a listener can read the
    // body before it hears of the end.
    QTimer::singleShot(0, this, &SuppressedInternetNetworkReply::readyRead);
    QTimer::singleShot(0, this, [this] {
        // Marked finished before the signal, so that isFinished() agrees with it.
        setFinished(true);
        emit finished();
    });
}

qint64 SuppressedInternetNetworkReply::bytesAvailable() const
{
    return (content.size() - offset) + QNetworkReply::bytesAvailable();
}

qint64 SuppressedInternetNetworkReply::readData(char* data, qint64 maxSize)
{
    // The end is -1, not 0: a 10-byte body read in blocks of 8 gives 8, then 2, then -1, and an
    // empty body gives -1 at once.
    if (offset >= content.size()) {
        return -1;
    }
    const qint64 count = std::min<qint64>(maxSize, content.size() - offset);
    if (count > 0) {
        std::memcpy(data, content.constData() + offset, size_t(count));
        offset += count;
    }
    return count;
}

qint64 SuppressedInternetNetworkReply::writeData(const char*, qint64)
{
    return 0;
}

} // namespace ZolvaInstaller::Core::DownloadManager
