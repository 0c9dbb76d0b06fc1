/*
 * Builds log file paths under three policies: the name as it is, its file part in a fixed folder,
 * or a name made up from program, ids, log name and time. The last one works out its folder when a
 * path is asked for, so settings made earlier on the same object count, while its timestamp is
 * fixed at construction. Clones are separate copies: a later setting on the original does not
 * reach them.
 */
#include "core/log/log_naming_policy.h"

#include "core/io/file_queries.h"
#include "core/io/join_path.h"
#include "core/platform/private_temp_folder.h"
#include "core/utils/user_identity.h"

#include <QDateTime>
#include <QFileInfo>

#include <chrono>

namespace ZolvaInstaller::Core {

std::unique_ptr<ILogNamingPolicy> LogNamingPolicyDirect::Clone() const
{
    return std::make_unique<LogNamingPolicyDirect>();
}

QString LogNamingPolicyDirect::FileName(const QString& name) const
{
    return name;
}

LogNamingPolicyFixedFolder::LogNamingPolicyFixedFolder(const QString& folder) : folder(folder) {}

void LogNamingPolicyFixedFolder::SetLogDir(const QString& newFolder)
{
    folder = newFolder;
}

std::unique_ptr<ILogNamingPolicy> LogNamingPolicyFixedFolder::Clone() const
{
    return std::make_unique<LogNamingPolicyFixedFolder>(*this);
}

QString LogNamingPolicyFixedFolder::FileName(const QString& name) const
{
    // Folders in the name are dropped: /x/run.log in folder /logs becomes /logs/run.log.
    return IO::JoinPath(folder, QFileInfo(name).fileName());
}

namespace {

qint64 Microseconds(std::chrono::system_clock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

} // namespace

LogNamingPolicyUnified::LogNamingPolicyUnified(const QString& programName, Clock clock)
    : clock(clock), logIds(programName),
      timestamp(QDateTime::fromMSecsSinceEpoch(Microseconds(clock()) / 1000).toString("yyyy.MM.dd.hh.mm.ss.zzz"))
{
    if (QFileInfo::exists("/tmp")) {
        baseFolder = QString("%1/%2").arg(IO::GetTempLocation(), Utils::GetCurrentUser());
        baseFolderIsShared = true;
    } else {
        baseFolder = QString("%1/%2").arg(IO::GetTempLocation(), "zolva");
    }
}

void LogNamingPolicyUnified::SetLogDir(const QString& folder)
{
    logFolder = folder;
}

void LogNamingPolicyUnified::SetLogFolderPrefix(const QString& prefix)
{
    logFolderPrefix = prefix;
}

void LogNamingPolicyUnified::AddLogId(const QString& id)
{
    if (id.isEmpty()) {
        return;
    }
    // Ids join in call order: program p, then ids a and b, gives p.a.b.
    logIds = logIds.isEmpty() ? id : logIds + "." + id;
}

QString LogNamingPolicyUnified::GetLogDir() const
{
    if (!logFolder.isEmpty()) {
        return logFolder;
    }
    if (!logFolderPrefix.isEmpty()) {
        // The fixed timestamp keeps the logs named by this object in one folder as long as the
        // settings stay the same.
        return IO::JoinPath(UsableBaseFolder(), logFolderPrefix, timestamp);
    }
    return UsableBaseFolder();
}

QString LogNamingPolicyUnified::UsableBaseFolder() const
{
    if (!baseFolderIsShared) {
        return baseFolder;
    }
    // The per-user folder lies in the shared temporary folder, where anyone
    // may have created it first: it is checked (and made) on first use.
    if (checkedBaseFolder.isEmpty()) {
        // An empty answer is not remembered, so the next call asks again.
        checkedBaseFolder = Platform::UsablePrivateFolder(baseFolder);
    }
    return checkedBaseFolder;
}

std::unique_ptr<ILogNamingPolicy> LogNamingPolicyUnified::Clone() const
{
    return std::make_unique<LogNamingPolicyUnified>(*this);
}

QString LogNamingPolicyUnified::FileName(const QString& name) const
{
    QString fileName;
    if (!logIds.isEmpty()) {
        fileName += logIds + ".";
    }
    if (!name.isEmpty()) {
        // Only the last suffix goes: /x/run.old.log gives run.old.
        const QString baseName = QFileInfo(name).completeBaseName();
        if (!baseName.isEmpty()) {
            fileName += baseName + ".";
        }
    }
    fileName += timestamp;
    // These digits come from the time of this call, not of construction: 1234567 microseconds
    // gives 567. They help two logs of the same name to get different paths, though equal digits
    // remain possible.
    fileName += QString::number(Microseconds(clock())).right(3);
    fileName += ".log";
    return IO::JoinPath(GetLogDir(), fileName);
}

}  // namespace ZolvaInstaller::Core
