// The IDE integration settings the user interface changes through the
// facade: forwarding to the active package with the change signals, the
// recalculation on the worker thread, and what a missing package does.
#include "core/core_exception.h"
#include "core/user_visible_strings_base.h"
#include "installclient/engine/ide_integration_data.h"
#include "installclient/engine/selection.h"
#include "tests/installclient/facade/active_product_test.h"
#include "tests/support/ide_applications.h"
#include "tests/support/temp_tree.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTranslator>

#include <functional>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using Core::Version;
using DataModel::EclipsePluginTarget;
using DataModel::EclipseSource;
using DataModel::IDEType;
using DataModel::XCodeSource;
using InstallClient::IDEIntegrationData;
using InstallClient::IInstaller;
using InstallClient::InstallerInternals;

namespace {

// The text is looked up by the whole key, placeholder included, and arg() then fills the %1 of the
// text that was found.
QString Translated(const char* key, const QString& value)
{
    return Core::UserVisibleStringsBase::Translate(key).arg(value);
}

class IDESettingsTest : public Testing::ActiveProductTest {
protected:
    QString EclipseLauncher(const QString& relative) { return Testing::EclipseLauncher(ideTree, relative); }
    QString XcodeApplication(const QString& name, const QString& version)
    {
        return Testing::XcodeApplication(ideTree, name, version);
    }

