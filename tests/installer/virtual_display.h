#pragma once

#include "tests/support/temp_tree.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QString>

#include <array>

namespace ZolvaInstaller::Testing {

// A virtual X server of the test's own, there for the object's lifetime.
//
// The server picks a free display number itself (-displayfd): it takes the
// first number whose lock it wins and reports it once it accepts
// connections. Choosing a number beforehand and starting a server on it, as
// wrappers do that look for a free number, loses against parallel runs that
// chose the same number, and such a wrapper may even start its command on a
// display without a server. Clients are let in by a cookie valid for any
// display number, written before the number is known.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        const QString server = QStandardPaths::findExecutable("Xvfb");
        if (server.isEmpty()) {
            error = "Xvfb is missing (scripts/install-deps.sh installs it)";
            return;
        }
        if (!WriteAuthority()) {
            error = "cannot write " + authority;
            return;
        }
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.setStandardErrorFile(folder.Join("server.log"));
        process.start(server, {"-displayfd", "1", "-auth", authority, "-nolisten", "tcp", "-screen", "0",
                               "1280x1024x24"});
        QByteArray reported;
        while (!reported.contains('\n') && process.waitForReadyRead(60000)) {
            reported += process.readAllStandardOutput();
        }
        bool number = false;
        reported.trimmed().toInt(&number);
        if (!number) {
            error = "the server reported no display: " + QString::fromUtf8(ReadFile(folder.Join("server.log")));
            return;
        }
        display = ":" + QString::fromLatin1(reported.trimmed());
    }
    ~VirtualDisplay()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(30000)) {
                process.kill();
                process.waitForFinished();
            }
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Empty when the server runs.
    QString Error() const { return error; }

    // The environment with the display and its cookie.
    void Enter(QProcessEnvironment& environment) const
    {
        environment.insert("DISPLAY", display);
        environment.insert("XAUTHORITY", authority);
    }

private:
    // One entry of family "wild" with no address and no display number, so
    // it matches whatever number the server takes.
    bool WriteAuthority()
    {
        std::array<char, 16> cookie{};
        for (char& byte : cookie) {
            byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
        }
        const auto counted = [](const QByteArray& field) {
            return QByteArray(1, static_cast<char>(field.size() >> 8)) +
                   QByteArray(1, static_cast<char>(field.size() & 0xff)) + field;
        };
        const QByteArray entry = QByteArray("\xff\xff", 2) + counted({}) + counted({}) +
                                 counted("MIT-MAGIC-COOKIE-1") + counted(QByteArray(cookie.data(), cookie.size()));
        QFile file(authority);
        return file.open(QIODevice::WriteOnly) && file.write(entry) == entry.size();
    }

    const TempTree folder;
    const QString authority = folder.Join("Xauthority");
    QProcess process;
    QString display;
    QString error;
};

} // namespace ZolvaInstaller::Testing
