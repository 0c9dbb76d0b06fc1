#pragma once

#include "downloadmanager/transfer_bounds.h"

#include <QMetaType>
#include <QString>

#include <utility>

namespace ZolvaInstaller::Core::DownloadManager {

// One file to fetch: the source URL as the caller gives it (the URL
// replacement table is applied when the request is made), the target path
// and the limits of its transfer (none by default). A job is the same job
// whatever its limits.
struct Job {
    Job() = default;
    Job(QString source, QString target, const TransferBounds& limits = {})
        : url(std::move(source)), path(std::move(target)), bounds(limits)
    {
    }

    QString url;
    QString path;
    TransferBounds bounds;

    friend bool operator==(const Job& a, const Job& b) { return a.url == b.url && a.path == b.path; }
};

} // namespace ZolvaInstaller::Core::DownloadManager

Q_DECLARE_METATYPE(ZolvaInstaller::Core::DownloadManager::Job)
