#pragma once

#include "core/platform/system_naming.h"
#include "core/version.h"

#include <QString>

namespace ZolvaInstaller::Core::Utils {

class IShellUtils;

class IOperatingSystemInfo {
public:
    virtual void SetOperatingSystemInfo() = 0;

protected:
    ~IOperatingSystemInfo() = default;
};

// The system's version as Qt reads it, for when the system's own query
// fails; empty when Qt cannot tell it either.
QString FallbackVersion();

// The operating system's family, version, type and friendly name, read once.
class OperatingSystemInfo : public IOperatingSystemInfo {
public:
    // The running system, asked through a shell.
    OperatingSystemInfo();
    // A given naming and shell (tests use a fake shell).
    OperatingSystemInfo(const Platform::SystemNaming& naming, IShellUtils& shell);
    virtual ~OperatingSystemInfo() = default;

    void SetOperatingSystemInfo() override;

    QString GetFamily() const { return family; }
    QString GetVersion() const { return version; }
    QString GetType() const { return type; }
    QString GetFriendlyName() const { return friendlyName; }

private:
    Platform::SystemNaming naming;
    IShellUtils* shell = nullptr;
    QString family;
    QString version;
    QString type;
    QString friendlyName;
};

namespace OperatingSystemInformation {
// The process-wide information, read on first use.
const OperatingSystemInfo& Current();
}  // namespace OperatingSystemInformation

void HideDockIcon();

// Whether `text` holds any character of `symbols`.
bool ContainsRestrictedSymbols(const QString& text, const QString& symbols);
// Appends the characters of `more` that `symbols` lacks; true when any was.
bool AppendUniqueSymbols(QString& symbols, const QString& more);
// The user-visible message about characters a path may not hold.
QString NotAllowedSymbolsMessage(QString symbols);

// Whether ZOLVA_SUPPRESS_INTERNET_CONNECTION asks to stay offline ("1" or
// "true" in any letter case).
bool IsInternetSuppressed();

// The version resource of a file; files carry none here.
class FileVersion {
public:
    explicit FileVersion(const QString& path) : path(path) {}
    bool HasVersionInfo() const { return false; }
    Version GetVersion() const { return Version(); }

private:
    QString path;
};

}  // namespace ZolvaInstaller::Core::Utils
