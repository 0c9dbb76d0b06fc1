// The QML facade: the surface QML binds to, its relays, and that every call
// reaches the presenter and never throws.
#include "ui/qml_layer.h"

#include "tests/support/environment_guard.h"
#include "tests/ui/presenter_fixture.h"
#include "tests/ui/url_recorder.h"
#include "ui/models/components_level_filter_model.h"
#include "ui/models/components_model.h"
#include "ui/models/components_selection_filter_model.h"
#include "ui/models/installed_products_filter_model.h"
#include "ui/models/steps_filter_model.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QMetaProperty>

#include <functional>

namespace ZolvaInstaller::InstallClient::UI::Testing {
namespace {

// --- The properties.

struct PropertyRow {
    const char* name;
    const char* type;
    // R expects neither a writer nor the CONSTANT flag, RW a writer, and C the flag without a
    // writer.
    const char* access; // "R", "RW" or "C"
    const char* notify; // "" for none
};

// Rows follow the order in which the facade declares its properties, as the test pairs them by
// index. A property inserted in the middle needs its row at the same place, or the rows after it
// are compared with the wrong property. ProxyServer to ProxyPassword can be written but have no
// notify signal, so a QML binding to them does not refresh by itself.
const PropertyRow properties[] = {
    {"EulaAccepted", "bool", "RW", "eulaAcceptedChanged"},
    {"InstallationLocation", "QString", "RW", "installationLocationChanged"},
    {"DownloadLocation", "QString", "RW", "downloadLocationChanged"},
    {"EclipseSupport", "bool", "C", ""},
    {"XCodeSupport", "bool", "C", ""},
    {"SupportedEclipseVersions", "QString", "C", ""},
    {"SupportedXcodeVersions", "QString", "C", ""},
    {"EclipsePath", "QString", "RW", "eclipsePathChanged"},
    {"XCodePath", "QString", "RW", "xcodePathChanged"},
    {"EclipseSource", "ZolvaInstaller::DataModel::EclipseSource", "RW", "eclipseSourceChanged"},
    {"XCodeSource", "ZolvaInstaller::DataModel::XCodeSource", "RW", "xcodeSourceChanged"},
    {"YopaConsentStatus", "ZolvaInstaller::InstallClient::YopaConsentStatus", "RW", "yopaConsentStatusChanged"},
    {"InstallationSize", "QString", "R", "installationSizeChanged"},
    {"DownloadTotalSize", "QString", "R", "downloadSizeChanged"},
    {"ZeroDownloadTotalSize", "bool", "R", "downloadSizeChanged"},
    {"ProxyMode", "ZolvaInstaller::InstallClient::ProxyConfiguration", "RW", "proxyModeChanged"},
    {"ProxyServer", "QString", "RW", ""},
    {"ProxyPort", "int", "RW", ""},
    {"ProxyLogin", "QString", "RW", ""},
    {"ProxyPassword", "QString", "RW", ""},
    {"InstallationGuideLink", "QUrl", "C", ""},
    {"GeneralDeveloperForumPage", "QUrl", "C", ""},
    {"FAQsLink", "QUrl", "C", ""},
    {"CurrentMode", "ZolvaInstaller::Core::InstallMode", "RW", "installModeChanged"},
    {"ValidComponentsSelection", "bool", "R", "componentsSelectionChanged"},
    {"ValidIDESelection", "bool", "R", "ideSelectionChanged"},
    {"CustomEclipseError", "QString", "R", "ideSelectionChanged"},
    {"CustomXcodeError", "QString", "R", "ideSelectionChanged"},
    {"InstallDirLocked", "bool", "R", "currentProductChanged"},
    {"CurrentOperationIndex", "int", "R", "currentOperationIndexChanged"},
    {"ProductUpdatesCheckInProgress", "bool", "RW", "productUpdatesCheckStatusChanged"},
    {"InstallActionInProgress", "bool", "RW", "installActionInProgressChanged"},
    {"RollbackAvailable", "bool", "RW", "rollbackAvailableChanged"},
    {"RunActive", "bool", "R", "runActiveChanged"},
    {"EULAProvided", "bool", "R", "currentProductChanged"},
    {"IsRecommendedInstallation", "bool", "RW", "isRecommendedInstallationChanged"},
    {"OpenGetStartedGuide", "bool", "RW", "openGetStartedGuideChanged"},
    {"CurrentProduct", "ZolvaInstaller::InstallClient::ProductUIModel*", "R", "currentProductChanged"},
    {"SelectedComponents", "ZolvaInstaller::InstallClient::UI::ComponentsSelectionFilterModel*", "R",
     "installationSummaryModelChanged"},
    {"CurrentProductComponents", "ZolvaInstaller::InstallClient::UI::ComponentsModel*", "R", "currentProductChanged"},
    {"CurrentProductTopLevelComponents", "ZolvaInstaller::InstallClient::UI::ComponentsLevelFilterModel*", "R",
     "currentProductChanged"},
    {"CriticalPrerequisites", "QStringList", "R", "prerequisitesChanged"},
    {"WarningPrerequisites", "QStringList", "R", "prerequisitesChanged"},
    {"InstalledProducts", "ZolvaInstaller::InstallClient::UI::InstalledProductsFilterModel*", "R",
     "installedProductsChanged"},
    {"WizardSteps", "ZolvaInstaller::InstallClient::UI::StepsFilterModel*", "R", "wizardStepsChanged"},
    {"CurrentInstanceId", "QString", "R", ""},
};

TEST(QmlLayerSurfaceTest, PropertiesHaveTheirTypeAccessAndNotification)
{
    const QMetaObject& meta = QmlLayer::staticMetaObject;
    // propertyOffset leaves out what QObject declares, such as objectName. The assertion ends the
    // test on a count mismatch, so the loop below can pair row i with property i without running
    // past the end of either.
    ASSERT_EQ(meta.propertyCount() - meta.propertyOffset(), int(std::size(properties)));
    for (int i = 0; i < int(std::size(properties)); ++i) {
        const PropertyRow& row = properties[i];
        const QMetaProperty property = meta.property(meta.propertyOffset() + i);
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(property.name(), row.name);
        EXPECT_STREQ(property.typeName(), row.type);
        EXPECT_EQ(property.isConstant(), QByteArray(row.access) == "C");
        EXPECT_EQ(property.isWritable(), QByteArray(row.access) == "RW");
        EXPECT_EQ(QByteArray(property.hasNotifySignal() ? property.notifySignal().name() : QByteArray()),
                  QByteArray(row.notify));
    }
}

// --- A facade over a presenter over the fake, with everything the calls
// below need: a product with a guide, components, a proxy form.

class QmlLayerTest : public PresenterTest {
protected:
    void PrepareFake() override
    {
        PresenterTest::PrepareFake();
        components = fake.AddComponents(3);
        DataModel::LinkResource guide;
        guide.SetId("gettingstarted");
        guide.SetUrl("https://docs.example.com/start");
        product = fake.AddInstalledProduct(productIndex, "Product One", {guide});
    }

