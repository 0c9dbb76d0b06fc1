/*
 * Tracks which payloads are still to come and holds the download bar back while one is missing.
 */
#include "ui/payload_tally.h"

#include <algorithm>

namespace ZolvaInstaller::InstallClient::UI {

void PayloadTally::Started(const QStringList& urls)
{
    missing = QSet<QString>(urls.cbegin(), urls.cend());
}

void PayloadTally::Arrived(const QString& url)
{
    missing.remove(url);
}

void PayloadTally::Clear()
{
    missing.clear();
}

PayloadTally::Bar PayloadTally::Shown(quint64 current, quint64 total) const
{
    Bar bar;
    // A total of zero leaves the bar at 0 and avoids the division.
    if (total > 0) {
        bar.percentage = double(std::min(current, total) * 100 / total);
    }
    if (Missing()) {
        // With 200 of 200 bytes and one payload missing, 100 becomes 99 and totalKnown turns
        // false.
        bar.percentage = std::min(bar.percentage, 99.0);
        bar.totalKnown = current < total;
    }
    return bar;
}

} // namespace ZolvaInstaller::InstallClient::UI
