#pragma once

#include "core/log/log.h"
#include "datamodel/ide/plugin_dependency.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <numeric>

namespace ZolvaInstaller::IntegrationTools {

// The first action of the list, in list order, whose id equals the
// dependency's id and whose version lies in its range; null when none does.
template <class Action>
const Action* FindDependencyObject(const DataModel::PluginDependency& dependency, const QList<Action>& actions)
{
    for (const Action& action : actions) {
        if (action.GetId() == dependency.GetId() && dependency.GetVersion().MatchRange(action.GetVersion())) {
            return &action;
        }
    }
    return nullptr;
}

namespace Detail {

template <class Action> QString DependencyKey(const Action& action)
{
    return action.GetId() + '/' + action.GetVersion().ToString();
}

// The missing-dependency list and a set for its look-ups.
class MissingIds {
public:
    explicit MissingIds(QList<QString>& list) : list(list), held(list.cbegin(), list.cend()) {}
    void Add(const QString& id)
    {
        if (!held.contains(id)) {
            held.insert(id);
            list.append(id);
        }
    }

private:
    QList<QString>& list;
    QSet<QString> held;
};

// The dependency levels of every action of the list, in list order. Each
// dependency leads to the first action of the list that satisfies it (as
// FindDependencyObject finds it); one that none satisfies is missing. The
// actions on a dependency cycle cannot be satisfied inside the list: their
// ids count as missing, and inside a cycle no level is counted. Linear in the
// number of actions and dependencies (plus the actions sharing an id that a
// look-up passes over).
template <class Action> QList<unsigned> DependencyLevels(const QList<Action>& actions, QList<QString>& missingList)
{
    MissingIds missing(missingList);
    const qsizetype count = actions.size();
    QHash<QString, QList<qsizetype>> byId;
    for (qsizetype i = 0; i < count; ++i) {
        byId[actions[i].GetId()].append(i);
    }
    QList<QList<qsizetype>> edges(count);
    for (qsizetype i = 0; i < count; ++i) {
        for (const DataModel::PluginDependency& dependency : actions[i].GetPluginDependencies()) {
            const auto candidates = byId.constFind(dependency.GetId());
            qsizetype found = -1;
            if (candidates != byId.cend()) {
                for (const qsizetype j : *candidates) {
                    if (dependency.GetVersion().MatchRange(actions[j].GetVersion())) {
                        found = j;
                        break;
                    }
                }
            }
            if (found < 0) {
                missing.Add(dependency.GetId());
            } else {
                edges[i].append(found);
            }
        }
    }

    // Strongly connected components (Tarjan, without recursion). A component
    // is complete only after every component it leads to, so levels can be
    // set as components complete.
    constexpr qsizetype unseen = -1;
    QList<qsizetype> order(count, unseen);
    QList<qsizetype> low(count, 0);
    QList<qsizetype> component(count, unseen);
    QList<unsigned> componentLevel;
    QList<qsizetype> stack;
    QList<bool> onStack(count, false);
    qsizetype counter = 0;
    struct Frame {
        qsizetype node;
        qsizetype next;
    };
    QList<Frame> frames;
    for (qsizetype root = 0; root < count; ++root) {
        if (order[root] != unseen) {
            continue;
        }
        frames.append({root, 0});
        order[root] = low[root] = counter++;
        stack.append(root);
        onStack[root] = true;
        while (!frames.isEmpty()) {
            Frame& frame = frames.last();
            const qsizetype node = frame.node;
            if (frame.next < edges[node].size()) {
                const qsizetype target = edges[node][frame.next++];
                if (order[target] == unseen) {
                    order[target] = low[target] = counter++;
                    stack.append(target);
                    onStack[target] = true;
                    frames.append({target, 0});
                } else if (onStack[target]) {
                    low[node] = std::min(low[node], order[target]);
                }
                continue;
            }
            frames.removeLast();
            if (!frames.isEmpty()) {
                const qsizetype parent = frames.last().node;
                low[parent] = std::min(low[parent], low[node]);
            }
            if (low[node] != order[node]) {
                continue;
            }
            const qsizetype id = componentLevel.size();
            QList<qsizetype> members;
            qsizetype member = unseen;
            do {
                member = stack.takeLast();
                onStack[member] = false;
                component[member] = id;
                members.append(member);
            } while (member != node);
            unsigned level = 0;
            bool cycle = members.size() > 1;
            for (const qsizetype m : members) {
                for (const qsizetype target : edges[m]) {
                    if (component[target] == id) {
                        cycle = true;
                    } else {
                        level = std::max(level, componentLevel[component[target]] + 1);
                    }
                }
            }
            componentLevel.append(level);
            if (cycle) {
                QList<QString> keys;
                for (auto it = members.crbegin(); it != members.crend(); ++it) {
                    keys.append(DependencyKey(actions[*it]));
                    missing.Add(actions[*it].GetId());
                }
                Core::Log::LogWarning(QString("<IDEIntegration><Eclipse>: Dependency cycle among plug-ins: %1. "
                                              "These packages are treated as missing")
                                          .arg(keys.join(" -> ")));
            }
        }
    }
    QList<unsigned> levels(count, 0);
    for (qsizetype i = 0; i < count; ++i) {
        levels[i] = componentLevel[component[i]];
    }
    return levels;
}

} // namespace Detail

// How many dependency levels of the list lie below the action: 0 without
// dependencies found in the list, else one more than the deepest action
// that satisfies one of its dependencies. The ids of dependencies that no
// action of the list satisfies (or that only a dependency cycle would) are
// appended to `missing`, each once.
template <class Action>
unsigned GetMaxDepth(const Action& action, const QList<Action>& actions, QList<QString>& missing)
{
    QList<Action> with = actions;
    with.append(action);
    return Detail::DependencyLevels(with, missing).constLast();
}

// A copy of the list in which every action comes after the actions that
// satisfy its dependencies (order among equal depths unspecified); every
// action's dependencies are examined, so `missing` ends up holding every
// dependency id the list itself does not satisfy.
template <class Action> QList<Action> SortByDependencies(const QList<Action>& actions, QList<QString>& missing)
{
    const QList<unsigned> levels = Detail::DependencyLevels(actions, missing);
    QList<qsizetype> positions(actions.size());
    std::iota(positions.begin(), positions.end(), qsizetype(0));
    std::stable_sort(positions.begin(), positions.end(),
                     [&](qsizetype left, qsizetype right) { return levels[left] < levels[right]; });
    QList<Action> sorted;
    sorted.reserve(actions.size());
    for (const qsizetype position : positions) {
        sorted.append(actions[position]);
    }
    return sorted;
}

} // namespace ZolvaInstaller::IntegrationTools
