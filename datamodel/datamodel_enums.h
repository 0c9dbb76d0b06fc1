#pragma once

#include <QObject>
#include <QtGlobal>

// The closed value sets of the manifest data model. Every enumeration is held
// as a 32-bit signed integer, and log lines print their numbers.
namespace ZolvaInstaller::DataModel {
Q_NAMESPACE

// The kind of a manifest document or package (texts in ManifestTypeMapper).
enum class ManifestType : qint32 {
    component = 0,
    product = 1,
    bootstrapper = 2,
    installer = 3,
    stowkeeper = 4,
    channelmanifest = 5,
    contentmanifest = 6,
    cupfilemanifest = 7,
    packagemanifest = 8,
    sessionmanifest = 9,
    statemanifest = 10,
    cup = 11,
    exe = 12,
    msi = 13,
    rpm = 14,
    tgz = 15,
    zip = 16,
    filelistmanifest = 17,
    downloadconfig = 18,
    sharedmanifest = 19,
};

// When a custom action runs, relative to installing or removing its package.
enum class ExecutionType : qint32 { preInstall = 0, postInstall = 1, preRemove = 2, postRemove = 3 };

// Whether a package of a state manifest is installed.
enum class InstallationState : qint32 { installed = 0, notinstalled = 1 };

// The kind of Eclipse installation an Eclipse plug-in package supports.
enum class EclipsePluginTarget : qint32 { custom = 0, embedded = 1 };

// File systems a package can declare unsupported.
enum class FileSystemType : qint32 {
    apfs = 0,
    btrfs = 1,
    cifs = 2,
    exfat = 3,
    ext = 4,
    fat = 5,
    hfs = 6,
    ntfs = 7,
    smbf = 8,
    xfs = 9,
    overlay = 10,
};

// How strongly a package needs another one.
enum class DependencyType : qint32 { recommended = 0, required = 1, optional = 2 };

// Which Eclipse and which Xcode installation the user chose for an IDE
// integration; meta types, so that the choice travels in QVariant values and
// through the user interface.
enum class EclipseSource : qint32 { none = 0, custom = 1, embedded = 2 };
Q_ENUM_NS(EclipseSource)
enum class XCodeSource : qint32 { none = 0, custom = 1 };
Q_ENUM_NS(XCodeSource)

// Enumerations whose manifest texts belong to the manifest loader.
enum class OperatingSystem : qint32 {
    unknown = 0,
    macos = 1,
    windowsclient = 2,
    windowsserver = 3,
    centos = 4,
    debian = 5,
    fedora = 6,
    redhat = 7,
    ubuntu = 8,
    sles = 9,
    vantalinux = 10,
    amazonlinux = 11,
    kalilinux = 12,
    rockylinux = 13,
};

enum class IDE : qint32 {
    unknown = 0,
    eclipse = 1,
    vs2010 = 2,
    vs2013 = 3,
    vs2015 = 4,
    vs2017 = 5,
    vs2019 = 6,
    vs2022 = 7,
    xcode = 8,
};

// The kind of IDE an integration step works on.
enum class IDEType : qint32 { Eclipse = 0, VisualStudio = 1, VisualStudioBuildTools = 2, Xcode = 3 };
Q_ENUM_NS(IDEType)

enum class HostArchitecture : qint32 { x86 = 0, x64 = 1 };

enum class ReleaseType : qint32 { alpha = 0, beta = 1, gold = 2, prerelease = 3, nda = 4 };

// What happens to installed software that a package upgrades.
enum class CoexistenceAction : qint32 { optionalRemove = 0, remove = 1 };

// Severity of a failed prerequisite check.
enum class PreRequisiteType : qint32 { critical = 0, criticalRetry = 1, warning = 2, warningRetry = 3 };

// The points of the installation flow at which a prerequisite runs. No
// manifest names installCondition: the installer runs install conditions
// under it.
enum class PreRequisiteSequence : qint32 {
    afterLoading = 0,
    afterComponentSelection = 1,
    beforeInstall = 2,
    installCondition = 3,
};

// The number of an enumeration value, as log lines print it.
template <class Enum> constexpr qint32 ValueOf(Enum value)
{
    return static_cast<qint32>(value);
}

} // namespace ZolvaInstaller::DataModel
