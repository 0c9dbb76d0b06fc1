#pragma once

#include <QtGlobal>

namespace ZolvaInstaller::Core::DownloadManager {

// Limits on one downloaded file, for a single file (ReplyRequestFile) and for
// every file of a multi-file download (Job::bounds). A file longer than
// `maxBytes` (negative: no limit) is cut off as soon as its announced length
// or its data passes it; one that gains fewer than `minimumBytes` in any
// `windowMs` (0: no such rule) is cut off as stalled, so that a server
// sending a byte now and then cannot hold the download open for good; one
// that is not complete `deadlineMs` after its start (0: no deadline) is cut
// off whatever its pace. A file of a multi-file download counts its deadline
// from each start or resume; a file that changes on the server and starts
// over keeps the clock it had. Cut off for its length the file ends with
// RC_REQUESTED_CONTENT_ERROR, for its pace or deadline with RC_TIMEOUT_ERROR.
struct TransferBounds {
    qint64 maxBytes = -1;
    qint64 minimumBytes = 0;
    int windowMs = 0;
    int deadlineMs = 0;

    bool LimitsLength() const { return maxBytes >= 0; }
    bool LimitsPace() const { return minimumBytes > 0 && windowMs > 0; }
    bool HasDeadline() const { return deadlineMs > 0; }

    // The bounds of a file whose size the caller knows from a signed list
    // (`expectedSize` bytes; 0 or less when the list names none): no more
    // than that size, at least 16 KiB a minute, and at most 30 minutes plus
    // the time the size takes at 32 KiB a second (6 hours when the size is
    // not known).
    static TransferBounds ForExpectedSize(qint64 expectedSize);
};

} // namespace ZolvaInstaller::Core::DownloadManager
