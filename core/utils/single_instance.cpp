#include "core/utils/single_instance.h"

#include "core/io/join_path.h"
#include "core/log/log.h"
#include "core/utils/process_search.h"

#include <QLockFile>
#include <QStandardPaths>

namespace ZolvaInstaller::Core::Utils {

SingleInstance::SingleInstance(const QString& lockFileName)
    : path(IO::JoinPath(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), lockFileName))
{
    lock = std::make_unique<QLockFile>(path);
}

SingleInstance::~SingleInstance()
{
    Release();
}

bool SingleInstance::EnsureSingle()
{
    if (lock->isLocked()) {
        return true;
    }
    lock->tryLock(0);
    const QLockFile::LockError error = lock->error();
    qint64 holderPid = 0;
    QString holderHost;
    QString holderApplication;
    lock->getLockInfo(&holderPid, &holderHost, &holderApplication);

    Log::LogInfo(QString("<SingleInstance> lockFile: '%1'").arg(path));
    Log::LogInfo(QString("<SingleInstance> tryLock status: '%1'").arg(int(error)));

    switch (error) {
    case QLockFile::LockFailedError:
        for (const ProcessInfo& process : SearchProcessesByFileName({holderApplication})) {
            if (process.pid == holderPid) {
                Log::LogInfo(
                    QString("<SingleInstance> Other running instance has been detected with process id: %1").arg(holderPid));
                Log::LogInfo(
                    QString("<SingleInstance> Other running instance has been detected with path: %1").arg(process.path));
                break;
            }
        }
        return false;
    case QLockFile::PermissionError:
    case QLockFile::UnknownError:
        Log::LogWarning("<SingleInstance> Can't lock file due to insufficient permissions or available disk space, "
                        "bypass another instance check.");
        return true;
    case QLockFile::NoError:
        break;
    }
    return lock->isLocked();
}

void SingleInstance::Release()
{
    if (lock && lock->isLocked()) {
        lock->unlock();
    }
}

}  // namespace ZolvaInstaller::Core::Utils
