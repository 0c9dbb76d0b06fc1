/*
 * Runs a real tinyproxy for a test and reads its log to tell which requests went through it. The
 * constructor picks a port, writes a configuration into a temporary folder, starts the program and
 * returns only once the port accepts connections, so a test can use the proxy at once. Log() and
 * RequestCount() read the log file anew on each call, and the destructor stops the process before
 * the folder goes.
 */
#include "tests/support/tinyproxy_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <stdexcept>

namespace ZolvaInstaller::Testing {

// Members are destroyed in reverse order, so the process ends before the folder with its
// configuration and log is removed.
struct TinyproxyProcess::Private {
    QTemporaryDir folder;
    QProcess process;
};

namespace {

// Port 0 lets the system choose. The probe stops listening on return, which frees the port for
// tinyproxy.
quint16 FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("no free port on 127.0.0.1");
    }
    return probe.serverPort();
}

bool Accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

} // namespace

QString TinyproxyProcess::Program()
{
    QString found = QStandardPaths::findExecutable("tinyproxy");
    if (found.isEmpty()) {
        // The system folders are searched as well because /usr/sbin is often not on an ordinary
        // user's PATH.
        found = QStandardPaths::findExecutable("tinyproxy", {"/usr/bin", "/usr/sbin", "/usr/local/bin"});
    }
    return found;
}

TinyproxyProcess::TinyproxyProcess(const QString& user, const QString& password) : d(std::make_unique<Private>())
{
    const QString program = Program();
    if (program.isEmpty()) {
        throw std::runtime_error("tinyproxy is not installed (scripts/install-deps.sh installs it)");
    }
    port = FreePort();
    const QString base = d->folder.path();
    QByteArray configuration = "Port " + QByteArray::number(port) +
                               "\n"
                               "Listen 127.0.0.1\n"
                               "Timeout 60\n"
                               "LogLevel Info\n"
                               "LogFile \"" +
                               (base + "/tinyproxy.log").toUtf8() +
                               "\"\n"
                               "PidFile \"" +
                               (base + "/tinyproxy.pid").toUtf8() +
                               "\"\n"
                               "MaxClients 100\n"
                               "Allow 127.0.0.1\n";
    // Authentication depends on the user name alone: a password without one is ignored.
    if (!user.isEmpty()) {
        configuration += "BasicAuth " + user.toUtf8() + " " + password.toUtf8() + "\n";
    }
    QFile file(base + "/tinyproxy.conf");
    if (!file.open(QIODevice::WriteOnly) || file.write(configuration) != configuration.size()) {
        throw std::runtime_error("cannot write the tinyproxy configuration");
    }
    // Closing flushes the buffered text, which must be on disk before tinyproxy reads it.
    file.close();

    d->process.setProcessChannelMode(QProcess::MergedChannels);
    // "-d" keeps tinyproxy in the foreground. Otherwise it would detach, and the destructor would
    // have no process to stop.
    d->process.start(program, {"-d", "-c", file.fileName()});
    if (!d->process.waitForStarted(10000)) {
        throw std::runtime_error("tinyproxy does not start");
    }
    // A started process need not be listening yet, so the port is tried until it accepts, for
    // about ten seconds at most. If this throws, the class's destructor does not run; destroying
    // `d` then ends the process through QProcess's own destructor.
    const QDeadlineTimer deadline(10000);
    while (!Accepts(port)) {
        if (d->process.state() != QProcess::Running || deadline.hasExpired()) {
            throw std::runtime_error("tinyproxy does not listen: " + d->process.readAll().toStdString() +
                                     Log().toStdString());
        }
        QThread::msleep(20);
    }
}

TinyproxyProcess::~TinyproxyProcess()
{
    // Asks the program to end first and kills it only if it is still running after five seconds.
    if (d->process.state() != QProcess::NotRunning) {
        d->process.terminate();
        if (!d->process.waitForFinished(5000)) {
            d->process.kill();
            d->process.waitForFinished(5000);
        }
    }
}

QByteArray TinyproxyProcess::Log() const
{
    QFile file(d->folder.path() + "/tinyproxy.log");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int TinyproxyProcess::RequestCount(const QByteArray& methodAndTarget) const
{
    int count = 0;
    for (const QByteArray& line : Log().split('\n')) {
        const qsizetype at = line.indexOf("): ");
        if (line.contains("Request (file descriptor") && at > 0 && line.mid(at + 3).startsWith(methodAndTarget)) {
            ++count;
        }
    }
    return count;
}

} // namespace ZolvaInstaller::Testing
