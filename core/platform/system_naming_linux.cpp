#include "core/platform/system_naming.h"

#include <QFile>
#include <QSysInfo>

namespace ZolvaInstaller::Core::Platform {

namespace {

// PRETTY_NAME of /etc/os-release, unquoted; empty when it cannot be read.
QString PrettyNameFromOsRelease()
{
    QFile file("/etc/os-release");
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith("PRETTY_NAME=")) {
            QString value = line.mid(int(sizeof("PRETTY_NAME=")) - 1);
            if (value.size() >= 2 && (value.startsWith('"') || value.startsWith('\'')) && value.back() == value.front()) {
                value = value.mid(1, value.size() - 2);
            }
            return value;
        }
    }
    return QString();
}

}  // namespace

SystemNaming CurrentSystemNaming()
{
    QString pretty = PrettyNameFromOsRelease();
    if (pretty.isEmpty()) {
        pretty = QSysInfo::prettyProductName();
    }
    return SystemNaming{"Linux", "Linux",
                        "sed -n 's/^VERSION_ID=//p' /etc/os-release | tr -d '\"'", "/etc/os-release", pretty};
}

SystemNaming MacOsSystemNaming()
{
    return SystemNaming{"macOS", "macOS", "sw_vers -productVersion", "sw_vers", "macOS %1"};
}

void HideApplicationDockIcon() {}

}  // namespace ZolvaInstaller::Core::Platform