    void SetUp() override
    {
        // The base SetUp has to come first: the facade is built on the presenter that exists after
        // it.
        PresenterTest::SetUp();
        layer = std::make_unique<QmlLayer>(presenter.get());
    }

    // A value of each type the facade's methods take.
    QVariant Sample(const QMetaType& type)
    {
        // Types are told apart by the name Qt registers, so a comparison with an alias or without
        // the namespace would not match. Where a plain type allows it, the value differs from the
        // type's default (true, 2.5, 4711), so an argument lost on the way shows in a comparison.
        const QByteArray name = type.name();
        if (name == "bool") {
            return true;
        }
        if (name == "int") {
            return 0;
        }
        if (name == "double") {
            return 2.5;
        }
        if (name == "qlonglong") {
            return qint64(4711);
        }
        if (name == "QString") {
            // A version as well as a relative path.
            return QString("2022");
        }
        if (name == "QStringList") {
            return QStringList{"a", "b"};
        }
        if (name == "QUrl") {
            return QUrl("https://docs.example.com/start");
        }
        if (name == "QList<int>") {
            return QVariant::fromValue(QList<int>{0});
        }
        if (name == "ZolvaInstaller::InstallClient::ProductUIModel*") {
            return QVariant::fromValue(product.get());
        }
        if (name == "ZolvaInstaller::InstallClient::ComponentUIModel*") {
            return QVariant::fromValue(components[0].get());
        }
        if (name == "QList<ZolvaInstaller::InstallClient::ComponentUIModel*>") {
            // Two components, which is why the DeselectComponents row expects two error lines: one
            // request fails for each.
            return QVariant::fromValue(QList<ComponentUIModel*>{components[0].get(), components[1].get()});
        }
        if (name == "ZolvaInstaller::Core::InstallMode") {
            return QVariant::fromValue(InstallMode::Repair);
        }
        if (name == "ZolvaInstaller::InstallClient::ExecutionStatus") {
            return QVariant::fromValue(ExecutionStatus::SuccessWithFail);
        }
        if (name == "ZolvaInstaller::InstallClient::SetLocationStatus") {
            return QVariant::fromValue(SetLocationStatus::FailedNoDirectory);
        }
        if (name == "ZolvaInstaller::DataModel::EclipseSource") {
            return QVariant::fromValue(DataModel::EclipseSource::custom);
        }
        if (name == "ZolvaInstaller::DataModel::XCodeSource") {
            return QVariant::fromValue(DataModel::XCodeSource::custom);
        }
        if (name == "ZolvaInstaller::InstallClient::YopaConsentStatus") {
            return QVariant::fromValue(YopaConsentStatus::Yes);
        }
        if (name == "ZolvaInstaller::InstallClient::ProxyConfiguration") {
            return QVariant::fromValue(ProxyConfiguration::CustomProxy);
        }
        // A parameter type without a branch above fails the test by name. The invalid QVariant
        // returned then keeps the run going, so a new type in a signature needs its sample here.
        ADD_FAILURE() << "no sample for " << name.constData();
        return {};
    }

