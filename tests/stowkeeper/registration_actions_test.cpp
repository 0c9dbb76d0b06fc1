// Registering and unregistering a package in a real cache database, the
// registration as the last step of an install, and the data manager's real
// action with a locked installation directory.
#include "core/sequence/execution_sequence.h"
#include "database/db/cache_database.h"
#include "stowkeeper/actions/register_action.h"
#include "stowkeeper/actions/unregister_action.h"
#include "stowkeeper/sequence/register_step.h"
#include "tests/stowkeeper/cache_database_fixture.h"
#include "tests/stowkeeper/step_test_fixture.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::CommandLine::RequestedAction;
using Stowkeeper::RealAction;

namespace {

class RegistrationTest : public StepTest {
protected:
    void SetUp() override
    {
        StepTest::SetUp();
        databaseFile = tree.Join("stk/cache.db");
        database = std::make_unique<StowkeeperCommon::DB::CacheDatabase>(databaseFile,
                                                                         Core::Database::OpenMode::ReadWrite);
        database->SetOnConflictAction(Core::Database::ConflictAction::Ignore);
        data.componentData.SetId("zolva.tool");
        data.componentData.Set("version", "1.0");
        data.componentData.Set("language", "");
        data.componentData.Set("type", "zip");
        data.packageData.SetId("zolva.test.package");
        data.packageData.Set("version", "1.0");
        data.packageData.Set("installer_id", "zolva.installer");
        data.packageData.Set("installer_cache_path", "");
        data.packageData.Set("download_cache_path", "");
        data.SetInstallDir("dir.suite", "/opt/zolva/suite");
    }

    QString Owners() const
    {
        return Sqlite(databaseFile, "SELECT c.id || '@' || ifnull(p.id, '-') || '@' || d.path FROM component_owner o "
                                    "JOIN component c ON c.record_id = o.component "
                                    "LEFT JOIN component p ON p.record_id = o.product "
                                    "JOIN install_dir d ON d.record_id = o.install_dir ORDER BY 1;")
            .join(", ");
    }

    QString OwnerCount() const { return Sqlite(databaseFile, "SELECT count(*) FROM component_owner;").value(0); }

