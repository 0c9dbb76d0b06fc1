#pragma once

#include "installclient/sequence/payload_data.h"

#include <QObject>
#include <QString>

namespace ZolvaInstaller::InstallClient {

// Hashes files for the payload collector on a thread of its own. It keeps no
// state: each request carries its entry, and requests are served one at a
// time in the order they were made. A stop reaches it only as the
// interruption request of its thread, tested at the start of each check.
// Nothing thrown by hashing, copying or deleting leaves its slots.
class ChecksumWorker : public QObject {
    Q_OBJECT

public:
    ChecksumWorker();

signals:
    // The final result of a downloaded file.
    void ChecksumVerified(const QString& path, bool ok);
    // The result of a file that was there, or could be copied, before any
    // download.
    void ExistingFileVerificationCompleted(QString url, QString path, bool ok);
    // Requests, emitted by the collector and served in the worker's thread.
    void Check(const ZolvaInstaller::InstallClient::PayloadData& payload);
    void CheckExisting(const ZolvaInstaller::InstallClient::PayloadData& payload);

public slots:
    // Verifies a downloaded file; a file that fails is deleted.
    void VerifyDownloaded(const ZolvaInstaller::InstallClient::PayloadData& payload);
    // Trusts the destination when it matches its checksum, else takes the
    // local copy when that matches (or no checksum is known). A bad existing
    // destination is left in place.
    void VerifyExisting(const ZolvaInstaller::InstallClient::PayloadData& payload);
};

} // namespace ZolvaInstaller::InstallClient
