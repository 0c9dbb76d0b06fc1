#pragma once

#include <QString>

#include <memory>

namespace ZolvaInstaller::Core {

// Turns the name of a log into the path of its file.
class ILogNamingPolicy {
public:
    virtual ~ILogNamingPolicy() = default;
    virtual std::unique_ptr<ILogNamingPolicy> Clone() const = 0;
    virtual QString FileName(const QString& name) const = 0;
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
    explicit LogNamingPolicyUnified(const QString& programName);

    void SetLogDir(const QString& folder);
    void SetLogFolderPrefix(const QString& prefix);
    void AddLogId(const QString& id);

    QString GetLogDir() const;
    QString GetTimestamp() const { return timestamp; }

    std::unique_ptr<ILogNamingPolicy> Clone() const override;
    QString FileName(const QString& name) const override;

private:
    QString UsableBaseFolder() const;

    QString baseFolder;
    bool baseFolderIsShared = false;
    mutable QString checkedBaseFolder;
    QString logFolder;
    QString logFolderPrefix;
    QString logIds;
    QString timestamp;
};

}  // namespace ZolvaInstaller::Core