    Testing::TempTree ideTree;
};

TEST_F(IDESettingsTest, TheSameEclipsePathAgainIsOnlyProcessedAndARejectedOneCarriesThePackagesMessage)
{
    // Three spies, as a call is answered by just one of the signals: changed for a new path,
    // processed for the current one, rejected for a bad one. The counts below show that the others
    // stay silent.
    QSignalSpy changed(installer.get(), &IInstaller::eclipsePathChanged);
    QSignalSpy processed(installer.get(), &IInstaller::eclipsePathProcessed);
    QSignalSpy rejected(installer.get(), &IInstaller::eclipsePathRejected);
    const QString launcher = EclipseLauncher("eclipse/eclipse");

    EXPECT_TRUE(installer->SetEclipsePath(launcher));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(processed.isEmpty());
    EXPECT_EQ(installer->GetEclipsePath(false), launcher);
    EXPECT_EQ(installer->GetEclipsePath(true), launcher);

    EXPECT_TRUE(installer->SetEclipsePath(launcher));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(processed.size(), 1);
    EXPECT_TRUE(rejected.isEmpty());

    // The path is just composed here and nothing is created at it, which makes the package refuse
    // it. The rejection must leave the launcher set earlier in place.
    const QString missing = ideTree.Join("gone/eclipse");
    EXPECT_FALSE(installer->SetEclipsePath(missing));
    ASSERT_EQ(rejected.size(), 1);
    EXPECT_EQ(rejected[0][0].toString(), Translated("[EclipseErrorPathNotFound|Path[%1]]", missing));
    EXPECT_EQ(installer->GetEclipsePath(false), launcher);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(processed.size(), 1);
}

TEST_F(IDESettingsTest, TheSameXcodePathAgainEmitsNothing)
{
    IDEIntegrationData data;
    // The range takes in 14.0 and leaves out 16.0, so 15.2 is accepted and 12.4 refused further
    // down. It has to be stored in the package before the first path is set.
    data.PushBackXcodeVersionRange(Core::VersionRange("[14.0,16.0)"));
    loadedPackage->StoreIDEIntegrationData(data);
    QSignalSpy changed(installer.get(), &IInstaller::xcodePathChanged);
    QSignalSpy rejected(installer.get(), &IInstaller::xcodePathRejected);
    const QString xcode = XcodeApplication("Xcode.app", "15.2");

    EXPECT_TRUE(installer->SetXCodePath(xcode));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(installer->GetXCodePath(), xcode);

    // Unlike the Eclipse path, a repeated Xcode path is accepted without a signal: the call
    // returns true and both counters stay as they were.
    EXPECT_TRUE(installer->SetXCodePath(xcode));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(rejected.isEmpty());

    const QString old = XcodeApplication("old/Xcode.app", "12.4");
    EXPECT_FALSE(installer->SetXCodePath(old));
    ASSERT_EQ(rejected.size(), 1);
    EXPECT_EQ(rejected[0][0].toString(), Translated("[XcodeErrorNotSupportedVersion|Version[%1]]", "12.4"));
    EXPECT_EQ(installer->GetXCodePath(), xcode);
    EXPECT_EQ(installer->GetSupportedXCodeVersions(), data.GetSupportedXcodeVersions());
}

TEST_F(IDESettingsTest, SourcesChangeOnlyOnANewValueAndVisualStudioChoicesAlwaysSignal)
{
    QSignalSpy eclipseSource(installer.get(), &IInstaller::eclipseSourceChanged);
    QSignalSpy xcodeSource(installer.get(), &IInstaller::xcodeSourceChanged);
    ASSERT_EQ(installer->GetEclipseSource(), EclipseSource::none);
    installer->SetEclipseSource(EclipseSource::none);
    installer->SetEclipseSource(EclipseSource::custom);
    installer->SetEclipseSource(EclipseSource::custom);
    EXPECT_EQ(eclipseSource.size(), 1);
    EXPECT_EQ(installer->GetEclipseSource(), EclipseSource::custom);
    // Custom, custom, none: the first and third calls change the value and signal, the second does
    // not, which makes 2.
    installer->SetXCodeSource(XCodeSource::custom);
    installer->SetXCodeSource(XCodeSource::custom);
    installer->SetXCodeSource(XCodeSource::none);
    EXPECT_EQ(xcodeSource.size(), 2);
    EXPECT_EQ(installer->GetXCodeSource(), XCodeSource::none);

    // A version enters the data by being given a selection state, even false, and then counts as
    // complete; an incomplete one is put into a list of its own. Complete versions are returned
    // whether selected or not.
    IDEIntegrationData data;
    data.SetVisualStudioVersionSelectedState(Version("2019"), false);
    data.SetVisualStudioVersionSelectedState(Version("2022"), false);
    data.PushBackVisualStudioVersionIncomplete(Version("2017"));
    data.SetVisualStudioBuildToolsVersionSelectedState(Version("2019"), false);
    loadedPackage->StoreIDEIntegrationData(data);
    QSignalSpy visualStudio(installer.get(), &IInstaller::selectedVisualStudioVersionsChanged);
    QSignalSpy buildTools(installer.get(), &IInstaller::selectedVisualStudioBuildToolsVersionsChanged);

    // The same choice twice gives 2 signals, because these setters do not hold back a repeated
    // value as the source setters do. A listener must therefore expect a signal without a change.
    installer->SetVisualStudioVersionSelected(Version("2019"), true);
    installer->SetVisualStudioVersionSelected(Version("2019"), true);
    EXPECT_EQ(visualStudio.size(), 2);
    EXPECT_TRUE(installer->IsVisualStudioVersionSelected(Version("2019")));
    EXPECT_FALSE(installer->IsVisualStudioVersionSelected(Version("2022")));
    installer->SetVisualStudioBuildToolsVersionSelected(Version("2019"), true);
    installer->SetVisualStudioBuildToolsVersionSelected(Version("2019"), true);
    EXPECT_EQ(buildTools.size(), 2);
    EXPECT_TRUE(installer->IsVisualStudioBuildToolsVersionSelected(Version("2019")));

    EXPECT_EQ(installer->GetCompleteVisualStudioVersions(), QList<Version>({Version("2019"), Version("2022")}));
    EXPECT_EQ(installer->GetIncompleteVisualStudioVersions(), QList<Version>{Version("2017")});
    EXPECT_TRUE(installer->GetMissingVisualStudioVersions().isEmpty());
    EXPECT_EQ(installer->GetCompleteVisualStudioBuildToolsVersions(), QList<Version>{Version("2019")});
}

TEST_F(IDESettingsTest, EclipseIntegrationIsFixedOnlyForAnEmbeddedEclipseWithoutTheCustomTarget)
{
    // The rows show that three things must meet to fix the integration: an embedded Eclipse is
    // there, embedded is a supported target and custom is not. When one of them is missing, as in
    // the second to fifth rows, the integration is modifiable; an empty target list counts as
    // modifiable too.
    const struct {
        bool embedded;
        QList<EclipsePluginTarget> targets;
        bool modifiable;
    } cases[] = {
        {true, {EclipsePluginTarget::embedded}, false},
        {true, {EclipsePluginTarget::embedded, EclipsePluginTarget::custom}, true},
        {true, {EclipsePluginTarget::custom}, true},
        {false, {EclipsePluginTarget::embedded}, true},
        {true, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.embedded << " " << c.targets.size());
        // Fresh data for each row: the targets are pushed to the back of a list, so data kept from
        // the row before would carry its targets along.
        IDEIntegrationData data;
        if (c.embedded) {
            data.SetEmbeddedEclipsePath("[InstallDir]/eclipse/eclipse");
        }
        for (EclipsePluginTarget target : c.targets) {
            data.PushBackEclipseSupportedTarget(target);
        }
        data.PushBackEclipseVersionRange(Core::VersionRange("[4.0,5.0)"));
        loadedPackage->StoreIDEIntegrationData(data);
        EXPECT_EQ(installer->IsEmbeddedEclipseAvailable(), c.embedded);
        EXPECT_EQ(installer->IsCustomEclipseTargetSupported(), c.targets.contains(EclipsePluginTarget::custom));
        EXPECT_EQ(installer->IsEmbeddedEclipseTargetSupported(), c.targets.contains(EclipsePluginTarget::embedded));
        EXPECT_EQ(installer->IsEclipseIntegrationModifiable(), c.modifiable);
        EXPECT_EQ(installer->GetSupportedEclipseVersions(), data.GetSupportedEclipseVersions());
    }
}

TEST_F(IDESettingsTest, WithoutAPackageTheOperationsThrowAndTheTwoQuestionsAnswer)
{
    installer->SetActiveProduct(nullptr);
    const Version version("2019");
    // The calls differ in their return types; wrapping them as void functions drops the results
    // and lets one loop check them. An operation added to the facade that needs the package
    // belongs in this list.
    const std::function<void()> operations[] = {
        [&] { installer->GetCompleteVisualStudioVersions(); },
        [&] { installer->GetIncompleteVisualStudioVersions(); },
        [&] { installer->GetMissingVisualStudioVersions(); },
        [&] { installer->IsVisualStudioVersionSelected(version); },
        [&] { installer->SetVisualStudioVersionSelected(version, true); },
        [&] { installer->GetCompleteVisualStudioBuildToolsVersions(); },
        [&] { installer->IsVisualStudioBuildToolsVersionSelected(version); },
        [&] { installer->SetVisualStudioBuildToolsVersionSelected(version, true); },
        [&] { installer->GetSupportedEclipseVersions(); },
        [&] { installer->GetEclipsePath(false); },
        [&] { installer->SetEclipsePath("/opt/eclipse/eclipse"); },
        [&] { installer->GetEclipseSource(); },
        [&] { installer->SetEclipseSource(EclipseSource::custom); },
        [&] { installer->IsEmbeddedEclipseAvailable(); },
        [&] { installer->IsCustomEclipseTargetSupported(); },
        [&] { installer->IsEmbeddedEclipseTargetSupported(); },
        [&] { installer->GetSupportedXCodeVersions(); },
        [&] { installer->GetXCodePath(); },
        [&] { installer->SetXCodePath("/Applications/Xcode.app"); },
        [&] { installer->GetXCodeSource(); },
        [&] { installer->SetXCodeSource(XCodeSource::custom); },
    };
    QSignalSpy visualStudio(installer.get(), &IInstaller::selectedVisualStudioVersionsChanged);
    int position = 0;
    for (const auto& operation : operations) {
        SCOPED_TRACE(position++);
        try {
            operation();
            // Reaching this line means the call did not throw. ADD_FAILURE records that and goes
            // on, so the remaining operations are still checked, and the trace gives the position
            // in the list.
            ADD_FAILURE() << "no exception";
        } catch (const Core::InvalidOperationException& exception) {
            EXPECT_EQ(exception.GetReason(), "<Installer>: Current package is not initialized.");
        }
    }
    EXPECT_TRUE(visualStudio.isEmpty());
    // This question does not throw without a package but answers true.
    EXPECT_TRUE(installer->IsEclipseIntegrationModifiable());

    try {
        installer->GetAvailableIDETypes();
        ADD_FAILURE() << "no exception";
    } catch (const Core::InvalidOperationException& exception) {
        EXPECT_EQ(exception.GetReason(), "<Installer>: Current product graph is not initialized.");
    }
    try {
        installer->UpdateIDEIntegrationAfterComponentSelection();
        ADD_FAILURE() << "no exception";
    } catch (const Core::InvalidOperationException& exception) {
        EXPECT_EQ(exception.GetReason(), "<Installer>: Cannot get active product's graph and package: active product "
                                         "or graph or package is null.");
    }
    // An update that throws must leave the one request slot free, or later requests would be
    // skipped.
    EXPECT_FALSE(InstallerInternals::WorkerRequestPending(*installer));
}

TEST_F(IDESettingsTest, IDENamesNeedNoProductAndAnUnknownTypeHasNone)
{
    installer->SetActiveProduct(nullptr);
    const struct {
        IDEType type;
        const char* key;
    } cases[] = {
        {IDEType::Eclipse, "[IDENameEclipse]"},
        {IDEType::VisualStudio, "[IDENameVisualStudio]"},
        {IDEType::VisualStudioBuildTools, "[IDENameVisualStudioBuildTools]"},
        {IDEType::Xcode, "[IDENameXcode]"},
    };
    for (const auto& c : cases) {
        const QString name = installer->GetIDEName(c.type);
        // The comparison in the next line would also hold for two empty texts, so a missing one is
        // caught here.
        EXPECT_FALSE(name.isEmpty()) << c.key;
        EXPECT_EQ(name, Core::UserVisibleStringsBase::Translate(c.key)) << c.key;
    }
    // A text that ends as a heading does ("Name:") is a name without its colon.
    struct Heading : QTranslator {
        // A null string tells Qt that this translator has no text and the next one is asked, so
        // just the IDE names are replaced and other texts keep their translation.
        QString translate(const char*, const char* source, const char*, int) const override
        {
            return QString::fromLatin1(source).startsWith("[IDEName") ? QStringLiteral("Some IDE: ") : QString();
        }
        // A QTranslator that has loaded nothing reports itself as empty; this one makes its texts
        // in translate(), so it has to say otherwise to be installed as a working one.
        bool isEmpty() const override { return false; }
    } heading;
    QCoreApplication::installTranslator(&heading);
    for (const auto& c : cases) {
        EXPECT_EQ(installer->GetIDEName(c.type), "Some IDE") << c.key;
    }
    // Removed before the checks below, which compare with the real texts, and before `heading`
    // goes out of scope.
    QCoreApplication::removeTranslator(&heading);
    const qsizetype mark = Mark();
    // The cast makes a type the facade has no name for. The answer is a null string with one error
    // in the log and no exception, so a caller has to cope with a missing name.
    EXPECT_TRUE(installer->GetIDEName(IDEType(7)).isNull());
    EXPECT_EQ(LevelSince(mark, "ERROR"), QStringList{"Name for IDE type 7 is not defined"});

    EXPECT_EQ(installer->GetVisualStudioName("2019"), Translated("[IDENameVisualStudioVersion|Version[%1]]", "2019"));
    EXPECT_EQ(installer->GetVisualStudioBuildToolsName("2022"),
              Translated("[IDENameVisualStudioBuildToolsVersion|Version[%1]]", "2022"));
    // The equality above would hold as well if the text had no place for the version, so the
    // number itself is looked for.
    EXPECT_TRUE(installer->GetVisualStudioName("2019").contains("2019"));
}

// The recalculation runs on the worker thread and holds the one request
// slot; an update asked for meanwhile is sent once the answer is in.
TEST_F(IDESettingsTest, TheIntegrationUpdateRunsOnTheWorkerAndASkippedOneFollows)
{
    InstallerInternals::SetInstallMode(*installer, Core::InstallMode::Install);
    InstallClient::Select(*graph, graph->root, false);
    QSignalSpy request(installer.get(), &IInstaller::SetIDEIntegrationAfterComponentSelection);
    QSignalSpy updated(installer.get(), &IInstaller::ideIntegrationUpdated);
    QSignalSpy checked(installer.get(), &IInstaller::PrerequisitesChecked);
    {
        // Holding the worker keeps the answer from arriving while the block runs, so the slot
        // stays taken for certain; the end of the scope lets the worker go on.
        Testing::WorkerHold hold(IDESetter());
        installer->UpdateIDEIntegrationAfterComponentSelection();
        ASSERT_EQ(request.size(), 1);
        EXPECT_EQ(request[0][0].value<InstallClient::ComponentGraph*>(), graph);
        EXPECT_EQ(request[0][1].value<Core::InstallMode>(), Core::InstallMode::Install);
        EXPECT_EQ(request[0][2].value<InstallClient::Package*>(), loadedPackage);
        const qsizetype mark = Mark();
        // Both calls find the slot taken. They log a warning and send nothing now, though both are
        // made up for once the first answer is in.
        installer->UpdateIDEIntegrationAfterComponentSelection();
        installer->CheckPrerequisitesAfterComponentSelection();
        EXPECT_EQ(LevelSince(mark, "WARNING"), QStringList({"Skip UpdateIDEIntegrationAfterComponentSelection",
                                                            "Skip CheckPrerequisitesAfterComponentSelection"}));
        EXPECT_EQ(request.size(), 1);
    }
    // Either answer may come first, and wait() reports just a signal that comes after it was
    // called. So the loop looks at the counts before it picks a spy to wait for, and a timeout
    // ends the test through the assertion.
    while (updated.size() < 2 || checked.isEmpty()) {
        ASSERT_TRUE(updated.size() < 2 ? updated.wait() : checked.wait());
    }
    // Further work must have had its chance to run before the exact counts are checked, or a
    // surplus request would go unseen. The 2 updates are the held one and the one made up for.
    Settle();
    EXPECT_EQ(updated.size(), 2);
    EXPECT_EQ(request.size(), 2);
    EXPECT_EQ(checked.size(), 1);
    EXPECT_FALSE(InstallerInternals::WorkerRequestPending(*installer));
    EXPECT_EQ(installer->GetAvailableIDETypes(), QList<IDEType>());
}

} // namespace
