// Runs the window's QML tests (Qt Quick Test) offscreen with the software
// renderer, over the window's real resources and constants. Each test file
// is its own test in ctest (`-input <file>`). The texts are the installer's
// English ones, as the program shows them.
//
// The window sees what the installer program gives it: `installerData` is
// the real facade over the real data presenter, which runs over the fake
// installer; `installerExecutor` stands in for the graphical executor;
// `mouseHelper` and `utilitiesHelper` are the real helpers. `testSupport`
// lets a test script the fake and read what left the window (opened links,
// the clipboard).
#include "datamodel/display/display.h"
#include "installclient/package/component_ui_model.h"
#include "prerequisites/prerequisite_result.h"
#include "qml/qml_resources.h"
#include "tests/support/fake_installer.h"
#include "ui/data_presenter.h"
#include "ui/installer_types.h"
#include "ui/mouse_helper.h"
#include "ui/qml_layer.h"
#include "ui/utilities_helper.h"

#include <QClipboard>
#include <QHash>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>
#include <QTranslator>
#include <QWindow>
#include <QtQuickTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

using ZolvaInstaller::Testing::FakeInstaller;

// Stands in for the graphical executor: the window source the root loader
// shows, the splash picture, what the start-up found, the exit code the
// pages set and the lock that keeps a second click from starting a second
// action. Every lock request is recorded, granted or not.
class TestExecutor : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString WindowSource MEMBER windowSource NOTIFY windowSourceChanged)
    Q_PROPERTY(QString Splashscreen MEMBER splashscreen NOTIFY splashscreenChanged)
    Q_PROPERTY(bool IsPackageValid MEMBER packageValid NOTIFY startupChanged)
    Q_PROPERTY(bool IsAfterLoadingPrerequisitesExists MEMBER afterLoadingPrerequisites NOTIFY startupChanged)
    Q_PROPERTY(bool IsProductSpecified MEMBER productSpecified NOTIFY startupChanged)
    Q_PROPERTY(int exitCode MEMBER exitCode NOTIFY exitCodeChanged)
    Q_PROPERTY(QString lockHolder MEMBER lockHolder NOTIFY lockHolderChanged)
    Q_PROPERTY(QStringList lockRequests MEMBER lockRequests NOTIFY lockHolderChanged)
public:
    Q_INVOKABLE void SetExitCode(int code)
    {
        exitCode = code;
        emit exitCodeChanged();
    }
    Q_INVOKABLE bool AcquireUserActionLock(const QString& name)
    {
        lockRequests << name;
        if (!lockHolder.isEmpty()) {
            emit lockHolderChanged();
            return false;
        }
        lockHolder = name;
        emit lockHolderChanged();
        return true;
    }
    Q_INVOKABLE void ReleaseUserActionLock()
    {
        lockHolder.clear();
        emit lockHolderChanged();
    }

signals:
    void windowSourceChanged();
    void splashscreenChanged();
    void startupChanged();
    void exitCodeChanged();
    void lockHolderChanged();

private:
    QString windowSource;
    QString splashscreen;
    bool packageValid = true;
    bool afterLoadingPrerequisites = false;
    bool productSpecified = true;
    int exitCode = 1;
    QString lockHolder;
    QStringList lockRequests;
};

