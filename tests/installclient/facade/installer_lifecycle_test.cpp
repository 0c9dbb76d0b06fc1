// The facade's life: construction with its worker thread, the failures that
// leave no object, the reactions to the end of a run and the teardown.
#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/io/join_path.h"
#include "core/utils/user_identity.h"
#include "installclient/engine/component_graph.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/facade/installer_fixture.h"
#include "tests/installclient/facade/installer_internals.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QSemaphore>
#include <QSignalSpy>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using InstallClient::ExecutionStatus;
using InstallClient::IInstaller;
using InstallClient::Installer;
using InstallClient::InstallerInternals;
using InstallClient::SetLocationStatus;
using Testing::InstallerTest;
using Testing::ThreadCount;

namespace {

// An unset variable comes back as an invalid variant and so as an empty text, which fails a
// comparison with a real value without stopping the test.
QString Variable(const Installer& installer, const QString& name)
{
    return installer.GetMetaVariables()->GetValue(name, true).toString();
}

TEST_F(InstallerTest, ConstructionPutsTheWorkersOnTheRunningWorkerThreadAndSetsTheFirstVariables)
{
    // This baseline has to be read right before the construction: the check below expects exactly
    // one thread more, so any other thread started in between would upset it.
    const int threadsBefore = ThreadCount();
    const auto installer = MakeInstaller();

    const QThread& workerThread = InstallerInternals::WorkerThread(*installer);
    EXPECT_TRUE(workerThread.isRunning());
    EXPECT_EQ(ThreadCount(), threadsBefore + 1);
    EXPECT_EQ(installer->thread(), QThread::currentThread());
    const QList<QObject*> workers = InstallerInternals::Workers(*installer);
    // The list is put together in InstallerInternals::Workers, so a worker added to the facade is
    // covered here once it is added there and this number is raised.
    ASSERT_EQ(workers.size(), 5);
    for (QObject* worker : workers) {
        ASSERT_NE(worker, nullptr);
        EXPECT_EQ(worker->thread(), &workerThread) << worker->metaObject()->className();
        // Qt refuses to move an object that has a parent to another thread, so a worker has to
        // stay without one; its deletion then can't be left to a parent.
        EXPECT_EQ(worker->parent(), nullptr);
    }

    // The variable holds the folder of the manifest, not the path of the manifest itself.
    EXPECT_EQ(Variable(*installer, Core::payloadVariableName),
              QFileInfo(package.InstallerManifestPath()).absolutePath());
    // This path is relative. Joined to the location variable checked next, it gives the full path
    // that the log line below has to name.
    EXPECT_EQ(Variable(*installer, Core::installerExecutableFileVariableName),
              "Installer.app/Contents/MacOS/installer");
    EXPECT_EQ(Variable(*installer, Core::installerLocationVariableName), Core::Utils::ApplicationStartupPath());
    EXPECT_TRUE(Core::Log::GetUserCommonInfo().contains(
        QString("Installer executable location is %1, version is 1.0.0.1")
            .arg(Core::IO::JoinPath(Core::Utils::ApplicationStartupPath(), "Installer.app/Contents/MacOS/installer"))));
    EXPECT_TRUE(Logged().contains(QString("Load installer manifest from '%1'").arg(package.InstallerManifestPath())));

    // Nothing else is there yet.
    EXPECT_EQ(installer->GetCurrentInstance(), nullptr);
    EXPECT_EQ(installer->GetInstallMode(), Core::InstallMode::None);
    EXPECT_EQ(installer->GetActivePackage(), nullptr);
    EXPECT_EQ(InstallerInternals::Products(*installer).GetCount(), 0);
    EXPECT_EQ(InstallerInternals::Packages(*installer).GetCount(), 0);
    EXPECT_FALSE(InstallerInternals::WorkerRequestPending(*installer));
}

TEST_F(InstallerTest, ConsentTextsAndLinks)
{
    const auto installer = MakeInstaller();

    const QString rich = installer->GetYopaText();
    EXPECT_TRUE(rich.startsWith("<p>To improve our software and customer experience, Zolva may collect"));
    EXPECT_TRUE(rich.contains("installed). (\"Information\").</p><p>Information that cannot be linked"));
    EXPECT_TRUE(rich.endsWith("delete the \"yopa\" file.</p>"));
    EXPECT_EQ(rich.count("<p>"), 3);

    // Empty parts are kept by split(), so a trailing line break would give a fourth entry and fail
    // the size check.
    const QStringList plain = installer->GetYopaPlainText().split('\n');
    ASSERT_EQ(plain.size(), 3);
    EXPECT_TRUE(plain[0].startsWith("  To improve"));
    EXPECT_EQ(plain[1], "  Information that cannot be linked to an identifiable person may be retained by Zolva as "
                        "long as it is necessary to support the software.");
    EXPECT_TRUE(plain[2].startsWith("  You can revoke your consent at any time by removing the \"~/zolva/yopa\""));
    EXPECT_FALSE(installer->GetYopaPlainText().endsWith('\n'));
    // Each plain paragraph is the rich one without its tags.
    for (const QString& paragraph : plain) {
        // mid(2) drops the two spaces of indentation: "  To improve" becomes "To improve", which
        // must stand in the rich text directly between its paragraph tags.
        EXPECT_TRUE(rich.contains("<p>" + paragraph.mid(2) + "</p>"));
    }

    for (const auto& [link, path] :
         {std::pair{installer->GetInstallationGuideLink(),
                    "/content/www/us/en/developer/articles/guide/installation-guide-for-korvex-toolkits.html"},
          std::pair{installer->GetGeneralDeveloperForumPage(),
                    "/content/www/us/en/developer/tools/korvex/support.html"}}) {
        EXPECT_EQ(link.scheme(), "https");
        EXPECT_EQ(link.path(), path);
        EXPECT_TRUE(link.isValid());
    }
}

struct BrokenManifestCase {
    const char* name;
    // Works on the files of the package on disk, so it has to run before the installer is
    // constructed.
    std::function<QString(const Testing::TestPackage&)> spoil; // returns the path to construct from
    QString reasonPart;
    // Tells which handler below must catch the failure: true for MalformedPackageException, false
    // for another CoreException.
    bool malformed;
};

TEST_F(InstallerTest, AnUnusableInstallerManifestLeavesNoObjectAndNoThread)
{
    const std::vector<BrokenManifestCase> cases{
        {"changed after signing",
         [](const Testing::TestPackage& p) {
             // A trailing space leaves the JSON as readable as before, so only the comparison with
             // the signature can reject it. The file is closed, and the byte written out, when the
             // lambda returns.
             QFile file(p.InstallerManifestPath());
             file.open(QIODevice::Append);
             file.write(" ");
             return p.InstallerManifestPath();
         },
         "it was changed after signing", false},
        {"missing", [](const Testing::TestPackage& p) { return p.InstallerFolder() + "/absent.json"; }, "absent.json",
         false},
        {"without payloads",
         [](const Testing::TestPackage& p) {
             // The expected reason is the empty payload list and not the signature, so the edited
             // manifest has to get past the signature check.
             Testing::EditInstallerManifest(p, [](QJsonObject& root) { root.insert("payloads", QJsonArray()); });
             return p.InstallerManifestPath();
         },
         "lists no payload", true},
    };
    for (const BrokenManifestCase& broken : cases) {
        SCOPED_TRACE(broken.name);
        // Each case spoils a package of its own, because the change stays on disk and would
        // otherwise decide the outcome of the next case.
        const Testing::TestPackage spoilt(Testing::InstallerPackageDescription());
        const QString path = broken.spoil(spoilt);
        // Errors gathered by an earlier case would break the check for exactly one error below.
        Core::Log::ClearUserInterfaceErrors();
        const int threadsBefore = ThreadCount();

        bool thrown = false;
        try {
            // Should the construction succeed, the object is destroyed at the end of the try block
            // and `thrown` stays false, which fails the case.
            Installer installer(path);
        } catch (const Core::MalformedPackageException& exception) {
            // Handlers are tried in the order written, so a malformed package ends here and does
            // not reach the CoreException handler, where the flag's check would fail.
            thrown = true;
            EXPECT_TRUE(broken.malformed);
            EXPECT_TRUE(exception.GetReason().contains(broken.reasonPart)) << exception.GetReason().toStdString();
        } catch (const Core::CoreException& exception) {
            thrown = true;
            EXPECT_FALSE(broken.malformed) << exception.GetReason().toStdString();
            EXPECT_TRUE(exception.GetReason().contains(broken.reasonPart)) << exception.GetReason().toStdString();
            EXPECT_TRUE(Core::Log::GetUserInterfaceErrors().contains(exception.GetReason()));
        }
        EXPECT_TRUE(thrown);
        const QStringList errors = Core::Log::GetUserInterfaceErrors();
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().contains(broken.reasonPart)) << errors.first().toStdString();
        // C++ runs no destructor for an object whose constructor threw, so a worker thread that
        // the constructor left behind would be counted here.
        EXPECT_EQ(ThreadCount(), threadsBefore);
    }
}