    QVariantList Samples(const QMetaMethod& method)
    {
        QVariantList samples;
        for (int i = 0; i < method.parameterCount(); ++i) {
            samples.append(Sample(method.parameterMetaType(i)));
        }
        return samples;
    }

    // Calls `method` of `object` with `arguments`; the result, invalid for a
    // void method.
    static QVariant Invoke(QObject* object, const QMetaMethod& method, const QVariantList& arguments)
    {
        // Room for five arguments. Entries left default-constructed carry no name, and
        // QMetaMethod::invoke treats them as absent, so the call below can pass the whole array; a
        // method with more parameters needs a larger array and a longer call.
        QGenericArgument a[5];
        for (int i = 0; i < arguments.size(); ++i) {
            // Borrows the name and data pointers, so `arguments` must stay alive until the call
            // has ended. The direct connection runs the method before invoke returns.
            a[i] = QGenericArgument(arguments[i].typeName(), arguments[i].constData());
        }
        QVariant result;
        QGenericReturnArgument returned;
        if (method.returnMetaType().id() != QMetaType::Void) {
            // A default-constructed value of the return type gives invoke typed storage to write
            // the answer into. For a void method the result stays an invalid QVariant, which has
            // no storage to offer.
            result = QVariant(method.returnMetaType());
            returned = QGenericReturnArgument(method.returnMetaType().name(), result.data());
        }
        EXPECT_TRUE(method.invoke(object, Qt::DirectConnection, returned, a[0], a[1], a[2], a[3], a[4]))
            << method.methodSignature().constData();
        return result;
    }

    // Normalizing lets a signature be written with spaces or const references: f(const QString &)
    // is looked up as f(QString). An unknown signature gives an invalid method instead of a
    // failure, so callers assert isValid first.
    static QMetaMethod Method(const QMetaObject& meta, const char* signature)
    {
        const int index = meta.indexOfMethod(QMetaObject::normalizedSignature(signature).constData());
        return index < 0 ? QMetaMethod() : meta.method(index);
    }

    QList<std::shared_ptr<ComponentUIModel>> components;
    std::shared_ptr<ProductUIModel> product;
    std::unique_ptr<QmlLayer> layer;
};

// Walks the facade's signals by reflection: for each it finds the presenter signal of the same
// signature, emits that one and watches the facade's. A signal declared on the facade without a
// connection is therefore caught without a test of its own.
TEST_F(QmlLayerTest, EveryPresenterSignalIsRelayedOnceWithItsArguments)
{
    const QMetaObject& meta = QmlLayer::staticMetaObject;
    int relayed = 0;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod signal = meta.method(i);
        if (signal.methodType() != QMetaMethod::Signal) {
            continue;
        }
        ++relayed;
        SCOPED_TRACE(signal.methodSignature().constData());
        const QMetaMethod source = Method(DataPresenter::staticMetaObject, signal.methodSignature().constData());
        ASSERT_TRUE(source.isValid()) << "the presenter has no such signal";
        ASSERT_EQ(source.methodType(), QMetaMethod::Signal);
        QSignalSpy spy(layer.get(), signal);
        const QVariantList arguments = Samples(source);

        // Invoking a signal through its meta-method emits it. The spy sits on the facade, so it
        // records the relay and not the emission itself.
        Invoke(presenter.get(), source, arguments);

        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0), arguments);
    }
    // Keeps the loop from passing on too few signals, for instance when one is removed; adding a
    // signal means raising this number.
    EXPECT_EQ(relayed, 52);
}

// --- The invokable methods: each reaches the presenter member of its
// name. Most show it by the installer call the presenter makes; the rest by
// what the presenter answers or changes.

class QmlLayerInvokableTest;

// One invokable and the proof that it reached the presenter. Either installerCall is set and the
// fake's counter is the proof, or it is null and presenterAnswered must hold a function, because
// calling an empty std::function throws. The function takes the fixture by reference, so the
// forward declaration above is enough.
struct InvokableRow {
    const char* signature;
    // The installer call the presenter makes; null when it answers alone.
    const char* installerCall;
    // For those: the presenter's own answer or change, checked after the call.
    std::function<bool(QmlLayerInvokableTest&, const QVariant&)> presenterAnswered = {};
    // With every installer call failing: how many error lines report an
    // installer failure (one per installer query the call makes; a query
    // whose failure the presenter expects is a warning) and whether the call
    // then answers the neutral value.
    int errorsWhenFailing = 1;
    // Neutral means a default-constructed value of the return type, such as false or an empty
    // string. Rows with a null installerCall set this to false, since the answer they check need
    // not be a default: GetScaleFactor expects 1.0.
    bool neutralWhenFailing = true;
};

