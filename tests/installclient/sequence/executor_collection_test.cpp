// The executor with the real package collector: downloads that the
// environment suppresses end collection early, and the operation waiting
// for its package must not wait for ever.
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/sequence/standard_sequence_executor.h"
#include "tests/installclient/sequence/collector_test_support.h"
#include "tests/installclient/sequence/scripted_sequence.h"

#include <QSignalSpy>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using InstallClient::ExecutionStatus;
using InstallClient::ISequenceExecutor;

namespace {

class ExecutorCollectionTest : public CollectorTest {};

TEST_F(ExecutorCollectionTest, SuppressedDownloadsWithAPackageOperationWaitingEndAsRollback)
{
    // The fixture has cleared this variable. The local override is destroyed first, so the
    // fixture's own state is back before it is torn down.
    EnvironmentOverride suppressed("ZOLVA_SUPPRESS_INTERNET_CONNECTION", "TRUE");
    const QByteArray content = SeededContent(2000, 5);
    // The file could really be fetched and its checksum fits, so only the suppression can stop the
    // download. The empty request list at the end confirms that nothing was asked for.
    server.Serve("/zolva.offline/missing", content);
    DataModel::UnifiedPackageManifest manifest;
    manifest.SetId("zolva.offline");
    manifest.SetVersion("1.0");
    DataModel::Payload payload;
    payload.SetFileName("missing");
    payload.SetUrl(server.Url("/zolva.offline/missing"));
    DataModel::CheckSum checksum;
    checksum.SetValue(HexSha256(content));
    payload.PushBackCheckSum(checksum);
    manifest.PushBackPayload(payload);

    ScriptedSequence scripted;
    scripted.Add("1");
    ScriptedOperation& waiting = scripted.Add("2", true);
    // The object id ties the waiting operation to the manifest that the record points to. The
    // manifest is a local declared earlier, so it outlives the executor.
    waiting.SetObjectId(manifest.GetObjectId());
    InstallClient::PackageAssemblyData& record = scripted.sequence->assemblyData.first();
    record.manifest = &manifest;
    record.location = record.payloadDirPath = cache.Join("cache/zolva.offline");
    // The record is filled in before Take() hands the sequence over.
    InstallClient::StandardSequenceExecutor executor(scripted.Take(), manager.get());
    QSignalSpy finished(&executor, &ISequenceExecutor::Finished);

    executor.Run();
    // Finished may already have been sent inside Run(), and a spy's wait() would miss it.
    if (finished.isEmpty()) {
        ASSERT_TRUE(finished.wait(10000)) << "still waiting";
    }
    // Pending events are delivered first, so that a second Finished would show in the count.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().at(0).value<ExecutionStatus>(), ExecutionStatus::Rollback);
    // Operation 2 never started, so only operation 1 is undone.
    EXPECT_EQ(scripted.journal, QStringList({"execute 1", "rollback 1"}));
    EXPECT_TRUE(server.Requests().isEmpty());
}

} // namespace