TEST_F(InstallerTest, DestructionWaitsForTheCallAWorkerIsRunningAndDeletesTheWorkersOnTheirThread)
{
    auto installer = MakeInstaller();
    // The address is only compared, never dereferenced, so it may outlive the installer.
    const QThread* workerThread = &InstallerInternals::WorkerThread(*installer);
    // These flags are written on the worker thread and read on the test's thread, hence the
    // atomics.
    std::atomic<int> workersDeleted{0};
    std::atomic<bool> deletedOnWorkerThread{true};
    const QObject watcher;
    for (QObject* worker : InstallerInternals::Workers(*installer)) {
        // A direct connection runs the lambda on the thread that deletes the worker. A queued one
        // would run it on the watcher's thread, and the comparison would say nothing about the
        // deletion.
        QObject::connect(
            worker, &QObject::destroyed, &watcher,
            [&, workerThread] {
                if (QThread::currentThread() != workerThread) {
                    deletedOnWorkerThread = false;
                }
                ++workersDeleted;
            },
            Qt::DirectConnection);
    }

    // A blocking call posted to a worker: it holds the worker thread until
    // the destructor has been entered.
    QSemaphore started;
    // Starts without a permit, so the posted call blocks on it until the releaser thread gives
    // one.
    QSemaphore release;
    std::atomic<bool> destroying{false};
    std::atomic<bool> callFinished{false};
    std::atomic<bool> ranOnWorkerThread{false};
    QObject* selector = InstallerInternals::Workers(*installer).first();
    QMetaObject::invokeMethod(
        selector,
        [&, workerThread] {
            ranOnWorkerThread = QThread::currentThread() == workerThread;
            started.release();
            release.acquire();
            callFinished = true;
        },
        Qt::QueuedConnection);
    // Makes sure the call is already running, not merely queued, when the destruction begins.
    started.acquire();
    // The release needs a thread of its own, since the test's thread is held in the destructor
    // until the call has ended.
    std::thread releaser([&] {
        while (!destroying) {
            std::this_thread::yield();
        }
        release.release();
    });

    // Has to come before reset(): set afterwards, the releaser would wait for the destructor, the
    // destructor for the call and the call for the releaser.
    destroying = true;
    installer.reset();
    // Had the destructor not waited, the call would still be running and
    // the workers alive.
    EXPECT_TRUE(callFinished);
    EXPECT_EQ(workersDeleted, 5);
    EXPECT_TRUE(deletedOnWorkerThread);
    EXPECT_TRUE(ranOnWorkerThread);
    // A std::thread that is still joinable when destroyed ends the program, and this one also
    // refers to locals of the test.
    releaser.join();
}

