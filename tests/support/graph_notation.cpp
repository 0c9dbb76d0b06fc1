/*
 * Parses the notation into manifests and pool nodes, and gives tests access to them by name. Add
 * passes each line to AddStatement, which creates the named node, sets its flags and records its
 * dependencies through AddComponent and AddDependency. Three maps share the "id@version" key, so a
 * plain id leads through latestName to the node and its manifest source. Dependencies are stored
 * by id in the parent's manifest, not as links between nodes. Malformed text ends in Refuse, which
 * throws, and statements handled before it stay in the pool.
 */
#include "tests/support/graph_notation.h"

#include "installclient/engine/graph_state.h"
#include "installclient/engine/graph_walk.h"
#include "metavariables/meta_variables_manager.h"

#include <QMultiMap>
#include <QRegularExpression>
#include <QTextStream>

#include <stdexcept>

namespace ZolvaInstaller::Testing {

namespace {

using InstallClient::ComponentNode;
using InstallClient::DependencyData;

// As this never returns, TypeOf can end with a call to it instead of a return value.
[[noreturn]] void Refuse(const QString& what, const QString& text)
{
    throw std::invalid_argument(QString("graph notation: %1 in '%2'").arg(what, text).toStdString());
}

// Splits at `separator` outside brackets and parentheses.
QStringList SplitOutside(const QString& text, QChar separator)
{
    QStringList parts;
    QString current;
    // Both kinds of bracket share one depth, so a half-open range closes properly: "M@[1,3),B"
    // split at ',' gives "M@[1,3)" and "B", since its first comma is at depth 1.
    int depth = 0;
    for (QChar c : text) {
        if (c == '[' || c == '(') {
            ++depth;
        } else if (c == ']' || c == ')') {
            --depth;
        }
        if (c == separator && depth == 0) {
            parts.append(current.trimmed());
            current.clear();
        } else {
            current.append(c);
        }
    }
    // The last part has no separator after it. Empty text therefore gives one empty part, not an
    // empty list.
    parts.append(current.trimmed());
    return parts;
}

DataModel::DependencyType TypeOf(const QString& word, const QString& text)
{
    if (word == "req") {
        return DataModel::DependencyType::required;
    }
    if (word == "rec") {
        return DataModel::DependencyType::recommended;
    }
    if (word == "opt") {
        return DataModel::DependencyType::optional;
    }
    Refuse("unknown dependency type '" + word + "'", text);
}

} // namespace

MemoryGraph::MemoryGraph(const QString& notation)
    : packageVariables(std::make_shared<MetaVariables::MetaVariablesManager>())
{
    Add(notation);
}

MemoryGraph::~MemoryGraph() = default;

void MemoryGraph::Add(const QString& notation)
{
    for (const QString& line : notation.split('\n')) {
        if (!line.trimmed().isEmpty()) {
            AddStatement(line.trimmed());
        }
    }
}

ComponentNode* MemoryGraph::AddComponent(const QString& id, const QString& version, const QString& language)
{
    // The key is "A@1", or "A@1@en" when a language is given, so the same id may exist in several
    // versions and languages.
    const QString name = id + "@" + version + (language.isEmpty() ? QString() : "@" + language);
    // A repeated name returns the same node and leaves latestName as it was, even if another
    // version was added since.
    if (ComponentNode* existing = nodes.value(name)) {
        return existing;
    }
    auto manifest = std::make_shared<DataModel::UnifiedPackageManifest>();
    manifest->SetId(id);
    manifest->SetVersion(version);
    if (!language.isEmpty()) {
        manifest->SetLanguage(language);
    }
    auto source = std::make_unique<InMemoryManifestSource>(manifest, "/packages/memory/" + id);
    // Taken before the move below empties the unique_ptr; the map keeps this pointer without
    // owning the source.
    InMemoryManifestSource* sourcePointer = source.get();
    ComponentNode* node = pool.NewIndexed({id, manifest->GetVersion(), manifest->GetLanguage()}, std::move(source),
                                          packageVariables, InstallClient::SignedFileSize{});
    nodes.insert(name, node);
    sources.insert(name, sourcePointer);
    // After A@1 and then A@2 are created, a plain "A" means A@2.
    latestName.insert(id, name);
    return node;
}

void MemoryGraph::AddDependency(ComponentNode* parent, const QString& childId, DataModel::DependencyType type,
                                int visible, const QString& range)
{
    DataModel::Dependency dependency;
    dependency.SetId(childId);
    dependency.SetType(type);
    if (!range.isEmpty()) {
        dependency.SetVersion(range);
    }
    // An undeclared visibility is left unset, which keeps it distinct from one declared hidden.
    if (visible != DependencyData::notDeclared) {
        dependency.SetVisible(visible == DependencyData::declaredVisible);
    }
    parent->GetManifest()->PushBackDependency(dependency);
}

void MemoryGraph::AddStatement(const QString& statement)
{
    // "B@2(visible group)" is captured as "B", "2" and "visible group". The version stops at a
    // space or an opening parenthesis, so flags may follow it directly.
    static const QRegularExpression head(R"(^([A-Za-z0-9{}._-]+)(?:@([^(\s]+))?\s*(?:\(([^)]*)\))?$)");
    // Everything after the '@' is the range, brackets and commas included.
    static const QRegularExpression child(R"(^([A-Za-z0-9{}._-]+)(?:@(.+))?$)");
    const qsizetype colon = statement.indexOf(':');
    const QString headText = (colon < 0 ? statement : statement.left(colon)).trimmed();
    const QRegularExpressionMatch headMatch = head.match(headText);
    if (!headMatch.hasMatch()) {
        Refuse("unreadable node", statement);
    }
    const QString version = headMatch.captured(2).isEmpty() ? QString("1") : headMatch.captured(2);
    // A node may head several statements: later ones add flags and append dependencies to the same
    // manifest.
    ComponentNode* parent = AddComponent(headMatch.captured(1), version);
    DataModel::UnifiedPackageManifest& parentManifest = *parent->GetManifest();
    for (const QString& flag : headMatch.captured(3).split(' ', Qt::SkipEmptyParts)) {
        if (flag == "visible") {
            parentManifest.SetVisible(true);
        } else if (flag == "group") {
            parentManifest.SetGroup(true);
        } else if (flag == "product") {
            parentManifest.SetType(DataModel::ManifestType::product);
        } else if (flag.startsWith("mx=")) {
            parentManifest.SetMutuallyExclusiveGroup(flag.mid(3));
        } else {
            Refuse("unknown node flag '" + flag + "'", statement);
        }
    }
    if (colon < 0) {
        return;
    }
    for (const QString& dependencyText : SplitOutside(statement.mid(colon + 1), ';')) {
        // A trailing ';' or nothing after the colon leaves an empty part, which is no error.
        if (dependencyText.isEmpty()) {
            continue;
        }
        // The children come first, then the type and the other words.
        const QStringList tokens = dependencyText.split(QRegularExpression(R"(\s+)"), Qt::SkipEmptyParts);
        // The search starts at 1 because the first token is always a child, so even a component
        // called "req" can be named there. A single token leaves typeAt at the size and is
        // refused.
        qsizetype typeAt = 1;
        while (typeAt < tokens.size() && !QStringList{"req", "rec", "opt"}.contains(tokens[typeAt])) {
            ++typeAt;
        }
        if (typeAt == tokens.size()) {
            Refuse("dependency without type", dependencyText);
        }
        const QStringList words = tokens.mid(typeAt);
        // Joining without spaces allows blanks after commas: "X, Y rec" has the tokens "X," and
        // "Y", which become "X,Y".
        const QString childrenText = tokens.mid(0, typeAt).join("");
        const DataModel::DependencyType type = TypeOf(words.first(), dependencyText);
        int visible = DependencyData::notDeclared;
        QString group;
        for (const QString& word : words.mid(1)) {
            if (word == "visible") {
                visible = DependencyData::declaredVisible;
            } else if (word == "hidden") {
                visible = DependencyData::declaredHidden;
            } else if (word.startsWith("mx=")) {
                group = word.mid(3);
            } else {
                Refuse("unknown dependency word '" + word + "'", dependencyText);
            }
        }
        for (const QString& childText : SplitOutside(childrenText, ',')) {
            const QRegularExpressionMatch childMatch = child.match(childText);
            if (!childMatch.hasMatch()) {
                Refuse("unreadable child", dependencyText);
            }
            const QString childId = childMatch.captured(1);
            const QString range = childMatch.captured(2);
            // A child with a range is not created here, so a test can depend on a version that is
            // absent.
            if (range.isEmpty() && !latestName.contains(childId)) {
                AddComponent(childId);
            }
            if (!group.isEmpty()) {
                // The group goes to the latest version of the child. A child with a range must
                // therefore have been created earlier, or the lookup throws std::out_of_range.
                Manifest(childId).SetMutuallyExclusiveGroup(group);
            }
            AddDependency(parent, childId, type, visible, range);
        }
    }
}

ComponentNode* MemoryGraph::Node(const QString& name) const
{
    // An unknown plain id gives an empty key, which no node has, so it ends in the same exception
    // as an unknown full name.
    const QString key = name.contains('@') ? name : latestName.value(name);
    ComponentNode* node = nodes.value(key);
    if (!node) {
        throw std::out_of_range(("no node " + name).toStdString());
    }
    return node;
}

DataModel::UnifiedPackageManifest& MemoryGraph::Manifest(const QString& name) const
{
    return *Node(name)->GetManifest();
}

InMemoryManifestSource& MemoryGraph::Source(const QString& name) const
{
    const QString key = name.contains('@') ? name : latestName.value(name);
    InMemoryManifestSource* source = sources.value(key);
    if (!source) {
        throw std::out_of_range(("no node " + name).toStdString());
    }
    return *source;
}

InstallClient::ComponentGraph MemoryGraph::Graph(const QString& root)
{
    // The graph receives a pointer to this object's pool, so it must not outlive the MemoryGraph.
    return InstallClient::ComponentGraph(Node(root), &pool);
}

void MemoryGraph::LinkMutuallyExclusiveGroups()
{
    QMultiMap<QString, ComponentNode*> groups;
    pool.Traverse([&](ComponentNode* node) {
        if (node->unreached) {
            return;
        }
        const QString group = node->GetManifest()->GetMutuallyExclusiveGroup();
        if (group.isEmpty()) {
            return;
        }
        // Each node is linked both ways with the members met before it, and is inserted only
        // afterwards so that it never becomes its own peer. For A, B and C in one group, B links
        // to A, then C to both. The lists are appended to without clearing, so a second call on
        // the same nodes would repeat the peers.
        for (ComponentNode* peer : groups.values(group)) {
            peer->mutuallyExclusiveNodes.append(node);
            node->mutuallyExclusiveNodes.append(peer);
        }
        groups.insert(group, node);
    });
}

void MemoryGraph::Disable(const QString& name)
{
    Node(name)->SetDisableState(InstallClient::DisableState::disabledByPreRequisite, "title", "description");
}

qsizetype ExploredCount(const InstallClient::NodePool& pool)
{
    qsizetype explored = 0;
    pool.Traverse([&](ComponentNode* node) { explored += node->explored ? 1 : 0; });
    return explored;
}

QStringList StateLines(InstallClient::ComponentGraph& graph)
{
    QString text;
    {
        // The inner block ends the stream and the marks reset before the text is split.
        const InstallClient::MarksReset reset(graph.pool);
        QTextStream stream(&text);
        InstallClient::DumpNodeState(graph.root, stream);
    }
    QStringList lines = text.split('\n');
    // In Qt a null string equals an empty one, so this drops blank lines, including one left by a
    // final newline.
    lines.removeAll(QString());
    return lines;
}

} // namespace ZolvaInstaller::Testing
