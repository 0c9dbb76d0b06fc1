// The IDE integration setter on a worker thread: what a queued request and
// a direct call do to the package, and which answers they give.
#include "installclient/package/ide_integration_setter.h"

#include "installclient/engine/dependency_builder.h"
#include "installclient/engine/filters/ide_integration_data_filter.h"
#include "installclient/engine/selection.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/graph_notation.h"
#include "tests/support/log_lines_test.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace ZolvaInstaller::InstallClient {
namespace {

using Core::InstallMode;
using Core::Version;
using DataModel::IDEType;

// Sends requests the way the installer does: a signal with an automatic
// connection to the setter's slot on the worker thread.
class Requester : public QObject {
    Q_OBJECT
signals:
    void SetIDEIntegrationAfterComponentSelection(ComponentGraph* graph, Core::InstallMode installMode,
                                                  Package* package);
};

class IDEIntegrationSetterTest : public Testing::LogLinesTest {
protected:
    void SetUp() override
    {
        LogLinesTest::SetUp();
        // A brings Eclipse plug-ins and Xcode; B Visual Studio and Build Tools
        // 2019, which this machine has.
        DataModel::IDEIntegration withEclipseAndXcode;
        DataModel::Eclipse eclipse;
        eclipse.PushBackSupportedVersion("[4.0,5.0)");
        eclipse.PushBackPackage(DataModel::EclipsePackage());
        withEclipseAndXcode.SetEclipseIDE(eclipse);
        DataModel::Xcode xcode;
        xcode.PushBackSupportedVersion("[14.0,16.0)");
        withEclipseAndXcode.SetXcodeIDE(xcode);
        memory.Manifest("A").SetIDEIntegration(withEclipseAndXcode);
        DataModel::IDEIntegration withVisualStudio;
        DataModel::VisualStudio visualStudio;
        visualStudio.PushBackSupportedVersion("2019");
        visualStudio.PushBackSupportedBuildToolsVersion("2019");
        withVisualStudio.SetVSIDE(visualStudio);
        memory.Manifest("B").SetIDEIntegration(withVisualStudio);
        BuildDependenciesFrom(graph, graph.root);
        Select(graph, graph.root, false);
        for (MetaVariables::MetaVariablesManager* variables :
             {package.GetPackageVariables(), other.GetPackageVariables()}) {
            variables->SetVariable("VS2019_Installed", true);
            variables->SetVariable("VS2019_BuildTools_VC_Installed", true);
        }

        setter = new IDEIntegrationSetter;
        setter->moveToThread(&worker);
        QObject::connect(&worker, &QThread::finished, setter, &QObject::deleteLater);
        QObject::connect(&requester, &Requester::SetIDEIntegrationAfterComponentSelection, setter,
                         &IDEIntegrationSetter::SetIDEIntegrationAfterComponentSelection);
        // Answers reach this thread queued, as they reach the installer.
        QObject::connect(setter, &IDEIntegrationSetter::SetIDEIntegrationFinished, &requester, [this] {
            ++answers;
            loop.quit();
        });
        worker.start();
    }

    void TearDown() override
    {
        worker.quit();
        worker.wait();
        LogLinesTest::TearDown();
    }

    // Queues a request on the worker thread.
    void Request(ComponentGraph* requestGraph, InstallMode mode)
    {
        emit requester.SetIDEIntegrationAfterComponentSelection(requestGraph, mode, &package);
    }

    // Runs this thread's event loop until `count` answers in all have
    // arrived; false after 30 s without them. An answer sent before the loop
    // runs waits in the queue, so none is missed.
    bool WaitForAnswers(int count)
    {
        bool expired = false;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, [&] {
            expired = true;
            loop.quit();
        });
        timeout.start(30000);
        while (answers < count && !expired) {
            loop.exec();
        }
        return answers >= count;
    }

