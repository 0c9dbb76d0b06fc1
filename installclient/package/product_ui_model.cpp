/*
 * Prepares one product's texts and links for display and answers questions about them. The long
 * constructor sorts the links once: the one with the get-started id goes into its own URL and file
 * name, the others into a map by title, and the getters read these copies. GetGetStartedLink
 * prefers the stored URL and falls back to a local file whose name is resolved at each call, so
 * the borrowed variables must still exist then.
 */
#include "installclient/package/product_ui_model.h"

#include "core/log/log.h"
#include "installclient/package/component_ui_model.h"
#include "metavariables/meta_variables_manager.h"

#include <QJSEngine>

namespace ZolvaInstaller::InstallClient {

namespace {

const QString getStartedId = "gettingstarted";

} // namespace

ProductUIModel::ProductUIModel(QObject* parent) : QObject(parent)
{
    // The QML engine may take over a parentless QObject that an invokable method returns and
    // delete it during garbage collection, while C++ still holds it; the explicit ownership rules
    // that out.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

ProductUIModel::ProductUIModel(const Index& index, const QString& name, const QString& versionText, const QString& icon,
                               const int& iconScaleFactor, const QString& description,
                               const QString& whatsIncludedTitle, const QList<DataModel::LinkResource>& links,
                               const QList<std::shared_ptr<ComponentUIModel>>& components,
                               MetaVariables::MetaVariablesManager& variables, QObject* parent)
    : QObject(parent), index(index), name(name), whatsIncludedTitle(whatsIncludedTitle), versionText(versionText),
      icon(icon), iconScaleFactor(iconScaleFactor), description(description), variables(&variables),
      components(components)
{
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    for (const DataModel::LinkResource& link : links) {
        const QUrl url(link.GetUrl(), QUrl::TolerantMode);
        if (link.GetId() == getStartedId) {
            getStartedUrl = url;
            getStartedFileName = link.GetFileName();
        } else {
            this->links.insert(link.GetTitle(), url);
        }
    }
}

ProductUIModel::~ProductUIModel() = default;

QString ProductUIModel::GetVersion() const
{
    return versionNotUnique ? std::get<1>(index).ToString() : versionText;
}

QStringList ProductUIModel::GetCliLinks() const
{
    QStringList lines;
    for (auto link = links.cbegin(); link != links.cend(); ++link) {
        lines.append(QString("%1: %2").arg(link.key(), link.value().toString()));
    }
    return lines;
}

QStringList ProductUIModel::GetHtmlLinks() const
{
    QStringList anchors;
    for (auto link = links.cbegin(); link != links.cend(); ++link) {
        anchors.append(QString("<a href=\"%1\">%2</a>").arg(link.value().toString(), link.key()));
    }
    return anchors;
}

QUrl ProductUIModel::GetRemoteLinkById(const QString& linkId) const
{
    if (linkId == getStartedId) {
        return getStartedUrl;
    }
    // An unknown title gives a default-made, empty QUrl; value() adds no entry to the map.
    return links.value(linkId);
}

QUrl ProductUIModel::GetLocalGetStartedLink() const
{
    // Without variables, as after the constructor that takes only a parent, the file name is used
    // as it stands, and the log line says so in place of a result.
    const QString resolved = variables ? variables->ResolveAllNames(getStartedFileName) : getStartedFileName;
    Core::Log::LogDebug(QString("Resolving local getting started link '%1' result '%2'")
                            .arg(getStartedFileName, variables ? resolved : QString("<metavarsPtr is NULL>")));
    return QUrl::fromLocalFile(resolved);
}

QUrl ProductUIModel::GetGetStartedLink() const
{
    return getStartedUrl.isEmpty() ? GetLocalGetStartedLink() : getStartedUrl;
}

} // namespace ZolvaInstaller::InstallClient
