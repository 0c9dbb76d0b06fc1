#pragma once

#include "datamodel/datamodel_enums.h"
#include "installclient/engine/object_index.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace ZolvaInstaller::DataModel {
class Display;
}

namespace ZolvaInstaller::InstallClient {

// One visible component of the active product as the user interface shows
// it. It keeps copies of the display texts taken when it is made, so it
// never points into a manifest and may outlive its package. Only the sizes
// and the dependency lists change later. QML reads it through the
// invokable methods; C++ owns it (shared through std::shared_ptr), never the
// QML engine. No locks.
class ComponentUIModel : public QObject {
    Q_OBJECT
public:
    // Every text empty, sizes 0, no dependencies.
    explicit ComponentUIModel(QObject* parent = nullptr);
    // The texts of the display's current localized resource; the name is the
    // id when the resource has no title.
    ComponentUIModel(const Index& index, const DataModel::Display& display, bool mutuallyExclusive,
                     QObject* parent = nullptr);
    ~ComponentUIModel() override;

    Q_INVOKABLE QString GetName() const { return name; }
    Q_INVOKABLE QString GetVersion() const { return versionText; }
    // The inclusive sizes worded for the user ("1.5 KB").
    Q_INVOKABLE QString GetInclusiveInstalledSize() const;
    Q_INVOKABLE QString GetInclusiveDownloadedSize() const;
    Q_INVOKABLE QString GetHtmlDescription() const { return description; }
    // The what's-included title, or the name when it is empty.
    Q_INVOKABLE QString GetWhatsIncludedTitle() const;
    // "<id>,v=<version>" and ",l=<language>" unless the language is empty.
    Q_INVOKABLE QString StringIndex() const;
    Q_INVOKABLE bool IsMutuallyExclusive() const { return mutuallyExclusive; }

    Index GetIndex() const { return index; }
    // Note the order: download size first. A negative size is stored as 0.
    void UpdateSize(long long inclusiveDownloadSize, long long inclusiveInstalledSize);
    // Appends to the list of the type; any other type is logged and ignored.
    void AddDependency(const std::shared_ptr<ComponentUIModel>& component, DataModel::DependencyType type);
    // Empty for a type other than recommended, required and optional.
    QList<std::shared_ptr<ComponentUIModel>> GetDependencyList(DataModel::DependencyType type) const;

    // Only the index is compared.
    bool operator==(const ComponentUIModel& other) const { return index == other.index; }
    bool operator!=(const ComponentUIModel& other) const { return !(*this == other); }

private:
    // The list of the type, or null.
    const QList<std::shared_ptr<ComponentUIModel>>* ListOf(DataModel::DependencyType type) const;

    Index index;
    QString name;
    QString whatsIncludedTitle;
    QString description;
    QString versionText;
    quint64 inclusiveInstalledSize = 0;
    quint64 inclusiveDownloadSize = 0;
    bool mutuallyExclusive = false;
    QList<std::shared_ptr<ComponentUIModel>> requiredComponents;
    QList<std::shared_ptr<ComponentUIModel>> recommendedComponents;
    QList<std::shared_ptr<ComponentUIModel>> optionalComponents;
};

} // namespace ZolvaInstaller::InstallClient