// What a test scripts on the fake installer and reads back from the window.
// Links the window opens are recorded here in place of the desktop's
// handlers; an empty or malformed link fails to open as it does on a desktop.
class TestSupport : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList openedUrls MEMBER opened NOTIFY openedUrlsChanged)
public:
    TestSupport(FakeInstaller& fake, ZolvaInstaller::InstallClient::UI::DataPresenter& presenter,
                std::function<ZolvaInstaller::InstallClient::UI::DataPresenter&()> restart)
        : fake(fake), presenter(&presenter), restart(std::move(restart))
    {
        for (const QString& scheme : schemes) {
            QDesktopServices::setUrlHandler(scheme, this, "Open");
        }
    }
    ~TestSupport() override
    {
        for (const QString& scheme : schemes) {
            QDesktopServices::unsetUrlHandler(scheme);
        }
    }

    // Makes a product of that name and version the current one; a non-empty
    // `getStartedLink` is its Get Started guide. An empty name clears it.
    Q_INVOKABLE void setCurrentProduct(const QString& name, const QString& version, const QString& getStartedLink)
    {
        if (name.isEmpty()) {
            fake.ClearActiveProduct();
        } else {
            QList<ZolvaInstaller::DataModel::LinkResource> links;
            if (!getStartedLink.isEmpty()) {
                ZolvaInstaller::DataModel::LinkResource link;
                link.SetId("gettingstarted");
                link.SetTitle("Get Started");
                link.SetUrl(getStartedLink);
                links << link;
            }
            fake.SetActiveProduct({name.toLower().replace(' ', '.'), ZolvaInstaller::Core::Version(version), QString()},
                                  name, links);
        }
        emit fake.currentProductChanged();
    }
    // The licence text; `present` puts its file on disk (the program itself
    // stands in for it), otherwise the product has none.
    Q_INVOKABLE void setLicence(const QString& text, bool present)
    {
        fake.answers.eulaText = text;
        fake.answers.eulaFilename = present ? QCoreApplication::applicationFilePath() : QString();
        emit fake.currentProductChanged();
    }
    // The results of the checks made at start (titles of the unmet critical
    // and warning prerequisites), checked again at once as at start-up.
    Q_INVOKABLE void setStartupPrerequisites(const QStringList& criticals, const QStringList& warnings)
    {
        using namespace ZolvaInstaller;
        const auto results = [](const QStringList& titles, DataModel::PreRequisiteType type) {
            QList<PreRequisiteManager::PreRequisiteResult> list;
            for (const QString& title : titles) {
                list << PreRequisiteManager::PreRequisiteResult(DataModel::PreRequisiteId(title.toLower(), type), title,
                                                                title + " is not met.");
            }
            return list;
        };
        fake.SetPrerequisiteResults(DataModel::PreRequisiteSequence::afterLoading,
                                    DataModel::PreRequisiteType::critical,
                                    results(criticals, DataModel::PreRequisiteType::critical));
        fake.SetPrerequisiteResults(DataModel::PreRequisiteSequence::afterLoading, DataModel::PreRequisiteType::warning,
                                    results(warnings, DataModel::PreRequisiteType::warning));
        presenter->RecheckPrerequisites();
    }
    // Replaces the current product's components, one per entry, in order:
    // `name`, and where wanted `description` (rich text), `selected`,
    // `installed`, `disabled`, `requiredByProduct`, `topLevel` (default
    // true), `exclusive`, `installedSize` and `downloadSize` (bytes), and
    // `required`, `recommended`, `optional`: the names of the entries it
    // depends on. Entry n is "component.<n>" of version "1.<n>".
    Q_INVOKABLE void setComponents(const QVariantList& entries)
    {
        using namespace ZolvaInstaller;
        fake.ClearComponents();
        fake.answers.inclusiveSizes.clear();
        QHash<QString, std::shared_ptr<InstallClient::ComponentUIModel>> byName;
        for (int n = 0; n < entries.size(); ++n) {
            const QVariantMap entry = entries.at(n).toMap();
            const InstallClient::Index index{QString("component.%1").arg(n), Core::Version(QString("1.%1").arg(n)),
                                             QString()};
            Testing::FakeComponentState state;
            state.selected = entry.value("selected").toBool();
            state.installed = entry.value("installed").toBool();
            state.disabled = entry.value("disabled").toBool();
            state.requiredByProduct = entry.value("requiredByProduct").toBool();
            state.topLevel = entry.value("topLevel", true).toBool();
            const QString name = entry.value("name").toString();
            byName.insert(name, fake.AddComponent(index, name, entry.value("description").toString(), state,
                                                  entry.value("exclusive").toBool()));
            fake.answers.inclusiveSizes.insert(index, {entry.value("downloadSize").toLongLong(),
                                                       entry.value("installedSize").toLongLong()});
        }
        const std::pair<const char*, DataModel::DependencyType> kinds[] = {
            {"required", DataModel::DependencyType::required},
            {"recommended", DataModel::DependencyType::recommended},
            {"optional", DataModel::DependencyType::optional}};
        for (const QVariant& value : entries) {
            const QVariantMap entry = value.toMap();
            for (const auto& [key, type] : kinds) {
                for (const QString& dependency : entry.value(key).toStringList()) {
                    fake.AddDependency(byName.value(entry.value("name").toString()), byName.value(dependency), type);
                }
            }
        }
        if (!fake.IsActiveProductSet()) {
            setCurrentProduct("Product One", "2.0", QString());
        }
        emit fake.currentProductChanged();
        emit fake.ComponentsSizeChanged();
    }
    // `count` top-level components "Component 0" ... as the benchmark and
    // the screenshots load them, every other one selected.
    Q_INVOKABLE void setManyComponents(int count)
    {
        QVariantList entries;
        for (int n = 0; n < count; ++n) {
            entries << QVariantMap{{"name", QString("Component %1").arg(n)},
                                   {"description", QString("The tools of part %1.").arg(n)},
                                   {"selected", n % 2 == 0},
                                   {"installedSize", (n + 1) * 1048576LL},
                                   {"downloadSize", (n + 1) * 524288LL}};
        }
        setComponents(entries);
    }
    // What installing any component replaces (empty: nothing).
    Q_INVOKABLE void setUpgradedVersions(const QStringList& versions) { fake.answers.upgradedVersions = versions; }
    // The totals of the chosen components, in bytes.
    Q_INVOKABLE void setTotalSizes(qint64 installation, qint64 download)
    {
        fake.answers.installationSize = installation;
        fake.answers.downloadSize = download;
        emit fake.ComponentsSizeChanged();
    }
    // Adds an installed product; `links` maps link titles to addresses, a
    // "gettingstarted" title being its Get Started guide.
    Q_INVOKABLE void addInstalledProduct(const QString& id, const QString& name, const QString& version,
                                         const QVariantMap& links, const QString& description)
    {
        QList<ZolvaInstaller::DataModel::LinkResource> resources;
        for (auto it = links.cbegin(); it != links.cend(); ++it) {
            ZolvaInstaller::DataModel::LinkResource link;
            link.SetId(it.key() == "gettingstarted" ? it.key() : it.key().toLower());
            link.SetTitle(it.key());
            link.SetUrl(it.value().toString());
            resources << link;
        }
        fake.AddInstalledProduct({id, ZolvaInstaller::Core::Version(version), QString()}, name, resources, QString(),
                                 description);
        emit fake.installedProductsChanged();
    }
    Q_INVOKABLE void clearInstalledProducts()
    {
        fake.ClearInstalledProducts();
        emit fake.installedProductsChanged();
    }
    // The update check finds version `newVersion` of the installed product
    // `id` `version`.
    Q_INVOKABLE void announceUpdate(const QString& id, const QString& version, const QString& name,
                                    const QString& newVersion, const QString& description)
    {
        using namespace ZolvaInstaller;
        DataModel::LocalizedResource resource;
        resource.SetTitle(name);
        resource.SetVersion(newVersion);
        resource.SetDescription(description);
        DataModel::Display display;
        display.PushBackLocalizedResource(resource);
        QMap<InstallClient::Index, DataModel::Display> updates;
        updates.insert({id, Core::Version(version), QString()}, display);
        emit fake.CheckOfProductUpdateFinished(InstallClient::ExecutionStatus::Success, updates);
    }
    Q_INVOKABLE void setUpdateCheckInProgress(bool running)
    {
        fake.answers.updateCheckInProgress = running;
        emit fake.CheckForProductUpdateInProgressChanged();
    }
    // Where the installed products are (every one in the same folder).
    Q_INVOKABLE void setProductLocation(const QString& path) { fake.answers.productLocation = path; }
    // The IDE types the product can integrate with.
    Q_INVOKABLE void setIdeTypes(const QList<int>& types)
    {
        fake.answers.ideTypes.clear();
        for (int type : types) {
            fake.answers.ideTypes << ZolvaInstaller::DataModel::IDEType(type);
        }
    }
    // Every argument of the last recorded call of `name`; empty when none.
    Q_INVOKABLE QVariantList lastArguments(const QString& name) const
    {
        return fake.LastArguments(name.toUtf8().constData());
    }
    Q_INVOKABLE void resetCalls() { fake.ResetCallCounts(); }
    // A new presenter and facade over the same fake, as a new run of the
    // installer has them (no action started from the installed products, no
    // licence accepted); the old ones no longer hear the fake.
    Q_INVOKABLE void restartPresenter() { presenter = &restart(); }
    // Ends the running action with that status, as the installer reports it.
    Q_INVOKABLE void completeAction(int status)
    {
        emit fake.installationCompleted(ZolvaInstaller::InstallClient::ExecutionStatus(status));
    }
    // The first argument of the last recorded call of `name` (an enumeration
    // as its number); undefined when there was none.
    Q_INVOKABLE QVariant lastArgument(const QString& name) const
    {
        return fake.LastArguments(name.toUtf8().constData()).value(0);
    }
    // How many times the window asked the installer for `name`.
    Q_INVOKABLE int callCount(const QString& name) const { return fake.CallCount(name.toUtf8().constData()); }
    // Where the current product's user log is; empty: it has none.
    Q_INVOKABLE void setUserLog(const QString& path) { fake.answers.userLogLocation = path; }
    // The window's QML files (singletons left out), as "qrc:" addresses.
    Q_INVOKABLE QStringList windowFiles() const
    {
        QStringList files;
        for (const QString& name : QDir(":/qml").entryList({"*.qml"}, QDir::Files, QDir::Name)) {
            if (name != "PageConfigurator.qml") {
                files << "qrc:/qml/" + name;
            }
        }
        return files;
    }
    // A key press and release in another window than the test's own (the
    // main window), which the test's key functions do not reach.
    Q_INVOKABLE void keyClick(QObject* window, int key, int modifiers = 0) const
    {
        if (auto* target = qobject_cast<QWindow*>(window)) {
            QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        }
    }
    Q_INVOKABLE QString clipboardText() const { return QGuiApplication::clipboard()->text(); }
    Q_INVOKABLE void clearClipboard() const { QGuiApplication::clipboard()->clear(); }
    Q_INVOKABLE void clearOpenedUrls()
    {
        opened.clear();
        emit openedUrlsChanged();
    }

