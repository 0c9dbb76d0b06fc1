#pragma once

#include "core/log/log.h"
#include "core/version.h"
#include "core/version_range.h"
#include "datamodel/manifest.h"
#include "installclient/engine/object_index.h"

#include <QList>
#include <QString>

#include <map>
#include <memory>
#include <utility>

namespace ZolvaInstaller::InstallClient {

// The one container of objects that manifests identify by id, version and
// language (component nodes, packages, products, state entries, upgradable
// products). It owns its objects, keeps them sorted by index (ids and
// languages by UTF-16 code units, the empty text first; versions by their
// order), creates at most one per index and never removes any: the pointers
// it hands out stay valid as long as the pool lives. Lookups and creations
// log each step at info level; walks log nothing. No lock: one thread at a
// time.
template <class T>
class UnifiedObjectsPool {
public:
    UnifiedObjectsPool() = default;
    UnifiedObjectsPool(const UnifiedObjectsPool&) = delete;
    UnifiedObjectsPool& operator=(const UnifiedObjectsPool&) = delete;

    // The object filed under exactly this index, or null.
    T* FindObject(const QString& id, const Core::Version& version, const QString& language) const
    {
        Core::Log::LogInfo(QString("Search object in pool: %1,v=%2,l=%3.").arg(id, version.ToString(), language));
        Core::Log::LogInfo(QString("Search for id '%1'.").arg(id));
        const auto byId = objects.find(id);
        if (byId == objects.end()) {
            return nullptr;
        }
        Core::Log::LogInfo(QString("Search for version '%1'.").arg(version.ToString()));
        const auto byVersion = byId->second.find(version);
        if (byVersion == byId->second.end()) {
            return nullptr;
        }
        Core::Log::LogInfo(QString("Search for language '%1'.").arg(language));
        const auto byLanguage = byVersion->second.find(language);
        if (byLanguage == byVersion->second.end()) {
            return nullptr;
        }
        Core::Log::LogInfo("Object found.");
        return byLanguage->second.get();
    }

    // The object of the highest version of `id` that the range matches; of
    // that version's languages the smallest key wins (no language before
    // any). Null when no version matches.
    T* FindObject(const QString& id, const Core::VersionRange& range) const
    {
        const QString rangeText = range.ToString();
        Core::Log::LogInfo(QString("Getting latest object '%1' from pool by version range '%2'.").arg(id, rangeText));
        const auto byId = objects.find(id);
        if (byId == objects.end()) {
            Core::Log::LogInfo(QString("No unified package with ID '%1' found.").arg(id));
            return nullptr;
        }
        Core::Log::LogInfo(QString("Search for latest version in '%1'.").arg(rangeText));
        const Languages* best = nullptr;
        const Core::Version* bestVersion = nullptr;
        for (const auto& [version, languages] : byId->second) {
            Core::Log::LogInfo(QString("Found version '%1'.").arg(version.ToString()));
            // Versions ascend, so a later match is always the higher one.
            if (range.MatchRange(version)) {
                best = &languages;
                bestVersion = &version;
            }
        }
        if (!best) {
            Core::Log::LogInfo(
                QString("No unified package with ID '%1' found that satisfies range '%2'").arg(id, rangeText));
            return nullptr;
        }
        Core::Log::LogInfo(QString("Version '%2' of '%1' is the latest found that satisfies the range '%3'")
                               .arg(id, bestVersion->ToString(), rangeText));
        return best->begin()->second.get();
    }

    // Constructs a T from the arguments and files it under the index it
    // reports (GetIndex). When the index is taken already, the new object is
    // destroyed and the pooled one returned.
    template <class... Args>
    T* NewObject(Args&&... args)
    {
        auto object = std::make_unique<T>(std::forward<Args>(args)...);
        const ObjectIndex index = object->GetIndex();
        if (T* existing = Existing(index)) {
            return existing;
        }
        return Insert(index, std::move(object));
    }

    // The object of the index; constructed from the arguments only when the
    // index holds none.
    template <class... Args>
    T* NewIndexed(const ObjectIndex& index, Args&&... args)
    {
        if (T* existing = Existing(index)) {
            return existing;
        }
        return Insert(index, std::make_unique<T>(std::forward<Args>(args)...));
    }

    // Walks call the visitor once per object: ids ascending, then versions,
    // then languages.
    template <class Visitor>
    void Traverse(Visitor&& visitor) const
    {
        for (const auto& [id, versions] : objects) {
            VisitVersions(versions, visitor);
        }
    }

    template <class Visitor>
    void Traverse(const QString& id, Visitor&& visitor) const
    {
        const auto byId = objects.find(id);
        if (byId != objects.end()) {
            VisitVersions(byId->second, visitor);
        }
    }

    template <class Visitor>
    void Traverse(const QString& id, const Core::VersionRange& range, Visitor&& visitor) const
    {
        const auto byId = objects.find(id);
        if (byId == objects.end()) {
            return;
        }
        for (const auto& [version, languages] : byId->second) {
            if (range.MatchRange(version)) {
                VisitLanguages(languages, visitor);
            }
        }
    }

    template <class Visitor>
    void Traverse(const QString& id, const Core::Version& version, Visitor&& visitor) const
    {
        const auto byId = objects.find(id);
        if (byId == objects.end()) {
            return;
        }
        const auto byVersion = byId->second.find(version);
        if (byVersion != byId->second.end()) {
            VisitLanguages(byVersion->second, visitor);
        }
    }

    // One index per object, in walk order.
    QList<ObjectIndex> GetIndexes() const
    {
        QList<ObjectIndex> indexes;
        for (const auto& [id, versions] : objects) {
            for (const auto& [version, languages] : versions) {
                for (const auto& [language, object] : languages) {
                    indexes.append({id, version, language});
                }
            }
        }
        return indexes;
    }

    // How many objects the pool has created.
    qint64 GetCount() const { return count; }

private:
    using Languages = std::map<QString, std::unique_ptr<T>>;
    using Versions = std::map<Core::Version, Languages>;

    // Looks the index up without creating entries on the way.
    T* Existing(const ObjectIndex& index) const
    {
        const auto byId = objects.find(index.id);
        if (byId == objects.end()) {
            return nullptr;
        }
        const auto byVersion = byId->second.find(index.version);
        if (byVersion == byId->second.end()) {
            return nullptr;
        }
        const auto byLanguage = byVersion->second.find(index.language);
        return byLanguage == byVersion->second.end() ? nullptr : byLanguage->second.get();
    }

    // Files a new object under a free index.
    T* Insert(const ObjectIndex& index, std::unique_ptr<T> object)
    {
        Core::Log::LogInfo(QString("No existing object in pool. Adding new with object id: '%1'")
                               .arg(DataModel::Manifest::GenerateObjectId(index.id, index.version.ToString(),
                                                                          index.language)));
        T* stored = object.get();
        objects[index.id][index.version][index.language] = std::move(object);
        ++count;
        return stored;
    }

    template <class Visitor>
    static void VisitLanguages(const Languages& languages, Visitor& visitor)
    {
        for (const auto& [language, object] : languages) {
            visitor(object.get());
        }
    }

    template <class Visitor>
    static void VisitVersions(const Versions& versions, Visitor& visitor)
    {
        for (const auto& [version, languages] : versions) {
            VisitLanguages(languages, visitor);
        }
    }

    std::map<QString, Versions> objects;
    qint64 count = 0;
};

} // namespace ZolvaInstaller::InstallClient