// Runs once per row for each TEST_P below. The using declarations make the inherited members
// public, since the row lambdas are not members of the fixture and read t.presenter from outside.
class QmlLayerInvokableTest : public QmlLayerTest, public ::testing::WithParamInterface<InvokableRow> {
public:
    using QmlLayerTest::components;
    using QmlLayerTest::presenter;
    using QmlLayerTest::product;
    UrlRecorder urls;

protected:
    void SetUp() override
    {
        // Set before the base SetUp brings the presenter up, so that it starts with the variable
        // in place; the IsOfflineMode row expects true.
        environment.Set("ZOLVA_SUPPRESS_INTERNET_CONNECTION", "1");
        QmlLayerTest::SetUp();
        // State the presenter-only answers show.
        fake.SetMode(InstallMode::Install);
        // These two signals leave the presenter with something to show: a completed installation
        // for IsMostRecentlyInstalled and a rejected Eclipse path for ClearIDEErrors, whose row
        // looks for an empty error and would prove nothing if there had been none.
        emit fake.installationCompleted(ExecutionStatus::Success);
        emit fake.eclipsePathRejected("Not an Eclipse folder");
        presenter->SetActionFromDashboard();
        // The top-level list is filtered when first read; read it now, as the
        // page has done before it passes rows.
        EXPECT_TRUE(presenter->HasVisibleComponents());
        // The steps above have already reached the installer: SetActionFromDashboard calls
        // ClearActiveProduct. With their counts left in place, the SetActionFromDashboard row
        // would pass without its own call.
        fake.ResetCallCounts();
        fake.SetMode(InstallMode::Repair);
    }

    ZolvaInstaller::Testing::EnvironmentGuard environment;
};