public slots:
    void Open(const QUrl& url)
    {
        opened << url.toString();
        emit openedUrlsChanged();
    }

signals:
    void openedUrlsChanged();

private:
    FakeInstaller& fake;
    ZolvaInstaller::InstallClient::UI::DataPresenter* presenter;
    std::function<ZolvaInstaller::InstallClient::UI::DataPresenter&()> restart;
    QStringList opened;
    const QStringList schemes{"http", "https", "mailto", "file"};
};

class Setup : public QObject {
    Q_OBJECT
public:
    Setup()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

public slots:
    void applicationAvailable()
    {
        if (!ZolvaInstaller::Qml::EnsureResources()) {
            qFatal("the window's resources are not linked in");
        }
        ZolvaInstaller::InstallClient::UI::RegisterInstallerTypes();
        if (!texts.load(QStringLiteral(ZOLVA_WINDOW_TEXTS))) {
            qFatal("the window's English texts are missing");
        }
        QCoreApplication::installTranslator(&texts);
        fake = std::make_unique<FakeInstaller>();
        presenter = std::make_unique<ZolvaInstaller::InstallClient::UI::DataPresenter>(fake.get());
        layer = std::make_unique<ZolvaInstaller::InstallClient::UI::QmlLayer>(presenter.get());
        support = std::make_unique<TestSupport>(*fake, *presenter, [this]() -> auto& { return Restart(); });
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        this->engine = engine;
        QQmlContext* context = engine->rootContext();
        context->setContextProperty("installerData", layer.get());
        context->setContextProperty("installerExecutor", &executor);
        context->setContextProperty("mouseHelper", &mouse);
        context->setContextProperty("utilitiesHelper", &utilities);
        context->setContextProperty("testSupport", support.get());
    }

