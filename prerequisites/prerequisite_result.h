#pragma once

#include "datamodel/prerequisites/prerequisite_id.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>

namespace ZolvaInstaller::InstallClient {
template <class T> class GraphNode;
class ComponentData;
} // namespace ZolvaInstaller::InstallClient

namespace ZolvaInstaller::PreRequisiteManager {

// The outcome of one prerequisite id: a failure with its id, severity and
// texts, or the pass entry (all fields left null). The component nodes whose
// prerequisites gave the result are attached to it; they are not owned and
// never looked into here.
class PreRequisiteResult {
public:
    using ComponentNode = InstallClient::GraphNode<InstallClient::ComponentData>;

    // The pass entry.
    PreRequisiteResult() = default;
    PreRequisiteResult(const DataModel::PreRequisiteId& id, const QString& title, const QString& description,
                       const QList<ComponentNode*>& nodes = {});

    DataModel::PreRequisiteId GetId() const { return id; }
    QString GetTitle() const { return title; }
    QString GetDescription() const { return description; }
    QList<ComponentNode*> GetComponentNodes() const { return componentNodes; }

    // True for the pass entry: id text, title and description never set
    // (null, not merely empty) and no nodes. Its type reads warning, so
    // test this first.
    bool IsEmpty() const;

    // Appends the node unless the result is empty or the node is null. A
    // node pushed twice is listed twice.
    void PushBackComponentNode(ComponentNode* node);

    // What the check that made this result depended on besides its id (a
    // resolved path, a volume, ...); the processor reuses a held result only
    // for the same inputs. Not part of equality.
    QString GetInputs() const { return inputs; }
    void SetInputs(const QString& inputs) { this->inputs = inputs; }

    // Equal when the id texts are equal (case-sensitive); type, texts and
    // nodes take no part.
    friend bool operator==(const PreRequisiteResult& a, const PreRequisiteResult& b) { return a.id == b.id; }

private:
    DataModel::PreRequisiteId id;
    QString title;
    QString description;
    QList<ComponentNode*> componentNodes;
    QString inputs;
};

// Prerequisite id text -> its result. A failure's key is its id text; a
// pass entry's key holds the id while the entry's own id is null.
using ExecutedPrerequisites = QHash<QString, PreRequisiteResult>;

// The first result of each title-plus-description text (joined without a
// separator), in input order. Pass entries all share the empty text.
QList<PreRequisiteResult> RemoveDuplicatedPrerequisiteMessages(const QList<PreRequisiteResult>& results);

// Registers ExecutedPrerequisites with the meta-type system under its full
// name, for queued signals that name it so. Safe to call more than once.
void RegisterPreRequisiteMetaTypes();

} // namespace ZolvaInstaller::PreRequisiteManager

Q_DECLARE_METATYPE(ZolvaInstaller::PreRequisiteManager::PreRequisiteResult)
Q_DECLARE_METATYPE(ZolvaInstaller::PreRequisiteManager::ExecutedPrerequisites)
