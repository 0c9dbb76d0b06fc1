#pragma once

#include "downloadmanager/net_response.h"
#include "tests/support/environment_override.h"

#include <QByteArray>
#include <QSignalSpy>

#include <ostream>

namespace ZolvaInstaller::Core::DownloadManager {
inline void PrintTo(ResponseCode code, std::ostream* out)
{
    *out << ResponseCodeName(code).toStdString() << " (" << int(code) << ")";
}
} // namespace ZolvaInstaller::Core::DownloadManager

namespace ZolvaInstaller::Testing {

// Content that differs at every offset a range could start, so a range
// written at the wrong place shows.
inline QByteArray PatternContent(qint64 size, quint32 seed = 1)
{
    QByteArray content(size, Qt::Uninitialized);
    quint32 state = seed * 2654435761u + 1;
    for (qint64 i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        content[i] = char(state >> 24);
    }
    return content;
}

// The code of the n-th result a spy on `finished(NetResponse)` caught.
inline Core::DownloadManager::ResponseCode CodeAt(const QSignalSpy& spy, qsizetype index = 0)
{
    return spy.at(index).at(0).value<Core::DownloadManager::NetResponse>().code;
}

} // namespace ZolvaInstaller::Testing
