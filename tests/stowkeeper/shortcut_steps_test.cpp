// The shortcut steps create nothing on this platform: the create step names
// the shortcuts whose condition does not hold, the others only log.
#include "stowkeeper/sequence/shortcut_steps.h"

#include "core/core_exception.h"
#include "datamodel/documents/shared_manifest.h"
#include "datamodel/documents/shortcut_reference.h"
#include "metavariables/meta_variables_manager.h"
#include "stowkeeper/data_manager.h"
#include "tests/support/environment_guard.h"
#include "tests/support/log_test_support.h"
#include "tests/support/recording_searcher.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Stowkeeper::DataManager;
using Stowkeeper::Sequence::CreateShortcutStep;
using Stowkeeper::Sequence::RemoveShortcutStep;

namespace {

// Runs the shortcut steps against a real package on disk and reads back what they logged. Each
// test gets its data manager from Manager(), which also fills the package member, so package must
// not be used before that call.
class ShortcutStepsTest : public MainLogTest {
protected:
    void SetUp() override
    {
        MainLogTest::SetUp();
        TrustTestRoot();
    }

    // Builds a package holding the single unit zolva.tool with the given shortcuts, loads its
    // manifest and sets the install folder that [InstallDir] in a condition stands for. The
    // package stays in the fixture because tests still read its paths after the return; a second
    // call would replace it.
    std::unique_ptr<DataManager> Manager(const QList<TestShortcut>& shortcuts)
    {
        TestPackageDescription description;
        TestUnifiedPackage unit;
        unit.id = "zolva.tool";
        unit.shortcuts = shortcuts;
        description.packages = {unit};
        package.emplace(description);
        auto data = std::make_unique<DataManager>();
        data->LoadUnifiedPackageManifest(package->ManifestPath("zolva.tool"));
        data->SetInstallDir("zolva.dir", installDir);
        return data;
    }

    // Only the id and the condition vary, so a difference in the log between two shortcuts can
    // come from nothing else.
    static TestShortcut Shortcut(const QString& id, const QString& condition)
    {
        TestShortcut shortcut;
        shortcut.id = id;
        shortcut.fileName = "[InstallDir]/bin/tool";
        shortcut.title = "Tool";
        shortcut.directory = "Zolva";
        shortcut.condition = condition;
        return shortcut;
    }

    // The log lines the steps wrote (those after the package was loaded).
    QStringList StepLines(qsizetype before) const { return Logged().mid(before); }

