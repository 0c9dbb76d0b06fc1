#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QProcess;

namespace ZolvaInstaller::Testing {

// The system's tinyproxy as an HTTP proxy on 127.0.0.1 at a free port, with
// its own configuration and log in a private folder, optionally requiring a
// user name and password. Started by the constructor (which throws when the
// program is missing or does not start), stopped by the destructor.
class TinyproxyProcess {
public:
    explicit TinyproxyProcess(const QString& user = {}, const QString& password = {});
    ~TinyproxyProcess();

    TinyproxyProcess(const TinyproxyProcess&) = delete;
    TinyproxyProcess& operator=(const TinyproxyProcess&) = delete;

    quint16 Port() const { return port; }
    // The proxy's log so far.
    QByteArray Log() const;
    // How many requests the proxy received whose request line starts with
    // `methodAndTarget` (for example "GET http://127.0.0.1:80/f" or "CONNECT 127.0.0.1:443").
    int RequestCount(const QByteArray& methodAndTarget) const;

    // Where the program is looked for: on PATH and in the system folders.
    static QString Program();

private:
    struct Private;
    std::unique_ptr<Private> d;
    quint16 port = 0;
};

} // namespace ZolvaInstaller::Testing
