#pragma once

#include "installclient/engine/component_graph.h"
#include "installclient/engine/object_index.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

#include <utility>

namespace ZolvaInstaller::InstallClient {

// How many nodes the selector's own walks (SelectAll, SelectParents and the
// ancestry walk of TryToDeselect) have entered on the calling thread, for
// checks that the work grows with the graph and not with its paths.
qint64& ThreadSelectorNodeVisits();

// The worker that applies the user's selection changes to a product's
// component graph. It lives on the facade's worker thread and keeps no state:
// every request works on the graph it is given, through the engine's
// selection rules. Every request holds the graph's lock while it works, so a
// direct call from another thread waits for a queued request on the same
// graph, and the other way round.
//
// Select, SelectAll and Deselect answer with ComponentsSelectionChanged,
// TryToDeselect with ComponentsDeselectionTried or, when nothing depends on
// the component, as Deselect does. A broken graph or an unknown component is
// logged and answered with nothing; SelectAll(graph, true) and SelectByList,
// which the facade calls directly, answer with nothing either. An exception
// met on the way is logged and never leaves a slot (SelectByList excepted,
// whose direct caller gets it).
//
// The walks over parents and children enter each node once, so a node that
// many paths reach (a lattice) costs once, not once per path.
class ComponentSelector : public QObject {
    Q_OBJECT

public:
    explicit ComponentSelector(QObject* parent = nullptr);

    // Selects, above the selected `node`, the unselected parents it needs: the
    // only parent of a node with one parent edge, and of several parents those
    // listed in `parentsToSelect` (every one with `selectEveryParent`); goes on
    // upward through every selected parent. The root is never selected here.
    void SelectParents(ComponentGraph* graph, ComponentNode* node, const QList<Index>& parentsToSelect,
                       bool selectEveryParent);
    // Runs at the end of each Select, under the graph's lock, before the
    // answer: the facade checks there the install conditions of what the
    // selection added, so that a component its condition leaves out on this
    // machine is disabled, with why, while the user still sees it, not
    // dropped without a word before the run. Set before the first request.
    void SetAfterSelection(std::function<void(ComponentGraph&)> check) { afterSelection = std::move(check); }

signals:
    void ComponentsSelectionChanged();
    void ComponentsDeselectionTried(const ZolvaInstaller::InstallClient::Index& component,
                                    const QList<ZolvaInstaller::InstallClient::Index>& requiredParents,
                                    const QList<ZolvaInstaller::InstallClient::Index>& recommendedAndOptionalParents);

public slots:
    // Selects the component with the parents it needs, then the product when
    // it is not selected (without its visible recommended dependencies).
    void Select(ZolvaInstaller::InstallClient::ComponentGraph* graph,
                const ZolvaInstaller::InstallClient::Index& nodeToSelect,
                const QList<ZolvaInstaller::InstallClient::Index>& parentsToSelect);
    // Selects every node of the graph, parents before children.
    void SelectAll(ZolvaInstaller::InstallClient::ComponentGraph* graph, bool syncMode = false);
    // Selects the highest version of each id with every ancestor it needs,
    // after deselecting the product when `deselectRoot`. Unknown ids are
    // appended to `notSelectedComponents` and make the answer false; the
    // product is then left as it is. An empty list keeps the selection.
    bool SelectByList(ZolvaInstaller::InstallClient::ComponentGraph* graph, const QList<QString>& nodesToSelect,
                      QList<QString>& notSelectedComponents, bool deselectRoot = true);
    // The components among `ids` that are disabled and so stay unselected,
    // with why, in the order of `ids` (unknown ids are passed over). The
    // caller holds the graph's lock.
    static QList<std::pair<QString, DisableState>> DisabledAmong(const ComponentGraph* graph,
                                                                 const QList<QString>& ids);
    void Deselect(ZolvaInstaller::InstallClient::ComponentGraph* graph,
                  const ZolvaInstaller::InstallClient::Index& nodeToDeselect);
    // Reports the selected, visible components above the node that depend on
    // it (products and `parentsToIgnore` left out), required ones apart;
    // deselects the node only when there are none.
    void TryToDeselect(ZolvaInstaller::InstallClient::ComponentGraph* graph,
                       const ZolvaInstaller::InstallClient::Index& nodeToDeselect,
                       const QList<ZolvaInstaller::InstallClient::Index>& parentsToIgnore);

private:
    std::function<void(ComponentGraph&)> afterSelection;
};

} // namespace ZolvaInstaller::InstallClient
