#pragma once

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// Helpers of the adders that keep the first entry of a kind.

// Appends `value` unless `list` holds an equal one; false when refused. For
// lists of enumeration values and other short lists.
template <class T> bool AppendIfAbsent(QList<T>& list, const T& value)
{
    if (list.contains(value)) {
        return false;
    }
    list.append(value);
    return true;
}

// Inserts `value` under `key` unless `map` (a QMap or QHash) holds the key;
// false when refused, with the value held under the key in `held`.
template <class Map> bool InsertIfAbsent(Map& map, const QString& key, const QString& value, QString& held)
{
    const auto found = map.constFind(key);
    if (found != map.cend()) {
        held = found.value();
        return false;
    }
    map.insert(key, value);
    return true;
}

} // namespace ZolvaInstaller::DataModel
