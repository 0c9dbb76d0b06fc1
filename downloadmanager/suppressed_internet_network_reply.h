#pragma once

#include <QByteArray>
#include <QNetworkReply>

namespace ZolvaInstaller::Core::DownloadManager {

// A canned answer that behaves like a failed transfer: status, reason,
// content type and error are set at construction, the body by Post. Nothing
// is sent anywhere. A caller that connects right after receiving it still
// gets, each on a later event-loop turn, readyRead and then finished. It never
// emits errorOccurred: the error is read through error() and errorString().
class SuppressedInternetNetworkReply : public QNetworkReply {
    Q_OBJECT

public:
    SuppressedInternetNetworkReply(int httpStatus, const QString& reasonPhrase, const QString& contentType,
                                   QNetworkReply::NetworkError error, const QString& errorText,
                                   QObject* parent = nullptr);

    // Loads the body and schedules the signals.
    void Post(const QByteArray& data);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    void abort() override {}

signals:
    void finishedInternalSignal();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private slots:
    void finishedInternalSlot();

private:
    QByteArray content;
    qint64 offset = 0;
    QString errorText;
};

} // namespace ZolvaInstaller::Core::DownloadManager