// Rows stand in the facade's declaration order, which EveryInvokableHasARow checks. A row of two
// fields takes the defaults: GetLogLink must reach GetUserLogFileLocation and, with the installer
// failing, log one error and answer an empty value. A count of 0 beside an installer call, as for
// IsComponentDisabled, means the failure is not reported as an error although the answer is still
// neutral.
const InvokableRow invokables[] = {
    // Products, links and results.
    {"GetScaleFactor()", nullptr, [](auto&, const QVariant& r) { return r.toDouble() == 1.0; }, 0, false},
    {"IsOfflineMode()", nullptr, [](auto&, const QVariant& r) { return r.toBool(); }, 0, false},
    {"IsMostRecentlyInstalled(ZolvaInstaller::InstallClient::ProductUIModel*)", nullptr,
     [](auto&, const QVariant& r) { return r.toBool(); }, 0, false},
    {"HasInfoLink(ZolvaInstaller::InstallClient::ProductUIModel*)", nullptr,
     [](auto&, const QVariant& r) { return r.toBool(); }, 0, false},
    {"GetInfoLink(ZolvaInstaller::InstallClient::ProductUIModel*)",
     "ReturnInternetConnectionCheckResult",
     {},
     1,
     false},
    {"GetLogLink(ZolvaInstaller::InstallClient::ProductUIModel*)", "GetUserLogFileLocation"},
    {"OpenExternalUrl(QUrl)", nullptr,
     [](QmlLayerInvokableTest& t, const QVariant& r) {
         // The list must hold this one address and nothing more, so opening it twice fails too.
         return r.toBool() && t.urls.opened == QList<QUrl>{QUrl("https://docs.example.com/start")};
     },
     0, false},
    // The errors and the support message are two queries; the support
    // message stays first, empty.
    {"GetUserErrors()", "GetUserInterfaceErrors", {}, 2, false},
    {"OpenInstallLocation(ZolvaInstaller::InstallClient::ProductUIModel*)", "GetProductLocation"},
    {"GetInstallLocation(ZolvaInstaller::InstallClient::ProductUIModel*)", "GetProductLocation"},
    {"CopyToClipboard(QString)", nullptr,
     [](auto&, const QVariant&) { return QGuiApplication::clipboard()->text() == "2022"; }, 0, false},
    {"GetInstallerVersion()", "GetInstallerVersion"},
    // Components.
    {"TryDeselectComponentByData(ZolvaInstaller::InstallClient::ComponentUIModel*,QList<int>)",
     "TryToDeselectComponent"},
    {"TryDeselectComponentByIndexInProduct(int)", "TryToDeselectComponent"},
    // One request per component.
    {"DeselectComponents(QList<ZolvaInstaller::InstallClient::ComponentUIModel*>)", "DeselectComponent", {}, 2},
    {"SelectComponentByData(ZolvaInstaller::InstallClient::ComponentUIModel*,QList<int>)", "SelectComponent"},
    {"SelectComponentByIndexInProduct(int)", "SelectComponent"},
    {"IsComponentSelected(ZolvaInstaller::InstallClient::ComponentUIModel*)", "IsComponentSelected"},
    {"IsIndexedComponentInstalled(int)", "IsComponentInstalled", {}, 0},
    {"IsComponentInstalled(ZolvaInstaller::InstallClient::ComponentUIModel*)", "IsComponentInstalled"},
    {"IsComponentDisabled(int)", "IsComponentDisabled", {}, 0},
    {"IsComponentDisabled(ZolvaInstaller::InstallClient::ComponentUIModel*)", "IsComponentDisabled", {}, 0},
    {"GetComponentDisabledReasonBrief(int)", "GetComponentDisabledReasonBrief"},
    {"GetComponentDisabledReasonBrief(ZolvaInstaller::InstallClient::ComponentUIModel*)",
     "GetComponentDisabledReasonBrief"},
    {"GetComponentDisabledReasonFull(int)", "GetComponentDisabledReasonFull"},
    {"HasVisibleComponents()", nullptr, [](auto&, const QVariant& r) { return r.toBool(); }, 0, false},
    {"OnComponentSelectionMade()", "GetAvailableIDETypes"},
    {"GetUpgradedComponentVersions(ZolvaInstaller::InstallClient::ComponentUIModel*)", "GetUpgradedVersions", {}, 0},
    // IDE integration.
    {"GetIDEIntegrationList()", "GetAvailableIDETypes"},
    {"IsIDEIntegrationAvailable()", "GetAvailableIDETypes"},
    {"GetCompleteVisualStudioVersions()", "GetCompleteVisualStudioVersions"},
    {"GetIncompleteVisualStudioVersions()", "GetIncompleteVisualStudioVersions"},
    {"GetMissingVisualStudioVersions()", "GetMissingVisualStudioVersions"},
    {"GetSupportedVisualStudioVersionsText()", "GetMissingVisualStudioVersions"},
    {"GetCompleteVisualStudioBuildToolsVersions()", "GetCompleteVisualStudioBuildToolsVersions"},
    {"GetVisualStudioName(QString)", "GetVisualStudioName"},
    {"GetVisualStudioBuildToolsName(QString)", "GetVisualStudioBuildToolsName"},
    {"IsEmbeddedEclipseAvailable()", "IsEmbeddedEclipseAvailable"},
    {"IsVisualStudioVersionSelected(QString)", "IsVisualStudioVersionSelected"},
    {"IsVisualStudioBuildToolsVersionSelected(QString)", "IsVisualStudioBuildToolsVersionSelected"},
    {"ClearIDEErrors()", nullptr,
     [](QmlLayerInvokableTest& t, const QVariant&) { return t.presenter->GetCustomEclipseError().isEmpty(); }, 0,
     false},
    {"SetEclipsePath(QString)", "SetEclipsePath"},
    {"SetXCodePath(QString)", "SetXCodePath"},
    {"SetEclipseSource(ZolvaInstaller::DataModel::EclipseSource)", "SetEclipseSource"},
    {"SetXCodeSource(ZolvaInstaller::DataModel::XCodeSource)", "SetXCodeSource"},
    {"SetVisualStudioVersionSelected(QString,bool)", "SetVisualStudioVersionSelected"},
    {"SetVisualStudioBuildToolsVersionSelected(QString,bool)", "SetVisualStudioBuildToolsVersionSelected"},
    // Page flow and actions.
    {"GetCurrentOperationIndex()", nullptr, [](auto&, const QVariant& r) { return r.toInt() == -1; }, 0, false},
    {"DoPrerequisitesAllowInstallation()", nullptr,
     [](QmlLayerInvokableTest& t, const QVariant& r) {
         // Pins no value: the row holds for either answer as long as the facade returns what the
         // presenter itself says.
         return r.toBool() == t.presenter->DoPrerequisitesAllowInstallation();
     },
     0, false},
    {"ConfigurePageSequenceFromDashboard(ZolvaInstaller::Core::InstallMode)", "GetAvailableIDETypes"},
    {"ConfigurePageSequenceFromStartup(ZolvaInstaller::Core::InstallMode)", "GetAvailableIDETypes"},
    {"ConfigurePageSequenceFromWelcome(ZolvaInstaller::Core::InstallMode,bool)", "GetAvailableIDETypes"},
    {"StartProductAction(ZolvaInstaller::InstallClient::ProductUIModel*,ZolvaInstaller::Core::InstallMode)",
     "SetActiveProductFromModel"},
    {"SetCurrentMode(ZolvaInstaller::Core::InstallMode)", "SetInstallerMode"},
    {"StartInstallation()", "StartInstallation"},
    {"ResumeInstallation()", "ResumeInstallation"},
    {"StartRollback()", "StartRollback"},
    {"ReloadInstaller()", "Reload"},
    {"OnMainWindowClosing()", "SendStatistics"},
    {"SetActionFromDashboard()", "ClearActiveProduct"},
    {"IsActionFromDashboard()", nullptr, [](auto&, const QVariant& r) { return r.toBool(); }, 0, false},
    // Prerequisites.
    {"RecheckPrerequisites()", "CheckPrerequisites"},
    {"CheckPrerequisites()", "CheckPrerequisites"},
    {"CheckPrerequisitesAfterComponentSelection()", "CheckPrerequisites"},
    // It asks for the mode first: a folder that holds files is refused in an installation.
    {"CheckPrerequisitesBeforeInstall()", "CheckPrerequisites", {}, 2},
    // Locations, files and texts.
    {"GetFileDialogDefaultFolder()", "GetActiveProductInstallationLocation"},
    {"GetUserHomeFolder()", nullptr,
     [](auto&, const QVariant& r) { return r.toUrl() == QUrl::fromLocalFile(QDir::homePath()); }, 0, false},
    {"SetInstallationLocation(QString)", "SetInstallationLocation"},
    {"SetDownloadLocation(QString)", "SetDownloadLocation"},
    {"GetEULAText()", "IsActiveProductSet"},
    {"GetYopaText()", "GetYopaText"},
    {"SaveEulaAs(QString)", "SaveEulaAs"},
    {"GetEulaDefaultSavePath()", "GetEulaFilename"},
    {"GetEulaFileExtension()", "GetEulaFilename"},
    {"GetEulaFilename()", "GetEulaFilename"},
    // Product updates, consent, proxy.
    {"DownloadProductUpdate(ZolvaInstaller::InstallClient::ProductUIModel*)", "SetActiveProductFromModel"},
    {"CancelDownloadProductUpdate()", "StopProductUpdate"},
    {"RestartWithUpdate()", "InstallProductUpdate"},
    {"ResumeDownloadProductUpdate()", "ResumeProductUpdate"},
    {"SetYopaConsentStatus(ZolvaInstaller::InstallClient::YopaConsentStatus)", "SetYopaConsentStatus"},
    {"SetProxyMode(ZolvaInstaller::InstallClient::ProxyConfiguration)", nullptr,
     [](QmlLayerInvokableTest& t, const QVariant&) {
         // CustomProxy is what Sample passed in, so reading it back from the presenter shows that
         // the argument arrived.
         return t.presenter->GetProxyMode() == ProxyConfiguration::CustomProxy;
     },
     0, false},
    {"SetProxyFromUI()", "GetProxy"},
    // The errors recorded before the check, then the check: two calls.
    {"CheckInternetConnection()", "CheckInternetConnection", {}, 2},
};

