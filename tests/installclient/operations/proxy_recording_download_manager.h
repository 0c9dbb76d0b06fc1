#pragma once

#include "tests/support/test_download_manager.h"

#include <QList>
#include <QString>

#include <tuple>

namespace ZolvaInstaller::Testing {

// A download manager that only records the proxy calls it gets; nothing
// reaches the network or the process's proxy settings.
class ProxyRecordingDownloadManager final : public TestDownloadManager {
public:
    void SetUseSystemProxy(bool use) override { systemProxyCalls.append(use); }
    void SetProxy(const QString& host, quint16 port, const QString& user, const QString& password) override
    {
        proxyCalls.append({host, port, user, password});
    }
    void ResetProxy() override { ++resetCalls; }

    QList<std::tuple<QString, quint16, QString, QString>> proxyCalls;
    QList<bool> systemProxyCalls;
    int resetCalls = 0;
};

} // namespace ZolvaInstaller::Testing
