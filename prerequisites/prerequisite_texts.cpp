/*
 * Gives the checks their user texts and records their outcomes. UserText translates a key and
 * resolves its names; StorePass and StoreFailure write to both logs and put the entry into the
 * caller's map, replacing one already held under that id.
 */
#include "prerequisites/prerequisite_texts_p.h"

#include "core/core_constants.h"
#include "core/user_visible_strings_base.h"
#include "metavariables/meta_variables_manager.h"

namespace ZolvaInstaller::PreRequisiteManager {

using Core::Log;

QString UserText(const char* key, MetaVariables::MetaVariablesManager& metaVariables)
{
    bool resolved = false;
    // Translation needs the key as it was marked, brackets included, so it comes before the names
    // are resolved. The flag is not looked at: a partly resolved text is still returned.
    const QString text = metaVariables.ResolveAllNames(Core::UserVisibleStringsBase::Translate(key), resolved);
    return text;
}

bool IsConsoleMode(MetaVariables::MetaVariablesManager& metaVariables)
{
    const QVariant value = metaVariables.GetValue(Core::consoleModeVariableName, false);
    return !value.isNull() && value.toBool();
}

void LogToBoth(Log::MessageType type, const QString& text)
{
    Log::Instance().Message(type, true, text);
    Log::Instance().Message(type, false, text);
}

void LogTitleAndDescription(const QString& title, const QString& description)
{
    LogToBoth(Log::info, QString("Title [%1]").arg(title));
    LogToBoth(Log::info, QString("Description [%1]").arg(description));
}

void StorePass(ExecutedPrerequisites& results, const QString& id, const char* passLine)
{
    LogToBoth(Log::info, passLine);
    results.insert(id, PreRequisiteResult());
}

void StoreFailure(ExecutedPrerequisites& results, const DataModel::PreRequisiteId& failureId, const char* failLine,
                  const QString& title, const QString& description)
{
    LogToBoth(Log::info, failLine);
    LogTitleAndDescription(title, description);
    // The id serves both as the map key and inside the result, so the two agree.
    results.insert(failureId.GetId(), PreRequisiteResult(failureId, title, description));
}

} // namespace ZolvaInstaller::PreRequisiteManager
