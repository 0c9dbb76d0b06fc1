#pragma once

#include "core/log/log.h"
#include "datamodel/ide/plugin_dependency.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <utility>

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

inline void AppendMissing(QList<QString>& missing, const QString& id)
{
    if (!missing.contains(id)) {
        missing.append(id);
    }
}

// The depth of `action` with `path` holding the actions being measured
// above it. A dependency that leads back onto the path closes a cycle: it
// cannot be satisfied inside the list, so its id counts as missing.
template <class Action>
unsigned MaxDepthOnPath(const Action& action, const QList<Action>& actions, QList<QString>& missing,
                        QList<QString>& path)
{
    unsigned depth = 0;
    path.append(DependencyKey(action));
    for (const DataModel::PluginDependency& dependency : action.GetPluginDependencies()) {
        const Action* found = FindDependencyObject(dependency, actions);
        if (found == nullptr) {
            AppendMissing(missing, dependency.GetId());
            continue;
        }
        const qsizetype onPath = path.indexOf(DependencyKey(*found));
        if (onPath >= 0) {
            Core::Log::LogWarning(
                QString("<IDEIntegration><Eclipse>: Dependency cycle among plug-ins: %1 -> %2. Package %3 is treated "
                        "as missing")
                    .arg(path.mid(onPath).join(" -> "), DependencyKey(*found), dependency.GetId()));
            AppendMissing(missing, dependency.GetId());
            continue;
        }
        depth = std::max(depth, MaxDepthOnPath(*found, actions, missing, path) + 1);
    }
    path.removeLast();
    return depth;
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
    QList<QString> path;
    return Detail::MaxDepthOnPath(action, actions, missing, path);
}

// A copy of the list in which every action comes after the actions that
// satisfy its dependencies (order among equal depths unspecified); every
// action's dependencies are examined, so `missing` ends up holding every
// dependency id the list itself does not satisfy.
template <class Action>
QList<Action> SortByDependencies(const QList<Action>& actions, QList<QString>& missing)
{
    QList<std::pair<unsigned, Action>> measured;
    measured.reserve(actions.size());
    for (const Action& action : actions) {
        measured.append({GetMaxDepth(action, actions, missing), action});
    }
    std::sort(measured.begin(), measured.end(),
              [](const auto& left, const auto& right) { return left.first < right.first; });
    QList<Action> sorted;
    sorted.reserve(measured.size());
    for (const auto& entry : measured) {
        sorted.append(entry.second);
    }
    return sorted;
}

} // namespace ZolvaInstaller::IntegrationTools
