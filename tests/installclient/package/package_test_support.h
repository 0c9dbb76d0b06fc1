#pragma once

#include "datamodel/payload/check_sum.h"
#include "installclient/package/file_receiver.h"
#include "tests/installclient/package/recording_download_manager.h"
#include "tests/support/environment_override.h"
#include "tests/support/http_test_server.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStringList>

namespace ZolvaInstaller::Testing {

// The SHA-256 checksum of `content`, as a manifest lists it.
inline DataModel::CheckSum Sha256Of(const QByteArray& content)
{
    DataModel::CheckSum checksum;
    checksum.SetAlgorithm(Core::ChecksumAlgorithm::Sha256);
    checksum.SetValue(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    return checksum;
}

// The keys of the JSON members written at the given indentation, in file
// order (the writers indent by four spaces per level).
inline QStringList KeysAtIndent(const QByteArray& text, int indent)
{
    QStringList keys;
    const QRegularExpression member(QString("^ {%1}\"([^\"]+)\":").arg(indent));
    for (const QString& line : QString::fromUtf8(text).split('\n')) {
        if (const QRegularExpressionMatch match = member.match(line); match.hasMatch()) {
            keys << match.captured(1);
        }
    }
    return keys;
}

// Files served by the test server on 127.0.0.1 and a file receiver on the
// (recording) download manager, with no proxy or suppression taken from the
// environment.
struct ServedFiles {
    // The targets of the GET requests the server received, in order.
    QStringList RequestedTargets() const
    {
        QStringList targets;
        for (const HttpRequestRecord& request : server.Requests("GET")) {
            targets << QString::fromUtf8(request.target);
        }
        return targets;
    }

    EnvironmentOverride noHttpProxy{"http_proxy", nullptr};
    EnvironmentOverride noAllProxy{"all_proxy", nullptr};
    EnvironmentOverride noSuppression{"ZOLVA_SUPPRESS_INTERNET_CONNECTION", nullptr};
    HttpTestServer server;
    RecordingDownloadManager manager;
    InstallClient::FileReceiver receiver{&manager};
};

} // namespace ZolvaInstaller::Testing
