#pragma once

// What the window's QML sees when it runs over the fakes, for the Qt Quick
// tests and the screenshot tool alike: `installerData` is the real facade
// over the real data presenter, which runs over the fake installer;
// `installerExecutor` stands in for the graphical executor; `mouseHelper`
// and `utilitiesHelper` are the real helpers. `testSupport` lets a script
// drive the fake and read what left the window (opened links, the
// clipboard). The texts are the installer's English ones, as the program
// shows them.
#include "core/log/log.h"
#include "core/version_range.h"
#include "datamodel/display/display.h"
#include "installclient/installerstate/install_progress.h"
#include "installclient/package/component_ui_model.h"
#include "installclient/proxy.h"
#include "prerequisites/prerequisite_result.h"
#include "tests/support/fake_installer.h"
#include "tests/support/rendered_text.h"
#include "ui/data_presenter.h"
#include "ui/mouse_helper.h"
#include "ui/qml_layer.h"
#include "ui/utilities_helper.h"

#include <QAccessible>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QUrl>
#include <QVariant>
#include <QWindow>

#include <functional>
#include <memory>
#include <vector>

class QQmlEngine;

namespace ZolvaInstaller::Testing {

// Stands in for the graphical executor: the window source the root loader
// shows, the splash picture, what the start-up found, the exit code the
// pages set and the lock that keeps a second click from starting a second
// action. Every lock request is recorded, granted or not.
class WindowTestExecutor : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString WindowSource MEMBER windowSource NOTIFY windowSourceChanged)
    Q_PROPERTY(QString Splashscreen MEMBER splashscreen NOTIFY splashscreenChanged)
    Q_PROPERTY(bool IsPackageValid MEMBER packageValid NOTIFY startupChanged)
    Q_PROPERTY(bool IsAfterLoadingPrerequisitesExists MEMBER afterLoadingPrerequisites NOTIFY startupChanged)
    Q_PROPERTY(bool IsProductSpecified MEMBER productSpecified NOTIFY startupChanged)
    Q_PROPERTY(QStringList CutShortNotes MEMBER cutShortNotes NOTIFY startupChanged)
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
    QStringList cutShortNotes;
    bool productSpecified = true;
    int exitCode = 1;
    QString lockHolder;
    QStringList lockRequests;
};

