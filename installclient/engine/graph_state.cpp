/*
 * Puts a component graph back to its unselected, not installed state and writes graphs out as
 * text, either as dot edges or as one state line per node. Both kinds of dump share one walk,
 * which marks nodes as explored and does not clear the marks itself. The whole-graph dumps
 * therefore hold a MarksReset around the walk, whereas a caller of the node-level dumps has to see
 * to the marks. The reset goes over the node pool instead of walking the edges.
 */
#include "installclient/engine/graph_state.h"

#include "core/core_constants.h"
#include "core/io/join_path.h"
#include "core/log/log.h"
#include "installclient/engine/graph_walk.h"

#include <QFile>
#include <QFileInfo>

namespace ZolvaInstaller::InstallClient {

namespace {

using Core::Log;

// Depth-first pre-order over the nodes not yet explored, with an explicit
// stack; `write` is called once per node, which is then marked.
template <class Write>
void PreOrder(ComponentNode* start, Write&& write)
{
    // A start node still marked from an earlier walk writes nothing at all.
    if (!start || start->explored) {
        return;
    }
    // `next` is the index of the child to look at when the walk comes back to this node. The
    // explicit stack keeps the depth of the graph off the call stack.
    struct Frame {
        ComponentNode* node;
        qsizetype next;
    };
    WalkCounters& counters = ThreadWalkCounters();
    ++counters.nodeVisits;
    // Nodes are marked when first reached, before their children are looked at, so shared children
    // and cycles are written once. If a root has children A and B, and both have the child C, the
    // order is root, A, C, B.
    start->explored = true;
    write(start);
    QList<Frame> stack{{start, 0}};
    while (!stack.isEmpty()) {
        Frame& frame = stack.last();
        if (frame.next == frame.node->children.size()) {
            stack.removeLast();
            continue;
        }
        // The index moves on before the append below, which may reallocate the stack and leave
        // `frame` dangling; the next round fetches it anew.
        ComponentNode* child = frame.node->children[frame.next++].node;
        // Counts each edge followed, also those to null or already explored children: the
        // four-node example with its four edges gives 1 + 4 = 5 visits for 4 writes.
        ++counters.nodeVisits;
        if (child && !child->explored) {
            child->explored = true;
            write(child);
            stack.append({child, 0});
        }
    }
}

QString EdgeAttribute(const DependencyData* data)
{
    if (!data) {
        return {};
    }
    switch (data->type) {
    case DataModel::DependencyType::required:
        return " [color=red]";
    case DataModel::DependencyType::optional:
        // An optional edge is solid only when declared visible; both declaredHidden and
        // notDeclared come out dotted. Required edges are drawn alike whatever their visibility.
        return data->visible == DependencyData::declaredVisible ? " [color=gray]" : " [color=gray, style=dotted]";
    default:
        return {};
    }
}

void WriteEdgeLines(ComponentNode* node, QTextStream& stream)
{
    const QString from = node->GetObjectId();
    for (const ComponentEdge& edge : node->children) {
        // Edges are written from the parent's side, so an edge to a node that was already written
        // still gets its line. A node with neither children nor parents does not appear in the dot
        // text.
        if (edge.node) {
            stream << '"' << from << "\" -> \"" << edge.node->GetObjectId() << '"' << EdgeAttribute(edge.data.get())
                   << '\n';
        }
    }
}

void WriteStateLine(ComponentNode* node, QTextStream& stream)
{
    stream << node->GetObjectId() << ", " << (node->IsDisabled() ? "Disabled" : "Enabled") << ", "
           << (node->IsSelected() ? "Selected" : "Not Selected") << ", "
           << (node->IsInstalled() ? "Installed" : "Not Installed") << '\n';
}

// A file name that stays inside its folder and prints plainly.
QString SafeFileName(QString name)
{
    // `name` is the function's own copy, so replacing characters in place leaves the caller's
    // string alone; "a/b\c" becomes "a_b_c".
    for (QChar& c : name) {
        if (c == '/' || c == '\\' || c.category() == QChar::Other_Control) {
            c = '_';
        }
    }
    return name;
}

} // namespace

void ResetGraphState(ComponentGraph* graph)
{
    if (!graph || !graph->root || !graph->pool) {
        return;
    }
    // Going over the pool also resets nodes that cannot be reached from the root.
    graph->pool->Traverse([](ComponentNode* node) {
        node->SetDisableState(DisableState::notDisabled, {}, {});
        node->installationState = DataModel::InstallationState::notinstalled;
        node->selectionState = 0;
        node->installationDirectoryLocked = false;
        // Edge data is shared by both ends, so resetting it through the child entries covers the
        // parents' entries too.
        for (const ComponentEdge& edge : node->children) {
            if (edge.data) {
                edge.data->enabled = true;
                edge.data->ignored = false;
            }
        }
    });
    // The totals belonged to the selection just cleared, so they go back to zero with it.
    graph->downloadSize = 0;
    graph->installationSize = 0;
    ResetNodesFlags(*graph->pool);
}

void DumpNodeAsDot(ComponentNode* node, QTextStream& stream)
{
    PreOrder(node, [&](ComponentNode* reached) { WriteEdgeLines(reached, stream); });
}

void DumpNodeState(ComponentNode* node, QTextStream& stream)
{
    PreOrder(node, [&](ComponentNode* reached) { WriteStateLine(reached, stream); });
}

void DumpGraphAsDot(ComponentGraph* graph, const QString& suffix)
{
    if (!graph || !graph->root) {
        Log::LogError("Graph passed to dump is nullptr");
        return;
    }
    // The dump is placed in the main log's folder, so without an open log there is nowhere to put
    // it.
    const QString logFile = Log::GetLogFilePath(false);
    if (logFile.isEmpty()) {
        Log::LogWarning("No main log is open, the graph is not dumped.");
        return;
    }
    // Cleaned after the id and suffix are joined, so that a separator in either cannot lead out of
    // the log folder. The same id and suffix give the same name, and the later dump overwrites the
    // earlier one.
    const QString name = SafeFileName(QString("%1%2.dot").arg(graph->root->GetObjectId(), suffix));
    QFile file(Core::IO::JoinPath(QFileInfo(logFile).absolutePath(), name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        Log::LogError("Cannot open dump file for writing.");
        return;
    }
    // Created after the early returns, as no node is marked before this point.
    const MarksReset reset(graph->pool);
    QTextStream stream(&file);
    stream << "digraph Components {\n";
    DumpNodeAsDot(graph->root, stream);
    stream << "}";
    stream.flush();
}

void DumpGraphState(ComponentGraph* graph, bool toUserLog)
{
    if (!graph || !graph->root || !graph->pool) {
        Log::LogError("Graph passed to dump is nullptr");
        return;
    }
    const MarksReset reset(graph->pool);
    // The dump is built in memory so that both logs can get the same text. For 1000 objects
    // 128,000 characters are reserved; from 65,536 objects on it stays at 8,388,608.
    QString text;
    // Room for 128 characters per pooled object, up to a bound; a larger
    // dump grows as it is written.
    text.reserve(qsizetype(qMin<qint64>(graph->pool->GetCount(), 1 << 16) * 128));
    QTextStream stream(&text);
    stream << "Graph State Dump.\n" << Core::dashLineLogSeparator << '\n';
    DumpNodeState(graph->root, stream);
    stream << Core::dashLineLogSeparator << '\n';
    stream.flush();
    // The user log is an addition: the text goes to LogInfo in either case.
    if (toUserLog) {
        Log::Instance().Message(Log::info, true, text);
    }
    Log::LogInfo(text);
}

} // namespace ZolvaInstaller::InstallClient
