#pragma once

#include "datamodel/display/link_resource.h"
#include "installclient/engine/object_index.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace ZolvaInstaller::MetaVariables {
class MetaVariablesManager;
}

namespace ZolvaInstaller::InstallClient {

class ComponentUIModel;

// One product as the product pages and listings show it. Its texts, links
// and components are copies fixed when it is made, so it never points into
// a manifest and may outlive its package; only the available update and the
// version-not-unique mark change later. The variables (the facade's root
// variables) are borrowed, for the local get-started link. QML reads it
// through the invokable methods; C++ owns it, never the QML engine. No
// locks.
class ProductUIModel : public QObject {
    Q_OBJECT
public:
    // Every text empty, no links, components or variables.
    explicit ProductUIModel(QObject* parent = nullptr);
    // The link with the id "gettingstarted" becomes the get-started link
    // (the last one wins); every other link is kept under its title, the
    // last URL of a title winning.
    ProductUIModel(const Index& index, const QString& name, const QString& versionText, const QString& icon,
                   const int& iconScaleFactor, const QString& description, const QString& whatsIncludedTitle,
                   const QList<DataModel::LinkResource>& links,
                   const QList<std::shared_ptr<ComponentUIModel>>& components,
                   MetaVariables::MetaVariablesManager& variables, QObject* parent = nullptr);
    ~ProductUIModel() override;

    Q_INVOKABLE QString GetName() const { return name; }
    // The version text; the index's version when the text is not unique.
    Q_INVOKABLE QString GetVersion() const;
    // A URL for QML.
    Q_INVOKABLE QString GetIcon() const { return icon; }
    Q_INVOKABLE int GetIconScaleFactor() const { return iconScaleFactor; }
    Q_INVOKABLE QString GetDescription() const { return description; }
    Q_INVOKABLE QString GetWhatsIncludedTitle() const { return whatsIncludedTitle; }
    // One line per link title in title order, without the get-started link:
    // "<title>: <url>" and "<a href=\"<url>\"><title></a>".
    Q_INVOKABLE QStringList GetCliLinks() const;
    Q_INVOKABLE QStringList GetHtmlLinks() const;
    // The get-started URL for "gettingstarted", else the URL of the link
    // whose title is `linkId`; empty when there is none.
    Q_INVOKABLE QUrl GetRemoteLinkById(const QString& linkId) const;
    // The get-started file name with its variables resolved, as a local URL.
    Q_INVOKABLE QUrl GetLocalGetStartedLink() const;
    // The get-started URL, or the local link when it is empty.
    Q_INVOKABLE QUrl GetGetStartedLink() const;

    Index GetIndex() const { return index; }
    void SetAvailableUpdate(const std::shared_ptr<ProductUIModel>& update) { availableUpdate = update; }
    ProductUIModel* GetAvailableUpdate() const { return availableUpdate.get(); }
    void SetVersionNotUnique(bool notUnique) { versionNotUnique = notUnique; }
    QList<std::shared_ptr<ComponentUIModel>> GetComponents() const { return components; }

private:
    Index index;
    QString name;
    QString whatsIncludedTitle;
    QString versionText;
    QString icon;
    int iconScaleFactor = 0;
    QString description;
    MetaVariables::MetaVariablesManager* variables = nullptr;
    std::shared_ptr<ProductUIModel> availableUpdate;
    bool versionNotUnique = false;
    QUrl getStartedUrl;
    QString getStartedFileName;
    QMap<QString, QUrl> links;
    QList<std::shared_ptr<ComponentUIModel>> components;
};

} // namespace ZolvaInstaller::InstallClient
