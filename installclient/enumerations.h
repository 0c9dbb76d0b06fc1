#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtGlobal>

// The value sets that cross the installer facade to the start-up code and
// the user interface. They are declared to the namespace's meta-object, so
// they travel through queued connections and QML knows them by name.
namespace ZolvaInstaller::InstallClient {
Q_NAMESPACE

// How a whole run ended (a strategy, a sequence executor, an update step).
enum class ExecutionStatus : qint32 {
    Unknown = 0,
    Success = 1,
    Rollback = 2,
    Fail = 3,
    SuccessWithFail = 4,
    Cancel = 5,
};
Q_ENUM_NS(ExecutionStatus)

// The user's answer on sending usage statistics.
enum class YopaConsentStatus : qint32 {
    Unknown = 0,
    Yes = 1,
    No = 2,
};
Q_ENUM_NS(YopaConsentStatus)

// The proxy the user chose in the user interface.
enum class ProxyConfiguration : qint32 {
    SystemProxy = 0,
    NoProxy = 1,
    CustomProxy = 2,
};
Q_ENUM_NS(ProxyConfiguration)

// The answer to a request to set the installation or download location.
enum class SetLocationStatus : qint32 {
    Changed = 0,
    Skipped = 1,
    FailedInternalError = 2,
    FailedDirectoryLocked = 3,
    FailedInsufficientPermissions = 4,
    FailedNoDirectory = 5,
    NotAllowedSymbolsInPath = 6,
    FailedDirectoryOccupied = 7,
    // The root, the home folder itself, or a folder of the installer or of
    // its package.
    FailedDirectoryReserved = 8,
    // A path that does not start at the root.
    FailedRelativePath = 9,
    // A missing folder that could not be made (its reason is given with the
    // status where the restricted symbols are otherwise).
    FailedCannotCreate = 10,
    // An existing folder that holds files of its own (their names are given
    // where the restricted symbols are otherwise): the window installs only
    // into a folder that is new or empty, so that no file of the user's is
    // found in the way once the installation runs.
    FailedDirectoryHoldsFiles = 11,
};
Q_ENUM_NS(SetLocationStatus)

// Names of the values, for Core::EnumToString and Core::StringToEnum. Built
// before main and only read afterwards.
extern const QHash<QString, ExecutionStatus> executionStatusMap;
extern const QHash<QString, YopaConsentStatus> yopaStatusMap;

// The status's name; throws Core::CoreException for a value without one.
QString ExecutionStatusName(ExecutionStatus status);

} // namespace ZolvaInstaller::InstallClient
