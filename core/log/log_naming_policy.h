#pragma once

#include <QString>

#include <chrono>
#include <memory>

namespace ZolvaInstaller::Core {

// Turns the name of a log into the path of its file.
class ILogNamingPolicy {
public:
    virtual ~ILogNamingPolicy() = default;
    virtual std::unique_ptr<ILogNamingPolicy> Clone() const = 0;
    virtual QString FileName(const QString& name) const = 0;
    // Whether the policy makes the names up itself, so that a name another
    // run took already may give way to the next free one.
    virtual bool InventsNames() const { return false; }
};

// The name is the path.
class LogNamingPolicyDirect final : public ILogNamingPolicy {
public:
    std::unique_ptr<ILogNamingPolicy> Clone() const override;
    QString FileName(const QString& name) const override;
};

// The file part of the name, in one folder.
class LogNamingPolicyFixedFolder final : public ILogNamingPolicy {
public:
    explicit LogNamingPolicyFixedFolder(const QString& folder);

    void SetLogDir(const QString& folder);
    std::unique_ptr<ILogNamingPolicy> Clone() const override;
    QString FileName(const QString& name) const override;

private:
    QString folder;
};

// The policy of both programs: logs lie in a per-user folder (or one given by
// the user or by a folder prefix) and are named after the program, the ids
// added during the run, the log's name and the time of construction.
class LogNamingPolicyUnified final : public ILogNamingPolicy {
public:
    using Clock = std::chrono::system_clock::time_point (*)();

    explicit LogNamingPolicyUnified(const QString& programName, Clock clock = &std::chrono::system_clock::now);

    void SetLogDir(const QString& folder);
    void SetLogFolderPrefix(const QString& prefix);
    void AddLogId(const QString& id);

    QString GetLogDir() const;
    QString GetTimestamp() const { return timestamp; }

    std::unique_ptr<ILogNamingPolicy> Clone() const override;
    QString FileName(const QString& name) const override;
    bool InventsNames() const override { return true; }

private:
    QString UsableBaseFolder() const;

    Clock clock;
    QString baseFolder;
    bool baseFolderIsShared = false;
    mutable QString checkedBaseFolder;
    QString logFolder;
    QString logFolderPrefix;
    QString logIds;
    QString timestamp;
};

}  // namespace ZolvaInstaller::Core