    // Must stay declared before installDir, whose initializer already calls MakeDir on it; members
    // are initialised in the order they are declared.
    TempTree files;
    const QString installDir = files.MakeDir("install");
    std::optional<TestPackage> package;
};

TEST_F(ShortcutStepsTest, TheCreateStepNamesTheShortcutsWhoseConditionDoesNotHold)
{
    // One shortcut for each outcome: a comparison that is false, one that cannot be parsed, no
    // condition at all, and one that holds because the install folder is not empty.
    const auto data = Manager({Shortcut("false.one", "'[InstallDir]' == 'elsewhere'"),
                               Shortcut("broken.one", "'[InstallDir]' == ((("), Shortcut("no.condition", ""),
                               Shortcut("true.one", "'[InstallDir]' != ''")});
    // Taken after Manager() has written the package, so that only changes made by the steps can
    // show up in the comparison at the end.
    const TreeSnapshot before = SnapshotTree(package->Root());
    // The same class serves both names. Apart from GetName() the checks are identical, so the
    // behaviour must not depend on the name.
    for (const char* name : {"CreateShortcut", "RepairShortcut"}) {
        SCOPED_TRACE(name);
        CreateShortcutStep step(data.get(), name);
        EXPECT_EQ(step.GetName(), name);
        EXPECT_TRUE(step.IsRollbackOnFailure());
        EXPECT_FALSE(step.IsFailOnIgnoredRollback());
        // Counts the lines logged so far. Without it the second round would also see the skip
        // lines of the first and could pass without writing its own.
        const qsizetype mark = Logged().size();
        EXPECT_NO_THROW(step.Execute());
        const QStringList lines = StepLines(mark);
        // The condition is logged as written, with [InstallDir] not replaced. The doubled quotes
        // come from the message's own quotes around a condition that itself starts with one.
        EXPECT_TRUE(lines.contains(
            "<Shortcut> Skip shortcut 'false.one' because condition ''[InstallDir]' == 'elsewhere'' is not true"));
        // A condition that cannot be parsed is reported like a false one and does not make
        // Execute() throw.
        EXPECT_TRUE(lines.contains(
            "<Shortcut> Skip shortcut 'broken.one' because condition ''[InstallDir]' == (((' is not true"));
        // The lines are joined because contains() on a list compares whole lines, while here the
        // id must not occur anywhere inside one.
        EXPECT_FALSE(lines.join('\n').contains("no.condition"));
        EXPECT_FALSE(lines.join('\n').contains("true.one"));
        step.Rollback();
        EXPECT_EQ(Logged().last(), "Rollback for creating shortcuts");
    }
    EXPECT_EQ(SnapshotTree(package->Root()), before);
    EXPECT_TRUE(QDir(installDir).isEmpty());
}

TEST_F(ShortcutStepsTest, AVariableThatCannotBeReadIsASkipNotAFailure)
{
    const auto data = Manager({Shortcut("probed", "'[zolva.probe]' == 'yes'")});
    // Added before the step runs, so that reading zolva.probe while the condition is evaluated
    // ends in an exception. The step must turn that into the ordinary skip line and not let it out
    // of Execute().
    data->packageVariables->AddSearcher(std::make_shared<RecordingSearcher>(
        data->packageVariables.get(), QList<QString>{"zolva.probe"},
        [](const QString&) -> QHash<QString, QVariant> { throw Core::CoreException("the probe broke"); }));
    CreateShortcutStep step(data.get(), "CreateShortcut");
    EXPECT_NO_THROW(step.Execute());
    EXPECT_TRUE(Logged().contains(
        "<Shortcut> Skip shortcut 'probed' because condition ''[zolva.probe]' == 'yes'' is not true"));
}

TEST_F(ShortcutStepsTest, WithoutShortcutsTheCreateStepWritesNothingAndTheRemoveStepOnlyLogs)
{
    const auto data = Manager({});
    CreateShortcutStep create(data.get(), "CreateShortcut");
    const qsizetype mark = Logged().size();
    create.Execute();
    EXPECT_EQ(StepLines(mark), QStringList{});

    RemoveShortcutStep remove(data.get(), "RemoveShortcut");
    remove.Execute();
    remove.Rollback();
    // The mark still dates from before the create step, so this covers the output of both steps,
    // and exact equality rules out extra lines. The parentheses keep the comma inside the braces
    // from splitting the macro's arguments.
    EXPECT_EQ(StepLines(mark), (QStringList{"Remove shortcuts", "Rollback for RemoveShortcut. Nothing to do."}));
}

TEST_F(ShortcutStepsTest, TheSharedManifestIsWrittenBackAsItWasRead)
{
    // Called for the package it builds, whose home and manifest paths the lines below need.
    const auto unit = Manager({Shortcut("false.one", "'[InstallDir]' == 'elsewhere'"), Shortcut("plain", "")});
    EnvironmentGuard environment;
    // Set before open() loads anything, so that HOME is the test package's home and not that of
    // the user running the tests.
    environment.Set("HOME", QFile::encodeName(package->Home()));
    environment.Unset("SUDO_USER");
    // Gives a new manager on each call, so the second one has to read the shared manifest from
    // disk and cannot reuse what the first held in memory.
    const auto open = [&] {
        auto data = std::make_unique<DataManager>();
        data->LoadStowkeeperManifest(package->StowkeeperManifestPath());
        data->InitStowkeeperInstance(QString());
        data->LoadSharedManifest();
        return data;
    };
    QString sharedPath;
    {
        // An earlier run left shortcut references of another package.
        auto data = open();
        ASSERT_TRUE(data->sharedManifest);
        DataModel::ShortcutReference reference;
        reference.SetId("other.shortcut");
        reference.SetPath(files.Join("Desktop/Other"));
        data->sharedManifest->PushBackShortcut(reference);
        // Copied out because the manager ends with this block, before the file is read.
        sharedPath = data->sharedManifestPath;
    }
    const QByteArray before = ReadFile(sharedPath);
    // Without this the comparison at the end could pass on a file that never held a foreign
    // reference.
    ASSERT_TRUE(before.contains("other.shortcut"));
    {
        auto data = open();
        data->LoadUnifiedPackageManifest(package->ManifestPath("zolva.tool"));
        data->SetInstallDir("zolva.dir", installDir);
        CreateShortcutStep create(data.get(), "CreateShortcut");
        create.Execute();
        RemoveShortcutStep remove(data.get(), "RemoveShortcut");
        remove.Execute();
    }
    // Compares bytes, so a lost reference, a changed order or different formatting would all fail.
    EXPECT_EQ(ReadFile(sharedPath), before);
    EXPECT_FALSE(IsPresent(files.Join("Desktop")));
}

} // namespace