    // Returns once the worker has handled everything queued before, and this
    // thread every answer it sent.
    void Drain() const
    {
        QMetaObject::invokeMethod(
            setter, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::sendPostedEvents();
    }

    // The Visual Studio side of a package: what is possible and the flags.
    static QStringList VisualStudioState(Package& package)
    {
        QStringList state;
        for (const Version& version : package.GetAvailableVisualStudioVersions()) {
            state << "available " + version.ToString();
        }
        for (const Version& version : package.GetAvailableVisualStudioBuildToolsVersions()) {
            state << "build tools " + version.ToString();
        }
        for (const Version& version : package.GetIncompleteVisualStudioVersions()) {
            state << "incomplete " + version.ToString();
        }
        for (const Version& version : package.GetDisabledVisualStudioVersions()) {
            state << "disabled " + version.ToString();
        }
        for (const QString& name : package.GetPackageVariables()->GetVariables().keys()) {
            if (name.startsWith("NEED_")) {
                state << name;
            }
        }
        state.sort();
        return state;
    }

    static void ExpectEclipseAndXcodeStored(const Package& package)
    {
        EXPECT_EQ(package.GetSupportedEclipseVersions(), QList<Core::VersionRange>{Core::VersionRange("[4.0,5.0)")});
        EXPECT_EQ(package.GetSupportedXcodeVersions(), QList<Core::VersionRange>{Core::VersionRange("[14.0,16.0)")});
        EXPECT_EQ(package.GetEclipseSource(), DataModel::EclipseSource::none);
        EXPECT_TRUE(package.GetPackageVariables()->GetSettings().contains("XcodeSource"));
    }

    Testing::MemoryGraph memory{"P(product): A req; B req"};
    ComponentGraph graph = memory.Graph();
    Package package{"/nonexistent/package.xml", std::make_shared<MetaVariables::MetaVariablesManager>()};
    Package other{"/nonexistent/package.xml", std::make_shared<MetaVariables::MetaVariablesManager>()};
    QThread worker;
    IDEIntegrationSetter* setter = nullptr;
    Requester requester;
    QEventLoop loop;
    int answers = 0;
};

// A queued request runs the filter on the worker thread for Eclipse and
// Xcode and answers exactly once; the Visual Studio data the manifests
// declare is not taken in.
TEST_F(IDEIntegrationSetterTest, AQueuedRequestRunsOnTheWorkerAndAnswersOnce)
{
    // Asked for Visual Studio too, the same graph would bring 2019.
    IDEIntegrationDataFilter(&graph, InstallMode::Modify, &other,
                             {IDEType::Eclipse, IDEType::VisualStudio, IDEType::VisualStudioBuildTools, IDEType::Xcode})
        .Execute();
    ASSERT_EQ(other.GetAvailableVisualStudioVersions(), QList<Version>{Version("2019")});
    ASSERT_EQ(other.GetAvailableVisualStudioBuildToolsVersions(), QList<Version>{Version("2019")});

    const QStringList visualStudioBefore = VisualStudioState(package);
    QThread* answeredOn = nullptr;
    QObject::connect(
        setter, &IDEIntegrationSetter::SetIDEIntegrationFinished, setter,
        [&answeredOn] { answeredOn = QThread::currentThread(); }, Qt::DirectConnection);
    const qsizetype mark = Mark();

    Request(&graph, InstallMode::Modify);

    ASSERT_TRUE(WaitForAnswers(1));
    Drain();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(answeredOn, &worker);
    EXPECT_EQ(LevelSince(mark, "MESSAGE").count("SetIDEIntegrationAfterComponentSelection"), 1);
    ExpectEclipseAndXcodeStored(package);
    EXPECT_EQ(VisualStudioState(package), visualStudioBefore);

    // Every request gets its own answer.
    Request(&graph, InstallMode::Install);
    ASSERT_TRUE(WaitForAnswers(2));
    Drain();
    EXPECT_EQ(answers, 2);
}

// A request the filter cannot do anything with (no graph) is answered too.
TEST_F(IDEIntegrationSetterTest, ARequestWithoutGraphIsAnsweredToo)
{
    Request(nullptr, InstallMode::Install);
    ASSERT_TRUE(WaitForAnswers(1));
    Drain();
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(package.GetSupportedXcodeVersions().isEmpty());
}

// The direct call of the graph-loading task runs on the caller's thread,
// stores the same data and emits nothing.
TEST_F(IDEIntegrationSetterTest, TheDirectCallInSyncModeEmitsNothing)
{
    const QStringList visualStudioBefore = VisualStudioState(package);
    QSignalSpy finished(setter, &IDEIntegrationSetter::SetIDEIntegrationFinished);
    const qsizetype mark = Mark();

    setter->ComputeIDEIntegration(&graph, InstallMode::Install, &package, true);

    Drain();
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(LevelSince(mark, "MESSAGE").count("SetIDEIntegrationAfterComponentSelection"), 1);
    ExpectEclipseAndXcodeStored(package);
    EXPECT_EQ(VisualStudioState(package), visualStudioBefore);
}

} // namespace
} // namespace ZolvaInstaller::InstallClient

#include "ide_integration_setter_test.moc"
