#pragma once

#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <type_traits>
#include <utility>

namespace ZolvaInstaller::DataModel {

// A list in insertion order with an index from each entry's key to its
// positions, for adders that refuse duplicates: a look-up compares only the
// entries that share the new entry's key, so filling a list stays linear.
// `KeyOf` is a function object giving an entry's key; entries with one key
// are duplicates when the look-up's predicate says so (for example the same
// id and an equal version). Copies share their data until written.
template <class T, class KeyOf> class IndexedList {
public:
    using Key = std::decay_t<std::invoke_result_t<KeyOf, const T&>>;

    const QList<T>& Items() const { return items; }

    // Whether an entry with the key of `entry` exists for which
    // `same(held, entry)` holds.
    template <class Same> bool Contains(const T& entry, Same same)
    {
        EnsureIndex();
        const auto [first, last] = positions.equal_range(KeyOf{}(entry));
        for (auto it = first; it != last; ++it) {
            if (same(items.at(*it), entry)) {
                return true;
            }
        }
        return false;
    }
    bool Contains(const T& entry)
    {
        return Contains(entry, [](const T&, const T&) { return true; });
    }

    // Appends `entry` unless Contains(entry, same); false when refused.
    template <class Same> bool AppendUnique(const T& entry, Same same)
    {
        if (Contains(entry, same)) {
            return false;
        }
        Append(entry);
        return true;
    }
    bool AppendUnique(const T& entry)
    {
        return AppendUnique(entry, [](const T&, const T&) { return true; });
    }

    void Append(T entry)
    {
        EnsureIndex();
        positions.insert(KeyOf{}(entry), items.size());
        items.append(std::move(entry));
    }

    // The list itself, for changes in place that end before the next call
    // of this object; the index is rebuilt on the next look-up.
    QList<T>& Edit()
    {
        positions.clear();
        indexed = false;
        return items;
    }

    // The list itself for a caller that may keep the reference and change
    // the list whenever it likes: from then on every look-up rebuilds the
    // index first, so it can never be stale.
    QList<T>& Lend()
    {
        lent = true;
        return Edit();
    }

private:
    void EnsureIndex()
    {
        if (indexed && !lent) {
            return;
        }
        positions.clear();
        for (qsizetype i = 0; i < items.size(); ++i) {
            positions.insert(KeyOf{}(items.at(i)), i);
        }
        indexed = true;
    }

    QList<T> items;
    QMultiHash<Key, qsizetype> positions;
    bool indexed = true;
    bool lent = false;
};

namespace ListKey {

template <class T> const auto& Held(const T& entry)
{
    if constexpr (requires { entry.get(); }) {
        return *entry; // a shared pointer: the object it holds
    } else {
        return entry;
    }
}

// Keys of the indexed lists: an entry's id or file name, also through a
// shared pointer.
struct Id {
    template <class T> auto operator()(const T& entry) const { return Held(entry).GetId(); }
};

struct FileName {
    template <class T> auto operator()(const T& entry) const { return Held(entry).GetFileName(); }
};

// The entry itself (numbers, texts).
struct Value {
    template <class T> T operator()(const T& entry) const { return entry; }
};

// A coarse key together with the entry's version (or version range) and,
// where the duplicate rule asks for it, one more field. Entries with one such
// key are duplicates under that rule, so a look-up compares one entry instead
// of every entry that shares the coarse key (many versions of one id, many
// ranges of one system). The hash agrees with version equality.
template <class Base, class Version, class Extra> struct VersionedKey {
    Base base;
    Version version;
    Extra extra;

    friend bool operator==(const VersionedKey& a, const VersionedKey& b)
    {
        return a.base == b.base && a.version == b.version && a.extra == b.extra;
    }
    friend size_t qHash(const VersionedKey& key, size_t seed = 0)
    {
        return qHashMulti(seed, key.base, key.version, key.extra);
    }
};

// The coarse key `Base` and the version; `Extra` gives the further field
// (NoExtra for none).
struct NoExtra {
    template <class T> int operator()(const T&) const { return 0; }
};
struct Language {
    template <class T> QString operator()(const T& entry) const { return Held(entry).GetLanguage(); }
};
struct Type {
    template <class T> int operator()(const T& entry) const { return int(Held(entry).GetType()); }
};

template <class Base, class Extra = NoExtra> struct WithVersion {
    template <class T> auto operator()(const T& entry) const
    {
        using BaseKey = std::decay_t<std::invoke_result_t<Base, const T&>>;
        using VersionKey = std::decay_t<decltype(Held(entry).GetVersion())>;
        using ExtraKey = std::decay_t<std::invoke_result_t<Extra, const T&>>;
        return VersionedKey<BaseKey, VersionKey, ExtraKey>{Base{}(entry), Held(entry).GetVersion(), Extra{}(entry)};
    }
};

} // namespace ListKey

// Predicates for IndexedList look-ups, also through shared pointers.
namespace ListMatch {

// Equal versions or version ranges (by value: 1.0 equals 1.0.0).
struct SameVersion {
    template <class T> bool operator()(const T& held, const T& added) const
    {
        return ListKey::Held(held).GetVersion() == ListKey::Held(added).GetVersion();
    }
};

// Equal versions and the same language text.
struct SameVersionAndLanguage {
    template <class T> bool operator()(const T& held, const T& added) const
    {
        return SameVersion()(held, added) && ListKey::Held(held).GetLanguage() == ListKey::Held(added).GetLanguage();
    }
};

// Equal versions and the same manifest type.
struct SameVersionAndType {
    template <class T> bool operator()(const T& held, const T& added) const
    {
        return SameVersion()(held, added) && ListKey::Held(held).GetType() == ListKey::Held(added).GetType();
    }
};

} // namespace ListMatch

} // namespace ZolvaInstaller::DataModel
