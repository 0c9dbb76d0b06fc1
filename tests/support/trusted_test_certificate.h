#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace ZolvaInstaller::Testing {

// Programs that trust one test certificate as the only certificate
// authority: they run in a mount namespace of their own in which a folder
// holding just that certificate (under its OpenSSL subject-hash name) lies
// over the system's certificate folder. Nothing outside those programs sees
// the change, and no other authority is trusted by them. Making the
// namespace needs root; Unavailable() says why it cannot be used.
class TrustedTestCertificate {
public:
    explicit TrustedTestCertificate(const QString& certificatePath)
    {
        if (!folder.isValid()) {
            why = "no temporary folder for the certificate";
            return;
        }
        QProcess hash;
        hash.start("openssl", {"x509", "-hash", "-noout", "-in", certificatePath});
        if (!hash.waitForFinished(60000) || hash.exitCode() != 0) {
            why = "openssl cannot read the certificate's subject hash";
            return;
        }
        const QString name = QString::fromLatin1(hash.readAllStandardOutput().trimmed()) + ".0";
        if (!QFile::copy(certificatePath, QDir(folder.path()).filePath(name))) {
            why = "the certificate cannot be copied";
            return;
        }
        QProcess probe;
        probe.start(Wrapper().first(), Wrapper().mid(1) + QStringList{"true"});
        if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
            why = "no mount namespace can be made here (" + QString::fromLocal8Bit(probe.readAllStandardError()) +
                  ")";
        }
    }

    // Empty when the wrapper works.
    QString Unavailable() const { return why; }

    // The command that runs a program (the arguments that follow it) with
    // the certificate trusted.
    QStringList Wrapper() const
    {
        return {"unshare", "--mount", "--propagation", "private", "sh", "-c",
                "mount --bind \"$0\" /etc/ssl/certs && exec \"$@\"", folder.path()};
    }

private:
    QTemporaryDir folder;
    QString why;
};

} // namespace ZolvaInstaller::Testing
