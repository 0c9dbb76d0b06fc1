#pragma once

#include "downloadmanager/job.h"
#include "downloadmanager/net_response.h"

#include <QObject>

#include <memory>

class QFile;
class QMutex;
class QNetworkReply;

namespace ZolvaInstaller::Core::DownloadManager {

// One byte range of a file being downloaded: it writes the data of its range
// request at the range's own offset of the (pre-sized) target file. Only an
// answer that is exactly the range is accepted: status 206, a Content-Range
// naming this range (and the file's size), and a body of the range's length.
// Anything else fails the range instead of writing a wrong file.
class ChunkDownloader : public QObject {
    Q_OBJECT

public:
    // `fileSize` is the size of the whole file, which the answer's
    // Content-Range must name.
    ChunkDownloader(const Job& job, quint64 start, quint64 end, quint64 fileSize);
    ~ChunkDownloader() override;

    quint64 GetStart() const { return start; }
    quint64 GetEnd() const { return end; }
    quint64 Length() const { return end - start + 1; }

    // The running transfer of the range, replaced by every new request; the
    // range only listens to the current one.
    QNetworkReply* GetReply() const { return reply; }
    void SetReply(QNetworkReply* transfer);
    // Stops listening to the current transfer and aborts it.
    void AbortTransfer();

    friend bool operator==(const ChunkDownloader& a, const ChunkDownloader& b)
    {
        return a.start == b.start && a.end == b.end;
    }

signals:
    void ChunkDownloadCompleted(Core::DownloadManager::ResponseCode code);
    void UpdateProgress(unsigned long long bytesReceived);

public slots:
    void DataAvailable();
    void DataTransferCompleted();

private:
    // Empty when the answer is the range asked for, else why it is not.
    QString CheckAnswer(QNetworkReply* transfer) const;
    void Fail(ResponseCode code, const QString& why);

    QString url;
    QString path;
    std::shared_ptr<QFile> file;
    bool opened = false;
    std::shared_ptr<QMutex> fileMutex;
    quint64 start;
    quint64 end;
    quint64 fileSize;
    QNetworkReply* reply = nullptr;

    // State of the current transfer.
    bool answerChecked = false;
    quint64 written = 0;
    ResponseCode failure = RC_OK;
};

} // namespace ZolvaInstaller::Core::DownloadManager