// What a test scripts on the fake installer and reads back from the window.
// Links the window opens are recorded here in place of the desktop's
// handlers; an empty or malformed link fails to open as it does on a desktop.
class WindowTestSupport : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList openedUrls MEMBER opened NOTIFY openedUrlsChanged)
public:
    WindowTestSupport(FakeInstaller& fake, InstallClient::UI::DataPresenter& presenter,
                      std::function<InstallClient::UI::DataPresenter&()> restart)
        : fake(fake), presenter(&presenter), restart(std::move(restart))
    {
        Core::Log::OpenLogFile(logDir.filePath("main.log"), false, false);
        fake.answers.proxy = &proxy;
        for (const QString& scheme : schemes) {
            QDesktopServices::setUrlHandler(scheme, this, "Open");
        }
    }
    ~WindowTestSupport() override
    {
        Core::Log::CloseLogFile(false);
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
            QList<DataModel::LinkResource> links;
            if (!getStartedLink.isEmpty()) {
                DataModel::LinkResource link;
                link.SetId("gettingstarted");
                link.SetTitle("Get Started");
                link.SetUrl(getStartedLink);
                links << link;
            }
            fake.SetActiveProduct({name.toLower().replace(' ', '.'), Core::Version(version), QString()},
                                  name, links);
        }
        emit fake.currentProductChanged();
    }
    // The current product's description and the folders it installs to and
    // downloads to, announced as the installer announces a change.
    Q_INVOKABLE void setProductDescription(const QString& text)
    {
        fake.answers.productDescription = text;
        emit fake.currentProductChanged();
    }
    // The installer's own version; an empty text leaves it without one.
    Q_INVOKABLE void setInstallerVersion(const QString& version)
    {
        fake.answers.installerVersion = version.isEmpty() ? Core::Version() : Core::Version(version);
    }
    Q_INVOKABLE void setLocations(const QString& installation, const QString& download)
    {
        fake.answers.installationLocation = installation;
        fake.answers.downloadLocation = download;
        emit fake.InstallationLocationChanged();
        emit fake.DownloadLocationChanged();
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
    // A new presenter and facade over the same fake, as a new run of the
    // installer has them (no action started from the installed products, no
    // licence accepted); the old ones no longer hear the fake.
    Q_INVOKABLE void restartPresenter() { presenter = &restart(); }
    // Replaces the current product's components, one per entry, in order:
    // `name`, and where wanted `description` (rich text), `selected`,
    // `installed`, `disabled` (with `disabledReason`, the brief reason,
    // where wanted), `requiredByProduct`, `topLevel` (default
    // true), `exclusive`, `installedSize` and `downloadSize` (bytes), and
    // `required`, `recommended`, `optional`: the names of the entries it
    // depends on, and `displayVersion` (the version text shown, when not
    // the index's). Entry n is "component.<n>" of version "1.<n>".
    Q_INVOKABLE void setComponents(const QVariantList& entries)
    {
        fake.SetGraphLoaded(true);
        fake.ClearComponents();
        fake.answers.inclusiveSizes.clear();
        fake.answers.disabledReasons.clear();
        QHash<QString, std::shared_ptr<InstallClient::ComponentUIModel>> byName;
        for (int n = 0; n < entries.size(); ++n) {
            const QVariantMap entry = entries.at(n).toMap();
            const InstallClient::Index index{QString("component.%1").arg(n), Core::Version(QString("1.%1").arg(n)),
                                             QString()};
            FakeComponentState state;
            state.selected = entry.value("selected").toBool();
            state.installed = entry.value("installed").toBool();
            state.disabled = entry.value("disabled").toBool();
            state.requiredByProduct = entry.value("requiredByProduct").toBool();
            state.topLevel = entry.value("topLevel", true).toBool();
            const QString name = entry.value("name").toString();
            if (entry.contains("disabledReason")) {
                fake.answers.disabledReasons.insert(name, entry.value("disabledReason").toString());
            }
            const std::optional<QString> displayVersion =
                entry.contains("displayVersion") ? std::optional(entry.value("displayVersion").toString()) : std::nullopt;
            byName.insert(name, fake.AddComponent(index, name, entry.value("description").toString(), state,
                                                  entry.value("exclusive").toBool(), displayVersion));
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
    // New inclusive sizes (bytes) of entry `number` of setComponents, as the
    // installer reports them after a change of the selection.
    Q_INVOKABLE void setComponentSizes(int number, qint64 installed, qint64 download)
    {
        fake.answers.inclusiveSizes.insert(
            {QString("component.%1").arg(number), Core::Version(QString("1.%1").arg(number)), QString()},
            {download, installed});
        emit fake.ComponentsSizeChanged();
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
        QList<DataModel::LinkResource> resources;
        for (auto it = links.cbegin(); it != links.cend(); ++it) {
            DataModel::LinkResource link;
            link.SetId(it.key() == "gettingstarted" ? it.key() : it.key().toLower());
            link.SetTitle(it.key());
            link.SetUrl(it.value().toString());
            resources << link;
        }
        fake.AddInstalledProduct({id, Core::Version(version), QString()}, name, resources, QString(), description);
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
            fake.answers.ideTypes << DataModel::IDEType(type);
        }
    }
    // Every argument of the last recorded call of `name`; empty when none.
    Q_INVOKABLE QVariantList lastArguments(const QString& name) const
    {
        return fake.LastArguments(name.toUtf8().constData());
    }
    // Ends the running action with that status, as the installer reports it.
    Q_INVOKABLE void completeAction(int status)
    {
        emit fake.installationCompleted(InstallClient::ExecutionStatus(status));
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
    // The IDE integration the installer offers: "complete", "incomplete",
    // "missing" and "buildTools" Visual Studio versions, "eclipse" and
    // "xcode" (supported version ranges, bracket notation; none: no block),
    // "embedded", "eclipsePath", "xcodePath", "eclipseRejection" and
    // "xcodeRejection" (the text a path is refused with). Unnamed keys go
    // back to none.
    Q_INVOKABLE void setIde(const QVariantMap& ide)
    {
        const auto versions = [&ide](const char* key) {
            QList<Core::Version> list;
            for (const QString& text : ide.value(key).toStringList()) {
                list << Core::Version(text);
            }
            return list;
        };
        const auto ranges = [&ide](const char* key) {
            QList<Core::VersionRange> list;
            for (const QString& text : ide.value(key).toStringList()) {
                list << Core::VersionRange(text);
            }
            return list;
        };
        FakeAnswers& answers = fake.answers;
        answers.completeVisualStudio = versions("complete");
        answers.incompleteVisualStudio = versions("incomplete");
        answers.missingVisualStudio = versions("missing");
        answers.completeBuildTools = versions("buildTools");
        answers.selectedVisualStudio.clear();
        answers.selectedBuildTools.clear();
        answers.eclipseVersions = ranges("eclipse");
        answers.xcodeVersions = ranges("xcode");
        answers.embeddedEclipse = ide.value("embedded").toBool();
        answers.eclipsePath = ide.value("eclipsePath").toString();
        answers.xcodePath = ide.value("xcodePath").toString();
        answers.eclipseSource = DataModel::EclipseSource(ide.value("eclipseSource", 0).toInt());
        answers.xcodeSource = DataModel::XCodeSource(ide.value("xcodeSource", 0).toInt());
        answers.eclipsePathRejection = ide.value("eclipseRejection").toString();
        answers.xcodePathRejection = ide.value("xcodeRejection").toString();
    }
    // The run's user-visible errors and the support message put before them.
    Q_INVOKABLE void setUserErrors(const QString& supportMessage, const QStringList& errors)
    {
        fake.answers.supportMessage = supportMessage;
        Core::Log::ClearUserInterfaceErrors();
        for (const QString& error : errors) {
            Core::Log::LogUserInterfaceError(error);
        }
    }
    Q_INVOKABLE void setConsentText(const QString& text) { fake.answers.yopaText = text; }
    // How the next connection checks answer: a failure records `failureText`
    // (when not empty) as the reason, as the download manager does.
    Q_INVOKABLE void setConnectionAnswer(bool ok, const QString& failureText)
    {
        fake.answers.connectionOk = ok;
        fake.answers.connectionFailureText = failureText;
    }
    // The components of the current product, all selected, and the order in
    // which the coming installation handles them; then the installation is
    // started, so that the window lists them.
    Q_INVOKABLE void startInstallationOf(const QStringList& names)
    {
        fake.SetGraphLoaded(true);
        fake.ClearComponents();
        QStringList operations;
        int number = 0;
        for (const QString& name : names) {
            const QString id = QString("listed.%1").arg(number++);
            FakeComponentState state;
            state.selected = true;
            const auto component = fake.AddComponent({id, Core::Version("1.0"), QString()}, name, state);
            operations << component->StringIndex();
        }
        fake.SetOperations(operations);
        emit fake.currentProductChanged();
        presenter->StartInstallation();
    }
    // A modification of the current product's components, one per entry
    // (`name`, and `installed` and `selected` where true), entry n being
    // "changed.<n>"; the modification runs an operation for each entry,
    // in order, and is then started.
    Q_INVOKABLE void startModificationOf(const QVariantList& entries)
    {
        fake.SetGraphLoaded(true);
        fake.ClearComponents();
        QStringList operations;
        for (int n = 0; n < entries.size(); ++n) {
            const QVariantMap entry = entries.at(n).toMap();
            FakeComponentState state;
            state.selected = entry.value("selected").toBool();
            state.installed = entry.value("installed").toBool();
            const auto component = fake.AddComponent({QString("changed.%1").arg(n), Core::Version("1.0"), QString()},
                                                     entry.value("name").toString(), QString(), state);
            operations << component->StringIndex();
        }
        fake.SetOperations(operations);
        emit fake.currentProductChanged();
        presenter->SetCurrentMode(Core::InstallMode::Modify);
        presenter->StartInstallation();
    }
    // The run has installed or removed component `number`.
    Q_INVOKABLE void setInstalled(int number, bool installed)
    {
        fake.State(*fake.Components().at(number)).installed = installed;
    }
    // The installer begins its next operation, the first `installed`
    // components of the product being installed by then; the operation
    // reports `message` (none when empty).
    Q_INVOKABLE void beginOperation(int installed, const QString& message = QString())
    {
        const auto components = fake.Components();
        for (int n = 0; n < installed && n < components.size(); ++n) {
            fake.State(*components.at(n)).installed = true;
        }
        emit fake.installOperationStarted(
            message.isEmpty() ? nullptr : std::make_shared<InstallClient::InstallProgressBase>(message), false);
    }
    // A payload file could not be downloaded.
    Q_INVOKABLE void failDownload(const QString& url) { emit fake.PayloadDownloadFailed(url); }
    // The run waits on a program stopped by someone, and no longer does.
    Q_INVOKABLE void stopProgram(const QString& program, qint64 pid)
    {
        emit fake.RunWaitsOnStoppedProgram(program, pid);
    }
    Q_INVOKABLE void continueProgram(qint64 pid) { emit fake.RunNoLongerWaitsOnStoppedProgram(pid); }
    // Performs an accessibility action ("toggle" or "press") on an item, as
    // an assistive tool does; false when the item offers no such action.
    Q_INVOKABLE bool accessibleAction(QObject* item, const QString& action) const
    {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
        if (!accessible || !accessible->actionInterface()) {
            return false;
        }
        const QString name = action == "toggle" ? QAccessibleActionInterface::toggleAction()
                                                : QAccessibleActionInterface::pressAction();
        if (!accessible->actionInterface()->actionNames().contains(name)) {
            return false;
        }
        accessible->actionInterface()->doAction(name);
        return true;
    }
    // Where the installer's help links lead.
    Q_INVOKABLE void setHelpLinks(const QString& guide, const QString& forum)
    {
        fake.answers.installationGuide = QUrl(guide);
        fake.answers.developerForum = QUrl(forum);
    }
    // What the proxy page's settings made of the installer's proxy.
    Q_INVOKABLE QString proxyHost() const { return proxy.GetHost(); }
    Q_INVOKABLE int proxyPort() const { return proxy.GetPort(); }
    // Everything the installer's main log holds so far.
    Q_INVOKABLE QString mainLog() const
    {
        QFile file(logDir.filePath("main.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The words a rich text shows, without its markup.
    Q_INVOKABLE QString plainText(const QString& html) const { return RenderedText(html); }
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
    InstallClient::UI::DataPresenter* presenter;
    std::function<InstallClient::UI::DataPresenter&()> restart;
    QStringList opened;
    QTemporaryDir logDir;
    InstallClient::Proxy proxy{nullptr};
    const QStringList schemes{"http", "https", "mailto", "file"};
};

// The window's whole surrounding: resources, QML types, English texts, the
// fake installer with the presenter and facade over it, and the stand-ins
// for the executor and helpers. Made once the application exists; one
// fixture serves one or more engines in turn.
class WindowTestFixture {
public:
    // Before the application exists: the offscreen platform and the
    // software renderer, as every window test and screenshot uses.
    static void UseOffscreenSoftwareRendering();

    // `textsFile` is the compiled English translation; a missing one or
    // missing resources end the program, as nothing shown would be right.
    explicit WindowTestFixture(const QString& textsFile);
    ~WindowTestFixture();
    WindowTestFixture(const WindowTestFixture&) = delete;
    WindowTestFixture& operator=(const WindowTestFixture&) = delete;

    // Sets the context properties the window reads in the engine's root
    // context.
    void ExposeTo(QQmlEngine& engine);

    FakeInstaller& Fake() { return *fake; }
    WindowTestExecutor& Executor() { return executor; }

private:
    // A new presenter and facade; the old ones stay until the fixture ends,
    // since bindings of objects being torn down may still read them.
    InstallClient::UI::DataPresenter& Restart();

    QTranslator texts;
    QQmlEngine* engine = nullptr;
    std::vector<std::unique_ptr<InstallClient::UI::QmlLayer>> retiredLayers;
    std::vector<std::unique_ptr<InstallClient::UI::DataPresenter>> retiredPresenters;
    std::unique_ptr<FakeInstaller> fake;
    std::unique_ptr<InstallClient::UI::DataPresenter> presenter;
    std::unique_ptr<InstallClient::UI::QmlLayer> layer;
    std::unique_ptr<WindowTestSupport> support;
    WindowTestExecutor executor;
    InstallClient::UI::MouseHelper mouse;
    InstallClient::UI::UtilitiesHelper utilities;
};

} // namespace ZolvaInstaller::Testing
