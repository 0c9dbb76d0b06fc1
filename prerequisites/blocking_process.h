#pragma once

#include "core/platform/process_list.h"
#include "datamodel/prerequisites/blocking_process.h"
#include "prerequisites/i_prerequisite.h"

#include <functional>

namespace ZolvaInstaller::PreRequisiteManager {

// Where the blocking-process check gets the running programs from.
using ProcessLister = std::function<QList<Core::Platform::RunningProcess>()>;

// Fails while a program the manifest names runs (by file name, by full path,
// or as the bundle folder under the given folder), so that the user closes it
// before files change. Runs before install; a failure can be retried. The
// installer's own process and the processes below it are left out: closing
// them is no way to pass.
class PreRequisiteBlockingProcess : public IPreRequisite {
public:
    // `processes` lists the running programs; every run of the check asks
    // it anew. The system's list unless another is given.
    PreRequisiteBlockingProcess(const PreRequisiteMessages& messages, const DataModel::BlockingProcess& process,
                                ProcessLister processes = {});

    QSet<QString> GetPreRequisiteIds(Core::InstallMode mode, DataModel::PreRequisiteSequence sequence) const override;
    ExecutedPrerequisites Execute(MetaVariables::MetaVariablesManager& metaVariables, Core::InstallMode mode,
                                  DataModel::PreRequisiteSequence sequence, const QSet<QString>& knownIds) override;
    QString GetName() const override { return QStringLiteral("Blocking Process"); }
    // The resolved name and path.
    QString ResolvedInputs(MetaVariables::MetaVariablesManager& metaVariables) const override;

    // "blocking-process", the path and the name as written, joined with "-".
    QString ComposePreRequisiteId() const;
    // The native paths of the running programs that match (see the source
    // for the rule), without repeats.
    QList<QString> DetectProcess(const QString& name, const QString& path) const;
    // The description listing the detected programs, one "<br>" line each.
    static QString GetDescription(const QList<QString>& detected, MetaVariables::MetaVariablesManager& metaVariables,
                                  bool console);

private:
    DataModel::BlockingProcess process;
    ProcessLister processes;
};

} // namespace ZolvaInstaller::PreRequisiteManager