// Compares the table with the meta-object in both directions and in order, so an invokable without
// a row and a row without an invokable both fail. Overloads count separately: IsComponentDisabled
// needs a row for int and one for the component pointer.
TEST(QmlLayerSurfaceTest, EveryInvokableHasARow)
{
    const QMetaObject& meta = QmlLayer::staticMetaObject;
    QStringList declared;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Method) {
            declared.append(QString::fromLatin1(meta.method(i).methodSignature()));
        }
    }
    QStringList listed;
    for (const InvokableRow& row : invokables) {
        listed.append(QString::fromLatin1(QMetaObject::normalizedSignature(row.signature)));
    }
    EXPECT_EQ(declared.size(), 83);
    EXPECT_EQ(declared, listed);
}

TEST_P(QmlLayerInvokableTest, ReachesThePresenter)
{
    const InvokableRow& row = GetParam();
    const QMetaMethod method = Method(QmlLayer::staticMetaObject, row.signature);
    ASSERT_TRUE(method.isValid()) << row.signature;

    const QVariant result = Invoke(layer.get(), method, Samples(method));

    if (row.installerCall) {
        // At least one, since a single invokable may repeat the request: DeselectComponents sends
        // one for each of its two components. On failure the names of the calls that did happen
        // are printed.
        EXPECT_GE(fake.CallCount(row.installerCall), 1) << "calls: " << fake.CallNames().join(' ').toStdString();
    } else {
        EXPECT_TRUE(row.presenterAnswered(*this, result)) << result.toString().toStdString();
    }
}

