#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>

namespace ZolvaInstaller::InstallClient {

// What the user interface shows about the step of a run that has started: a
// text and a percentage. Travels by shared pointer in queued signals and is
// only read once it has been sent.
class IInstallProgressInfo : public QObject {
public:
    ~IInstallProgressInfo() override = default;
    virtual QString GetMessage() const = 0;
    virtual unsigned int GetProgress() const = 0;
};

// A fixed text and a percentage, 0 until set.
class InstallProgressBase : public IInstallProgressInfo {
public:
    explicit InstallProgressBase(const QString& message) : message(message) {}

    QString GetMessage() const override { return message; }
    unsigned int GetProgress() const override { return progress; }
    // Stored as given; values above 100 are not clamped.
    void SetProgress(unsigned int percent) { progress = percent; }

private:
    const QString message;
    unsigned int progress = 0;
};

// The progress of a rollback, which tells whether it undoes a failure (an
// operation failed, a payload was wrong) or a stop.
class RollbackProgress : public InstallProgressBase {
public:
    RollbackProgress(const QString& message, bool undoesAFailure)
        : InstallProgressBase(message), undoesAFailure(undoesAFailure)
    {
    }

    bool UndoesAFailure() const { return undoesAFailure; }

private:
    const bool undoesAFailure;
};

// The progress of one of several operations of a kind:
// "<action> <index> of <count>: <component>".
class ComponentInstallProgress : public InstallProgressBase {
public:
    ComponentInstallProgress(const QString& action, const QString& componentName, unsigned int index,
                             unsigned int count);

    QString GetMessage() const override;

private:
    const QString componentName;
    const unsigned int operationIndex;
    const unsigned int operationCount;
};

} // namespace ZolvaInstaller::InstallClient

Q_DECLARE_METATYPE(std::shared_ptr<ZolvaInstaller::InstallClient::IInstallProgressInfo>)
