#pragma once

#include <QtGlobal>

namespace ZolvaInstaller::Core::DownloadManager {

// Limits on one streamed file. A file longer than `maxBytes` (negative: no
// limit) is cut off as soon as its announced length or its data passes it;
// one that gains fewer than `minimumBytes` in any `windowMs` (0: no such
// rule) is cut off as stalled, so that a server sending a byte now and then
// cannot hold the download open for good.
struct TransferBounds {
    qint64 maxBytes = -1;
    qint64 minimumBytes = 0;
    int windowMs = 0;
};

} // namespace ZolvaInstaller::Core::DownloadManager
