/*
 * Registers the installer's types with Qt and exposes its enumerations to QML, at most once per
 * process. RegisterInstallerTypes guards RegisterOnce, which first registers the types under their
 * qualified names and then goes through the enumerations, handing the meta-object of the namespace
 * that holds each one to RegisterEnumNamespace. The two IDE enumerations reach QML through twin
 * namespaces defined here, whose meta-objects come from the moc file included at the end.
 */
#include "ui/installer_types.h"

#include "core/core_enums.h"
#include "core/log/log.h"
#include "core/version.h"
#include "datamodel/datamodel_enums.h"
#include "installclient/enumerations.h"
#include "installclient/package/component_ui_model.h"
#include "installclient/package/product_ui_model.h"
#include "prerequisites/prerequisite_result.h"
#include "ui/ui_enums.h"

#include <QList>
#include <QMetaType>
#include <QtQml/qqml.h>

#include <mutex>

namespace ZolvaInstaller::InstallClient::UI {

// The IDE choices as the window names them. QML reads only enumerators that
// begin with a capital letter, and the data model's are lower case (they are
// the manifest's texts), so the window gets these twins with the same values;
// a value read from or written to the facade is the data model's number.
namespace QmlEclipseSource {
Q_NAMESPACE
enum class EclipseSource : qint32 {
    // Taking the numbers from the data model keeps the twins equal to it even if its enumerators
    // are renumbered; a new enumerator there still has to be added here by hand.
    None = int(DataModel::EclipseSource::none),
    Custom = int(DataModel::EclipseSource::custom),
    Embedded = int(DataModel::EclipseSource::embedded)
};
Q_ENUM_NS(EclipseSource)
} // namespace QmlEclipseSource

namespace QmlXCodeSource {
// A namespace of its own keeps the names apart: QML looks up an enumerator by its bare name in the
// registered meta-object, and both enumerations have None and Custom.
Q_NAMESPACE
enum class XCodeSource : qint32 {
    None = int(DataModel::XCodeSource::none),
    Custom = int(DataModel::XCodeSource::custom)
};
Q_ENUM_NS(XCodeSource)
} // namespace QmlXCodeSource

namespace {

constexpr const char* enumModule = "Zolva.InstallerEnums";

// QML can read the enumerators but not create an object. The namespace name serves only the error
// text, for example "installer error: cannot instantiate ZolvaInstaller::Core object".
void RegisterEnumNamespace(const QMetaObject& namespaceObject, const char* qmlName, const char* namespaceName)
{
    qmlRegisterUncreatableMetaObject(
        namespaceObject, enumModule, 1, 0, qmlName,
        QStringLiteral("installer error: cannot instantiate %1 object").arg(QLatin1String(namespaceName)));
}

void RegisterOnce()
{
    Core::Log::LogInfo("Registering installer metatypes...");
    // The text matters as much as the type: Qt looks types up by the spelling used in a signal's
    // signature. That is why InstallMode is registered both here as "Core::InstallMode" and
    // further down as "InstallMode".
    qRegisterMetaType<ProductUIModel*>("ProductUIModel*");
    qRegisterMetaType<ComponentUIModel*>("ComponentUIModel*");

    qRegisterMetaType<Core::ReturnCode>("Core::ReturnCode");
    qRegisterMetaType<Core::InstallMode>("Core::InstallMode");
    qRegisterMetaType<PreRequisiteManager::ExecutedPrerequisites>("PreRequisiteManager::ExecutedPrerequisites");
    qRegisterMetaType<DataModel::PreRequisiteSequence>("DataModel::PreRequisiteSequence");
    qRegisterMetaType<QList<Core::Version>>("QList<Core::Version>");

    const char* uiNamespace = "ZolvaInstaller::InstallClient::UI";
    const char* dataModelNamespace = "ZolvaInstaller::DataModel";
    const char* installClientNamespace = "ZolvaInstaller::InstallClient";
    const char* coreNamespace = "ZolvaInstaller::Core";

    qRegisterMetaType<InstallerPage>("InstallerPage");
    RegisterEnumNamespace(UI::staticMetaObject, "InstallerPage", uiNamespace);
    qRegisterMetaType<PageState>("PageState");
    RegisterEnumNamespace(UI::staticMetaObject, "PageState", uiNamespace);
    qRegisterMetaType<DataModel::EclipseSource>("EclipseSource");
    // The registered value type is the data model's enumeration, while the names QML reads come
    // from the twin.
    RegisterEnumNamespace(QmlEclipseSource::staticMetaObject, "EclipseSource", dataModelNamespace);
    qRegisterMetaType<DataModel::XCodeSource>("XCodeSource");
    RegisterEnumNamespace(QmlXCodeSource::staticMetaObject, "XCodeSource", dataModelNamespace);
    qRegisterMetaType<YopaConsentStatus>("YopaConsentStatus");
    RegisterEnumNamespace(InstallClient::staticMetaObject, "YopaConsentStatus", installClientNamespace);
    qRegisterMetaType<ProxyConfiguration>("ProxyConfiguration");
    RegisterEnumNamespace(InstallClient::staticMetaObject, "ProxyConfiguration", installClientNamespace);
    RegisterEnumNamespace(Core::staticMetaObject, "ReturnCode", coreNamespace);
    qRegisterMetaType<Core::InstallMode>("InstallMode");
    RegisterEnumNamespace(Core::staticMetaObject, "InstallMode", coreNamespace);
    qRegisterMetaType<ExecutionStatus>("ExecutionStatus");
    RegisterEnumNamespace(InstallClient::staticMetaObject, "ExecutionStatus", installClientNamespace);
    qRegisterMetaType<SetLocationStatus>("SetLocationStatus");
    RegisterEnumNamespace(InstallClient::staticMetaObject, "SetLocationStatus", installClientNamespace);
    Core::Log::LogInfo("Installer metatypes registered.");
}

} // namespace

void RegisterInstallerTypes()
{
    static std::once_flag registered;
    // Callers arriving at the same time wait until the first has finished. If RegisterOnce throws,
    // the flag stays unset and the next call tries again.
    std::call_once(registered, RegisterOnce);
}

} // namespace ZolvaInstaller::InstallClient::UI

#include "installer_types.moc"