// Repeats the same call with the fake failing, then checks two things: how many failures were
// logged and what the caller got. SetUp has to finish first, as it relies on working answers.
TEST_P(QmlLayerInvokableTest, AnswersNeutrallyWhenTheInstallerFails)
{
    const InvokableRow& row = GetParam();
    const QMetaMethod method = Method(QmlLayer::staticMetaObject, row.signature);
    ASSERT_TRUE(method.isValid()) << row.signature;
    fake.SetFailing(true);
    // Taken after SetUp, so lines logged while the presenter was built are left out of the count.
    const qsizetype mark = Mark();

    const QVariant result = Invoke(layer.get(), method, Samples(method));

    // Lines of the presenter's own, such as a row it cannot find, may come
    // in addition; each installer failure is reported once.
    const QStringList errors = LevelSince(mark, "ERROR");
    // Filtering by the fake's name leaves the installer failures. GetUserErrors makes two queries
    // and so expects two lines, while IsIndexedComponentInstalled expects none.
    EXPECT_EQ(errors.filter("<FakeInstaller>: ").size(), row.errorsWhenFailing) << errors.join('\n').toStdString();
    // Void methods have no answer to compare. GetUserErrors opts out too: its list still holds the
    // empty support message, and a list with one entry is not equal to a default list.
    if (row.neutralWhenFailing && method.returnMetaType().id() != QMetaType::Void) {
        EXPECT_EQ(result, QVariant(method.returnMetaType())) << result.toString().toStdString();
    }
}

// Names the test instances. GoogleTest requires unique names made of letters, digits and
// underscores, so the parameter list is cut off; the index then keeps overloads apart.
std::string RowName(const ::testing::TestParamInfo<InvokableRow>& info)
{
    QByteArray name = QMetaObject::normalizedSignature(info.param.signature);
    name = name.left(name.indexOf('('));
    // Pads the index to two digits, so the first row becomes 00_GetScaleFactor and the sixth
    // 05_GetLogLink.
    return QString("%1_%2").arg(info.index, 2, 10, QChar('0')).arg(QString::fromLatin1(name)).toStdString();
}

INSTANTIATE_TEST_SUITE_P(AllInvokables, QmlLayerInvokableTest, ::testing::ValuesIn(invokables), RowName);

// Reads the facade's properties through the meta-object with the installer failing. New properties
// are covered without a change here.
TEST_F(QmlLayerTest, PropertiesReadNeutrallyWhenTheInstallerFails)
{
    fake.SetFailing(true);
    const QMetaObject& meta = QmlLayer::staticMetaObject;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        SCOPED_TRACE(property.name());
        const qsizetype mark = Mark();

        const QVariant value = property.read(layer.get());

        const QStringList failures = LevelSince(mark, "ERROR").filter("<FakeInstaller>: ");
        // None is fine for a property the presenter answers from its own state; more than one
        // would mean that a single read logs several failures.
        EXPECT_LE(failures.size(), 1) << failures.join('\n').toStdString();
        if (!failures.isEmpty()) {
            EXPECT_EQ(value, QVariant(property.metaType()));
        }
    }
}

// --- The two calls that are more than forwarding.

TEST_F(QmlLayerTest, UserErrorsStartWithTheSupportMessage)
{
    fake.answers.supportMessage = "Contact support";
    // The recorded errors are shared by the process rather than owned by the fixture, so they are
    // cleared before use and again at the end; otherwise lines from another test could appear in
    // the list.
    Core::Log::ClearUserInterfaceErrors();
    EXPECT_EQ(layer->GetUserErrors(), QStringList{"Contact support"}) << "no errors yet";
    Core::Log::LogUserInterfaceError("Download failed");
    EXPECT_EQ(layer->GetUserErrors(), (QStringList{"Contact support", "Download failed"}));
    Core::Log::ClearUserInterfaceErrors();
    EXPECT_EQ(fake.LastArguments("GetUserInterfaceErrorsSupportMessage"), QVariantList{false});
}

