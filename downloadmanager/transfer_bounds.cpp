/*
 * Turns an expected file size into concrete limits for one download.
 */
#include "downloadmanager/transfer_bounds.h"

#include <algorithm>
#include <limits>

namespace ZolvaInstaller::Core::DownloadManager {

namespace {

constexpr qint64 paceBytes = 16 * 1024;
constexpr int paceWindowMs = 60 * 1000;
constexpr qint64 baseDeadlineMs = 30ll * 60 * 1000;
constexpr qint64 unknownSizeDeadlineMs = 6ll * 60 * 60 * 1000;
constexpr qint64 slowestBytesPerSecond = 32 * 1024;

} // namespace

TransferBounds TransferBounds::ForExpectedSize(qint64 expectedSize)
{
    TransferBounds bounds;
    bounds.minimumBytes = paceBytes;
    bounds.windowMs = paceWindowMs;
    // `maxBytes` keeps its default of -1 here, so the length has no limit.
    if (expectedSize <= 0) {
        bounds.deadlineMs = int(unknownSizeDeadlineMs);
        return bounds;
    }
    bounds.maxBytes = expectedSize;
    // The division comes first and drops part seconds: 100 MiB takes 3200 s, which with the base
    // gives 5,000,000 ms.
    const qint64 transferMs = expectedSize / slowestBytesPerSecond * 1000;
    bounds.deadlineMs = int(std::min<qint64>(baseDeadlineMs + transferMs, std::numeric_limits<int>::max()));
    return bounds;
}

} // namespace ZolvaInstaller::Core::DownloadManager
