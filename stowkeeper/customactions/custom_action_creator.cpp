/*
 * Turns a custom action from the manifest, or a deferred record, into an object that can be run.
 * Both Create overloads check the variables manager through Variables() and end in Make, which
 * finds the folders and picks the kind of action. They differ in what comes before: a manifest
 * action has its file name and parameters resolved first, while a deferred record passes its own
 * on unchanged.
 */
#include "stowkeeper/customactions/custom_action_creator.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "datamodel/actions/custom_action.h"
#include "datamodel/actions/deferred_custom_action.h"
#include "metavariables/meta_variables_manager.h"
#include "stowkeeper/customactions/dynamic_custom_action.h"
#include "stowkeeper/customactions/executable_custom_action.h"

namespace ZolvaInstaller::StowkeeperCommon {

namespace {

using Core::Log;

// The given working directory, or the installation folder when none is
// given, resolved; empty when it does not resolve.
QString WorkingDirectory(const QString& given, MetaVariables::MetaVariablesManager& variables)
{
    // The default folder goes through ResolveAllNames as well, so names inside its value are
    // expanded like those in a given folder.
    const QString folder = given.isEmpty() ? variables.GetValue(Core::installDirVariableName, false).toString() : given;
    bool ok = false;
    const QString resolved = variables.ResolveAllNames(folder, ok);
    // Text that did not resolve is dropped rather than used as a path.
    // CustomActionLauncher::LaunchExecutable takes an empty folder as none given and runs the
    // program in one of its own.
    return ok ? resolved : QString();
}

// One body serves both description types, so each must offer the same getters for id, function,
// working directory and ignored failures.
template <class Description>
std::unique_ptr<ICustomAction> Make(const Description& description, const QString& fileName,
                                    const QList<QString>& parameters, const QList<DataModel::Payload>& payloads,
                                    MetaVariables::MetaVariablesManager& variables)
{
    const QString workingDirectory = WorkingDirectory(description.GetWorkingDirectory(), variables);
    const QString payloadFolder = variables.GetValue(Core::payloadVariableName, false).toString();
    // The function name alone decides the kind, not the file's extension. A library action is not
    // given the working directory.
    if (!description.GetFunction().isEmpty()) {
        return std::make_unique<DynamicCustomAction>(description.GetId(), fileName, description.GetFunction(),
                                                     parameters, description.GetIgnoreFailure(), payloadFolder,
                                                     payloads);
    }
    return std::make_unique<ExecutableCustomAction>(description.GetId(), fileName, parameters, workingDirectory,
                                                    description.GetIgnoreFailure(), payloadFolder, payloads);
}

// Turns the pointer into a reference once, so the code after it needs no null checks. A null
// manager throws even for an action that ignores failures.
MetaVariables::MetaVariablesManager& Variables(MetaVariables::MetaVariablesManager* variables)
{
    if (variables == nullptr) {
        throw Core::ArgumentException("<CustomActionCreator> No meta-variables to resolve the custom action with");
    }
    return *variables;
}

} // namespace

std::unique_ptr<ICustomAction> CustomActionCreator::Create(const DataModel::CustomAction& action,
                                                           const QList<DataModel::Payload>& payloads,
                                                           MetaVariables::MetaVariablesManager* variables)
{
    MetaVariables::MetaVariablesManager& manager = Variables(variables);
    bool ok = false;
    const QString fileName = manager.ResolveAllNames(action.GetFileName(), ok);
    if (!ok) {
        const QString text =
            QString("<CustomActionCreator> An error was received when trying to resolve fileName:'%1'").arg(fileName);
        if (!action.GetIgnoreFailure()) {
            throw Core::CoreException(text);
        }
        Log::LogWarning(text);
    }
    const QList<QString> parameters = manager.ResolveAllNames(action.GetParameters(), ok);
    if (!ok) {
        const QString text = "<CustomActionCreator> An error was received when trying to resolve parameters";
        if (!action.GetIgnoreFailure()) {
            throw Core::CoreException(text);
        }
        Log::LogWarning(text);
    }
    return Make(action, fileName, parameters, payloads, manager);
}

std::unique_ptr<ICustomAction> CustomActionCreator::Create(const DataModel::DeferredCustomAction& record,
                                                           const QList<DataModel::Payload>& payloads,
                                                           MetaVariables::MetaVariablesManager* variables)
{
    // The manager is still required here, because Make reads the payload folder and resolves the
    // working directory through it.
    return Make(record, record.GetFileName(), record.GetParameters(), payloads, Variables(variables));
}

} // namespace ZolvaInstaller::StowkeeperCommon