    void cleanupTestCase()
    {
        support.reset();
        layer.reset();
        presenter.reset();
        retiredLayers.clear();
        retiredPresenters.clear();
        fake.reset();
    }

private:
    ZolvaInstaller::InstallClient::UI::DataPresenter& Restart()
    {
        QObject::disconnect(fake.get(), nullptr, presenter.get(), nullptr);
        retiredLayers.push_back(std::move(layer));
        retiredPresenters.push_back(std::move(presenter));
        presenter = std::make_unique<ZolvaInstaller::InstallClient::UI::DataPresenter>(fake.get());
        layer = std::make_unique<ZolvaInstaller::InstallClient::UI::QmlLayer>(presenter.get());
        if (engine) {
            engine->rootContext()->setContextProperty("installerData", layer.get());
        }
        return *presenter;
    }

    QTranslator texts;
    QQmlEngine* engine = nullptr;
    // Kept until the end: bindings of objects being torn down may still
    // read them.
    std::vector<std::unique_ptr<ZolvaInstaller::InstallClient::UI::QmlLayer>> retiredLayers;
    std::vector<std::unique_ptr<ZolvaInstaller::InstallClient::UI::DataPresenter>> retiredPresenters;
    std::unique_ptr<FakeInstaller> fake;
    std::unique_ptr<ZolvaInstaller::InstallClient::UI::DataPresenter> presenter;
    std::unique_ptr<ZolvaInstaller::InstallClient::UI::QmlLayer> layer;
    std::unique_ptr<TestSupport> support;
    TestExecutor executor;
    ZolvaInstaller::InstallClient::UI::MouseHelper mouse;
    ZolvaInstaller::InstallClient::UI::UtilitiesHelper utilities;
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(window, Setup)

#include "quick_test_main.moc"