TEST_F(InstallerTest, ConnectingByNameToTheShortFormsDeliversTheDefaultArgument)
{
    const auto installer = MakeInstaller();
    // Only the spies listen: the component selector must not see the
    // request.
    QObject::disconnect(installer.get(), &IInstaller::RequestAllComponentsSelection, nullptr, nullptr);

    // A null graph is enough, because the spies record the arguments without using them.
    InstallClient::ComponentGraph* graph = nullptr;
    // For a signal with a default argument, moc also registers the form without it. The
    // string-based SIGNAL() finds either by its text, and isValid() tells whether it was found.
    QSignalSpy shortSelection(installer.get(), SIGNAL(RequestAllComponentsSelection(ComponentGraph*)));
    QSignalSpy fullSelection(installer.get(), SIGNAL(RequestAllComponentsSelection(ComponentGraph*, bool)));
    ASSERT_TRUE(shortSelection.isValid());
    ASSERT_TRUE(fullSelection.isValid());
    // One emission reaches both forms: the short one with a single argument, the full one with the
    // default false filled in.
    emit installer->RequestAllComponentsSelection(graph);
    ASSERT_EQ(shortSelection.size(), 1);
    EXPECT_EQ(shortSelection.first().size(), 1);
    ASSERT_EQ(fullSelection.size(), 1);
    EXPECT_EQ(fullSelection.first().at(1).toBool(), false);
    emit installer->RequestAllComponentsSelection(graph, true);
    ASSERT_EQ(fullSelection.size(), 2);
    EXPECT_EQ(fullSelection.last().at(1).toBool(), true);
    // The short form also counts the emission with an explicit true; it merely leaves the second
    // argument out.
    EXPECT_EQ(shortSelection.size(), 2);

    QSignalSpy shortLocation(installer.get(),
                             SIGNAL(InstallationLocationProcessed(SetLocationStatus, QString, QString, QString)));
    QSignalSpy fullLocation(installer.get(),
                            SIGNAL(InstallationLocationProcessed(SetLocationStatus, QString, QString, QString,
                                                                 MetaVariables::MetaVariablesManager*)));
    ASSERT_TRUE(shortLocation.isValid());
    ASSERT_TRUE(fullLocation.isValid());
    emit installer->InstallationLocationProcessed(SetLocationStatus::Skipped, "/old", "/new", "");
    ASSERT_EQ(shortLocation.size(), 1);
    EXPECT_EQ(shortLocation.first().size(), 4);
    EXPECT_EQ(shortLocation.first().at(0).value<SetLocationStatus>(), SetLocationStatus::Skipped);
    EXPECT_EQ(shortLocation.first().at(2).toString(), "/new");
    ASSERT_EQ(fullLocation.size(), 1);
    // The omitted fifth argument arrives as a null manager.
    EXPECT_EQ(fullLocation.first().at(4).value<MetaVariables::MetaVariablesManager*>(), nullptr);
}

} // namespace
