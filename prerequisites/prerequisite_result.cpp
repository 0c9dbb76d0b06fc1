/*
 * Implements the result value and a filter for lists of it. A pass entry is recognised only by its
 * null fields and missing nodes, so the code here takes care to keep it that way.
 */
#include "prerequisites/prerequisite_result.h"

#include <QSet>

namespace ZolvaInstaller::PreRequisiteManager {

PreRequisiteResult::PreRequisiteResult(const DataModel::PreRequisiteId& id, const QString& title,
                                       const QString& description, const QList<ComponentNode*>& nodes)
    : id(id), title(title), description(description), componentNodes(nodes)
{
}

bool PreRequisiteResult::IsEmpty() const
{
    return id.GetId().isNull() && title.isNull() && description.isNull() && componentNodes.isEmpty();
}

void PreRequisiteResult::PushBackComponentNode(ComponentNode* node)
{
    // A node on a pass entry would make IsEmpty false and turn it into a failure without an id.
    if (node && !IsEmpty()) {
        componentNodes.append(node);
    }
}

QList<PreRequisiteResult> RemoveDuplicatedPrerequisiteMessages(const QList<PreRequisiteResult>& results)
{
    QList<PreRequisiteResult> kept;
    QSet<QString> seen;
    for (const PreRequisiteResult& result : results) {
        // The nodes and inputs of a dropped result are not added to the one that is kept.
        const QString key = result.GetTitle() + result.GetDescription();
        if (!seen.contains(key)) {
            seen.insert(key);
            kept.append(result);
        }
    }
    return kept;
}

void RegisterPreRequisiteMetaTypes()
{
    qRegisterMetaType<PreRequisiteResult>("ZolvaInstaller::PreRequisiteManager::PreRequisiteResult");
    qRegisterMetaType<ExecutedPrerequisites>("ZolvaInstaller::PreRequisiteManager::ExecutedPrerequisites");
}

} // namespace ZolvaInstaller::PreRequisiteManager
