#pragma once

#include "datamodel/payload/payload.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::StowkeeperCommon {

// A runnable custom action of a package: a program or a library function,
// with everything needed to run it fixed when it is made. It keeps its own
// copies and may run any number of times; each run launches anew.
class ICustomAction {
public:
    virtual ~ICustomAction() = default;
    ICustomAction(const ICustomAction&) = delete;
    ICustomAction& operator=(const ICustomAction&) = delete;

    // Runs the action: 0 on success or when the action ignores failures,
    // otherwise the launcher's non-zero result.
    virtual int Execute() = 0;

    const QString& GetId() const { return id; }
    const QString& GetFileName() const { return fileName; }
    bool GetIgnoreFailure() const { return ignoreFailure; }
    const QList<QString>& GetParameters() const { return parameters; }
    // The folder that holds the package's manifest and payloads.
    const QString& GetPayloadFolder() const { return payloadFolder; }
    const QList<DataModel::Payload>& GetPayloads() const { return payloads; }

protected:
    ICustomAction(const QString& id, const QString& fileName, const QList<QString>& parameters, bool ignoreFailure,
                  const QString& payloadFolder, const QList<DataModel::Payload>& payloads)
        : id(id), fileName(fileName), ignoreFailure(ignoreFailure), parameters(parameters),
          payloadFolder(payloadFolder), payloads(payloads)
    {
    }

    // The action's result from the launcher's, with the log lines of a run;
    // `kind` is the class name the lines start with.
    int Outcome(const char* kind, int launched) const;
    void LogStart(const char* kind) const;

    const QString id;
    const QString fileName;
    const bool ignoreFailure;
    const QList<QString> parameters;
    const QString payloadFolder;
    const QList<DataModel::Payload> payloads;
};

} // namespace ZolvaInstaller::StowkeeperCommon
