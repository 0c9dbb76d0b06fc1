#pragma once

#include "installclient/engine/component_graph.h"

#include <QList>

namespace ZolvaInstaller::InstallClient {

// The selection rules over the component graph. A node ends selected unless
// one of its required dependencies is disabled (edge or node) or ends not
// selected; recommended dependencies are selected unless visible and skipped
// by the flag; optional ones only when not visible; ignored edges are passed
// over. A node that ends selected deselects the other members of its
// mutually exclusive group (a node that fails leaves them alone). A required
// child that such a deselection takes away before its parent completes fails
// the parent. A node that was selected and now cannot be is deselected
// with what only it held and what requires it. All forms keep explicit
// stacks.

// The node form: uses the `explored` marks and leaves them set.
void Select(ComponentNode* node, bool skipSelectionOfVisibleRecommendedDependencies);

// The graph entry: the node form, then the marks it set are cleared (its
// cost follows the nodes it reaches, not the graph's size), also when a
// manifest load throws on the way. A failed selection leaves no debris:
// - when the node ends not selected (or the call throws), every other
//   selection change the call made is taken back: nodes it turned on go back
//   off, and what it deselected (mutually exclusive peers and what they held)
//   is selected again; a node that was selected before ends deselected as
//   Deselect does it;
// - when the node ends selected, nodes the call turned on below a node whose
//   own selection failed, and that no selected component holds, go back off.
void Select(ComponentGraph& graph, ComponentNode* node, bool skipSelectionOfVisibleRecommendedDependencies);

// Several selections of the graph entry's kind that share their marks: a
// node one of them has explored is not walked again by the next, so the
// pass costs the nodes it reaches, not their number times the graph's. A
// selection whose start node ends not selected clears the marks it set
// (its changes are taken back, so what it explored is not settled), and so
// does a node a selection takes back because nothing holds it: the pass
// then selects what the same selections made one by one would. The marks
// the pass set are cleared when it ends.
class SelectionPass {
public:
    SelectionPass() = default;
    ~SelectionPass();
    SelectionPass(const SelectionPass&) = delete;
    SelectionPass& operator=(const SelectionPass&) = delete;

    void Select(ComponentNode* node, bool skipSelectionOfVisibleRecommendedDependencies);

private:
    void ForgetMarksSince(qsizetype first);

    QList<ComponentNode*> marked;
};

// The node form: deselects the node and what only it held below, and the
// parents that cannot stay selected without it (those requiring it, and
// groups or products left without a selected child).
void Deselect(ComponentNode* node);

// The graph entry: the node form; it sets no marks and leaves the pool's
// marks as they are, so it costs the nodes it changes.
void Deselect(ComponentGraph& graph, ComponentNode* node);

// For a component of an installed product (`own`) that a new installation
// (`other`) replaces: incoming edges that a selected, enabled node of the
// other graph satisfies are cut (not enabled, ignored), then the node is
// deselected; required parents left unresolved are deselected with it.
void Deselect(ComponentGraph* own, ComponentGraph* other, ComponentNode* node);

} // namespace ZolvaInstaller::InstallClient
