#pragma once

#include "datamodel/actions/installation_condition.h"
#include "datamodel/payload/payload.h"
#include "datamodel/prerequisites/prerequisites.h"
#include "metavariables/meta_variables_manager.h"
#include "prerequisites/blocking_process.h"
#include "prerequisites/custom.h"
#include "prerequisites/i_prerequisite.h"

#include <chrono>

namespace ZolvaInstaller::Core::Utils {
class SingleInstance;
}
namespace ZolvaInstaller::Core::Platform {
class IVolumes;
}

namespace ZolvaInstaller::PreRequisiteManager {

// What the checks of a run look at; the system's own unless a test gives
// others.
struct PreRequisiteEnvironment {
    Core::Utils::SingleInstance* installerLock = nullptr; // the process-wide lock when null
    const Core::Platform::IVolumes* volumes = nullptr;    // the system's volumes when null
    ProcessLister processes;                              // the system's processes when empty
    std::chrono::milliseconds customTimeLimit = PreRequisiteCustom::DefaultTimeLimit;
    // The blocking-process entries of one run share one list of the running
    // programs, taken when the first of them needs it.
    bool shareProcessList = true;
};

// Turns a manifest's prerequisites block or install condition into results:
// builds the kinds it asks for, runs them in a fixed order for one install
// mode and sequence, reuses the results the caller holds and merges
// everything into one map. A kind that throws a Core::CoreException is
// logged and skipped; the run goes on.
class PreRequisiteProcessor {
public:
    // The block's checks, in the order admin rights, temporary folder,
    // operating system, architecture, blocking processes, custom checks,
    // file systems, no other install, no other Zolva install; a later step
    // wins a repeated id. Nothing for the install-condition sequence.
    static ExecutedPrerequisites ExecutePreRequisites(const DataModel::PreRequisites& prerequisites,
                                                      const QList<DataModel::Payload>& payloads,
                                                      MetaVariables::MetaVariablesManager& metaVariables,
                                                      Core::InstallMode mode, DataModel::PreRequisiteSequence sequence,
                                                      const ExecutedPrerequisites& cache,
                                                      const PreRequisiteEnvironment& environment = {});

    // An install condition: admin rights, operating system, architecture,
    // then its expression, whose entry is keyed by a new braced UUID each
    // call (critical and without texts when false). Nothing for remove and
    // download.
    static ExecutedPrerequisites ExecutePreRequisites(const DataModel::InstallationCondition& condition,
                                                      MetaVariables::MetaVariablesManager& metaVariables,
                                                      Core::InstallMode mode, const ExecutedPrerequisites& cache,
                                                      const PreRequisiteEnvironment& environment = {});

    // One step. Each id is resolved once (its variable names filled in) and
    // that key is used for the cache lookup, for leaving the id out of the
    // run and for the output. A held result stands for the id only when it
    // was made with the same resolved inputs as the kind has now; otherwise
    // the kind runs again. A kind whose ids are all held does not run.
    template <class Kind>
    static ExecutedPrerequisites ProcessPreRequisite(Kind check, MetaVariables::MetaVariablesManager& metaVariables,
                                                     Core::InstallMode mode, DataModel::PreRequisiteSequence sequence,
                                                     const ExecutedPrerequisites& cache)
    {
        return ProcessKind(check, metaVariables, mode, sequence, cache);
    }

private:
    static ExecutedPrerequisites ProcessKind(IPreRequisite& check, MetaVariables::MetaVariablesManager& metaVariables,
                                             Core::InstallMode mode, DataModel::PreRequisiteSequence sequence,
                                             const ExecutedPrerequisites& cache);
};

} // namespace ZolvaInstaller::PreRequisiteManager