// The page shows each error as rich text, while the run's errors are plain
// text: what they hold shows as written, their web addresses are links and
// a back end's lines stay lines. The support message is rich text already.
TEST_F(QmlLayerTest, UserErrorsShowAsWrittenWithTheirAddressesAsLinks)
{
    // What the rows settle: a newline becomes a line break tag and single quotes stay. An
    // ampersand is escaped even where the text already looks like an entity, as in the second row.
    // A link ends before an angle bracket, so the third row links up to y= and the bracketed 2
    // follows as escaped text. A closing quote, comma, parenthesis or full stop after an address
    // stays outside the link. http and https become links, while ftp and a bare scheme with
    // nothing behind it stay text.
    const struct {
        const char* error;
        const char* shown;
    } cases[] = {
        {"Step failed: the volume mounted at '/mnt/a' is full\nThe log file is 'x'.",
         "Step failed: the volume mounted at '/mnt/a' is full<br>The log file is 'x'."},
        {"Write failed ('/opt/<b>R&amp;D</b> & co/a.txt')",
         "Write failed ('/opt/&lt;b&gt;R&amp;amp;D&lt;/b&gt; &amp; co/a.txt')"},
        {"Failed to check file https://mirror.example/a.zip?x=1&y=<2> on server.",
         "Failed to check file <a "
         "href=\"https://mirror.example/a.zip?x=1&amp;y=\">https://mirror.example/a.zip?x=1&amp;y=</a>"
         "&lt;2&gt; on server."},
        {"See 'http://a.example/x', (https://b.example/y).\nhttps://c.example",
         "See '<a href=\"http://a.example/x\">http://a.example/x</a>', "
         "(<a href=\"https://b.example/y\">https://b.example/y</a>).<br>"
         "<a href=\"https://c.example\">https://c.example</a>"},
        {"ftp://d.example/z and https:// alone", "ftp://d.example/z and https:// alone"},
    };
    // Holds a link of its own; escaping it like an error would show the tag as text, so it has to
    // come back unchanged.
    fake.answers.supportMessage = "Ask <a href=\"https://help.example\">us</a>";
    for (const auto& entry : cases) {
        Core::Log::ClearUserInterfaceErrors();
        Core::Log::LogUserInterfaceError(entry.error);
        EXPECT_EQ(layer->GetUserErrors(), (QStringList{"Ask <a href=\"https://help.example\">us</a>", entry.shown}))
            << entry.error;
    }
    Core::Log::ClearUserInterfaceErrors();
}

TEST_F(QmlLayerTest, RestartWithUpdateStartsTheUpdateDetached)
{
    // RestartWithUpdate takes no arguments, so the parameters have to be in the presenter
    // beforehand. They reach the installer in the same order, followed by false.
    presenter->SetUpdateModeParameters({"--update-mode", "--log-dir=/tmp/logs"});
    layer->RestartWithUpdate();
    EXPECT_EQ(fake.LastArguments("InstallProductUpdate"),
              (QVariantList{QStringList{"--update-mode", "--log-dir=/tmp/logs"}, false}));
}

TEST_F(QmlLayerTest, PropertiesReadAndWriteThePresenter)
{
    // setProperty returns true for a declared property alone; an undeclared name would become a
    // dynamic property and return false, so the assertion also catches a misspelling.
    ASSERT_TRUE(layer->setProperty("ProxyPort", 8080));
    EXPECT_EQ(presenter->GetProxyPort(), 8080);
    ASSERT_TRUE(layer->setProperty("RollbackAvailable", false));
    EXPECT_FALSE(presenter->IsRollbackAvailable());
    ASSERT_TRUE(layer->setProperty("ProductUpdatesCheckInProgress", true));
    // The write above does more than store a flag: setting it to true starts an update check at
    // the installer.
    EXPECT_EQ(fake.CallCount("StartProductUpdateCheck"), 1);
    EXPECT_EQ(layer->property("CurrentProduct").value<ProductUIModel*>(), presenter->GetCurrentProduct());
    EXPECT_EQ(layer->property("WizardSteps").value<StepsFilterModel*>(), presenter->GetSteps());
    // Changed after the facade was built, so a value kept from construction would fail the read
    // below.
    fake.answers.eclipsePath = "/opt/eclipse";
    EXPECT_EQ(layer->property("EclipsePath").toString(), "/opt/eclipse");
}

// Derives from the log fixture directly, so there is no fake and no presenter; Mark and LevelSince
// are what the test uses of it.
class QmlLayerWithoutPresenterTest : public LogLinesTest {};

TEST_F(QmlLayerWithoutPresenterTest, AnswersNeutrallyWithAnErrorLine)
{
    const qsizetype mark = Mark();
    // The constructor accepts null and reports it with a line of its own, which is why the first
    // mark is taken before it.
    QmlLayer layer(nullptr);
    EXPECT_EQ(LevelSince(mark, "ERROR"), QStringList{"Cannot initialize qml layer: data presenter is null"});

    const qsizetype calls = Mark();
    EXPECT_TRUE(layer.GetUserErrors().isEmpty());
    EXPECT_FALSE(layer.IsValidComponentSelection());
    layer.StartInstallation();
    EXPECT_EQ(layer.GetScaleFactor(), 0.0);
    // One line per call in call order, each naming the method that was called, so the log shows
    // which call had no presenter.
    EXPECT_EQ(LevelSince(calls, "ERROR"),
              (QStringList{"<QmlLayer>: GetUserErrors failed: there is no data presenter",
                           "<QmlLayer>: IsValidComponentSelection failed: there is no data presenter",
                           "<QmlLayer>: StartInstallation failed: there is no data presenter",
                           "<QmlLayer>: GetScaleFactor failed: there is no data presenter"}));
}

} // namespace
} // namespace ZolvaInstaller::InstallClient::UI::Testing