    QString databaseFile;
    std::unique_ptr<StowkeeperCommon::DB::CacheDatabase> database;
};

TEST_F(RegistrationTest, RegisterAddsOneOwnerRowAndUnregisterTakesItAway)
{
    RegistrationRecords("zolva.lib", "zolva.suite", "/opt/zolva/suite", "").PutInto(databaseFile);
    EXPECT_EQ(OwnerCount(), "1");

    Stowkeeper::RegisterAction(&data, database.get()).Execute();
    EXPECT_EQ(OwnerCount(), "2");
    EXPECT_EQ(Owners(), "zolva.lib@zolva.suite@/opt/zolva/suite, zolva.tool@zolva.suite@/opt/zolva/suite");

    // Registering again adds nothing.
    Stowkeeper::RegisterAction(&data, database.get()).Execute();
    EXPECT_EQ(OwnerCount(), "2");

    Stowkeeper::UnregisterAction(&data, database.get()).Execute();
    EXPECT_EQ(OwnerCount(), "1");
    EXPECT_EQ(Owners(), "zolva.lib@zolva.suite@/opt/zolva/suite");
}

TEST_F(RegistrationTest, AProductRegistersAsItsOwnRow)
{
    Manifest().SetType(DataModel::ManifestType::product);
    data.componentData.Set("type", "product");
    data.productData = StowkeeperCommon::DB::Product();
    data.productData.SetId("zolva.tool");
    data.productData.Set("version", "1.0");
    data.productData.Set("language", "");

    Stowkeeper::RegisterAction(&data, database.get()).Execute();
    EXPECT_EQ(Owners(), "zolva.tool@-@/opt/zolva/suite");
    Stowkeeper::UnregisterAction(&data, database.get()).Execute();
    EXPECT_EQ(OwnerCount(), "0");
}

TEST_F(RegistrationTest, AForcedUnregisterDetachesTheComponentFromEveryProduct)
{
    RegistrationRecords("zolva.tool", "zolva.other", "/opt/zolva/suite", "").PutInto(databaseFile);
    Stowkeeper::RegisterAction(&data, database.get()).Execute();
    StowkeeperCommon::GetPackageInstallStatusFromCacheDatabase(*database, "zolva.tool", "1.0", "", data.packageStatus);
    ASSERT_EQ(data.packageStatus.states.size(), 2);

    // Without force only the run's product lets go.
    Stowkeeper::UnregisterAction(&data, database.get()).Execute();
    EXPECT_EQ(Owners(), "zolva.tool@zolva.other@/opt/zolva/suite");

    Stowkeeper::RegisterAction(&data, database.get()).Execute();
    data.SetForcedAction(true);
    Stowkeeper::UnregisterAction(&data, database.get()).Execute();
    EXPECT_EQ(OwnerCount(), "0");
}

// Another process holds the database with an exclusive transaction until
// the object goes.
class ExclusiveHolder {
public:
    explicit ExclusiveHolder(const QString& file)
    {
        shell.start("sqlite3", {"-batch", file});
        shell.write("BEGIN EXCLUSIVE;\nSELECT 'locked';\n");
        while (!shell.canReadLine() && shell.waitForReadyRead(30000)) {
        }
        locked = shell.readLine().trimmed() == "locked";
    }
    ~ExclusiveHolder()
    {
        shell.write("ROLLBACK;\n.quit\n");
        shell.closeWriteChannel();
        if (!shell.waitForFinished(30000)) {
            shell.kill();
            shell.waitForFinished();
        }
    }
    bool locked = false;

private:
    QProcess shell;
};

TEST_F(RegistrationTest, AFailedRegistrationRollsTheInstallationBack)
{
    RegistrationRecords("zolva.lib", "zolva.suite", "/opt/zolva/suite", "").PutInto(databaseFile);
    const QString installed = tree.Join("target/bin/tool");

    // Stands for the steps that put the package on disk.
    class PlaceFileStep : public Stowkeeper::Sequence::BaseSequenceStep {
    public:
        PlaceFileStep(Stowkeeper::DataManager* data, QString file)
            : BaseSequenceStep(data, "InstallInstallUnit"), file(std::move(file))
        {
        }
        void Execute() override { WriteFileAt(file, "tool"); }
        void Rollback() override { QFile::remove(file); }

    private:
        QString file;
    };

    Core::Sequence::ExecutionSequence sequence;
    sequence.AddStep(std::make_unique<PlaceFileStep>(&data, installed));
    sequence.AddStep(std::make_unique<Stowkeeper::Sequence::RegisterStep>(&data, database.get(), "RegisterPackage"));
    {
        ExclusiveHolder holder(databaseFile);
        ASSERT_TRUE(holder.locked);
        EXPECT_EQ(FailureOf([&] { sequence.Execute(); }), "Sequence execution failed.");
    }
    EXPECT_FALSE(IsPresent(installed));
    EXPECT_EQ(Owners(), "zolva.lib@zolva.suite@/opt/zolva/suite");
}

class RealActionCalculationTest : public RegistrationTest {};

TEST_F(RealActionCalculationTest, AnExecutableInstalledElsewhereLocksTheInstallationDirectory)
{
    Manifest().SetType(DataModel::ManifestType::exe);
    data.componentData.Set("type", "exe");
    RegistrationRecords other("zolva.tool", "zolva.other", "/opt/elsewhere/tool", "", "exe");
    other.PutInto(databaseFile);
    StowkeeperCommon::GetPackageInstallStatusFromCacheDatabase(*database, "zolva.tool", "1.0", "", data.packageStatus);
    data.requestedAction = RequestedAction::Install;

    data.CalculateRealAction();
    EXPECT_EQ(data.realAction, RealAction::RegisterOnly);
    EXPECT_EQ(data.GetInstallDir(), "/opt/elsewhere/tool");
    EXPECT_EQ(data.installDirId, "dir.zolva.other");
    EXPECT_TRUE(LinesSince(0).contains("MESSAGE Calculated RealAction is RealAction::RegisterOnly."));

    // The registration then records the package where it is.
    Stowkeeper::RegisterAction(&data, database.get()).Execute();
    EXPECT_EQ(Owners(), "zolva.tool@zolva.other@/opt/elsewhere/tool, zolva.tool@zolva.suite@/opt/elsewhere/tool");
}

TEST_F(RealActionCalculationTest, AFailedDecisionKeepsTheEarlierRealAction)
{
    data.realAction = RealAction::Repair;
    data.requestedAction = RequestedAction::Install;
    data.packageVariables->UnsetVariable("InstallDir");
    EXPECT_EQ(FailureOf([&] { data.CalculateRealAction(); }), "Install dir variable is not initialized.");
    EXPECT_EQ(data.realAction, RealAction::Repair);
}

} // namespace
