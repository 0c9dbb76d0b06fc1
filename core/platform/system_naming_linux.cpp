/*
 * Describes the Linux system from os-release text. CurrentSystemNaming reads the file and passes
 * its bytes to LinuxSystemNaming, which looks up values with OsReleaseValue and falls back where
 * they are empty. The version itself is not read here; the result only carries the command that
 * prints it.
 */
#include "core/platform/system_naming.h"

#include <QFile>
#include <QSysInfo>

namespace ZolvaInstaller::Core::Platform {

namespace {

// The value of `key` in os-release text, unquoted; empty when absent.
QString OsReleaseValue(const QByteArray& osRelease, const QString& key)
{
    // With the "=" included, a key cannot match a longer one that begins with it.
    const QString prefix = key + '=';
    for (const QByteArray& raw : osRelease.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.startsWith(prefix)) {
            continue;
        }
        QString value = line.mid(prefix.size());
        // The length check keeps a lone quote from counting as a pair; "Debian" in quotes is 8
        // characters, and mid(1, 6) drops both.
        if (value.size() >= 2 && (value.startsWith('"') || value.startsWith('\'')) && value.back() == value.front()) {
            value = value.mid(1, value.size() - 2);
        }
        return value;
    }
    return QString();
}

}  // namespace

SystemNaming LinuxSystemNaming(const QByteArray& osRelease)
{
    QString pretty = OsReleaseValue(osRelease, "PRETTY_NAME");
    if (pretty.isEmpty()) {
        pretty = QSysInfo::prettyProductName();
    }
    // The family names the distribution, so that definitions of one
    // distribution ("Debian", "Ubuntu") can match it.
    QString family = OsReleaseValue(osRelease, "NAME");
    if (family.isEmpty()) {
        family = OsReleaseValue(osRelease, "PRETTY_NAME");
    }
    if (family.isEmpty()) {
        family = "Linux";
    }
    // The command reads the file itself, not osRelease: a line VERSION_ID="12" prints 12.
    return SystemNaming{family, "Linux", "sed -n 's/^VERSION_ID=//p' /etc/os-release | tr -d '\"'", "/etc/os-release",
                        pretty};
}

SystemNaming CurrentSystemNaming()
{
    QFile file("/etc/os-release");
    // An unreadable file counts as empty text, which makes the family "Linux".
    return LinuxSystemNaming(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

SystemNaming MacOsSystemNaming()
{
    return SystemNaming{"macOS", "macOS", "sw_vers -productVersion", "sw_vers", "macOS %1"};
}

void HideApplicationDockIcon() {}

}  // namespace ZolvaInstaller::Core::Platform
