// The two payload verifiers: every payload must be intact for install and
// repair; a removal looks only at the cached ones.
#include "stowkeeper/sequence/payload_verifiers.h"

#include "datamodel/payload/payload.h"
#include "tests/stowkeeper/unit_test_support.h"
#include "tests/support/log_lines_test.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Stowkeeper::Sequence::CachedPayloadVerify;
using Stowkeeper::Sequence::DefaultPayloadVerify;

namespace {

// Holds what both verifier tests share: a temporary tree for the file on disk and a payload
// described from that file. Each test first takes the checksum from good bytes, then alters or
// removes the file and calls the verifier with the same payload.
class PayloadVerifiersTest : public LogLinesTest {
protected:
    // The checksum is computed from the file at the moment of the call, so the file must exist and
    // hold its good bytes by then. A later change on disk does not reach the returned payload.
    DataModel::Payload PayloadOf(const QString& path, bool cache)
    {
        DataModel::Payload payload;
        payload.SetFileName("data.zip");
        payload.PushBackCheckSum(Sha256Of(path));
        payload.SetCache(cache);
        return payload;
    }

    TempTree tree;
};

TEST_F(PayloadVerifiersTest, DefaultNeedsAnIntactFile)
{
    const QString file = tree.WriteFile("data.zip", "payload bytes");
    const DataModel::Payload payload = PayloadOf(file, false);
    EXPECT_TRUE(DefaultPayloadVerify(payload, file));

    WriteFileAt(file, "tampered bytes");
    EXPECT_FALSE(DefaultPayloadVerify(payload, file));

    // Taken after the mismatch check, so nothing logged for the tampered file is compared with the
    // missing-file message.
    const qsizetype mark = Mark();
    QFile::remove(file);
    EXPECT_FALSE(DefaultPayloadVerify(payload, file));
    EXPECT_EQ(LevelSince(mark, "ERROR"), QStringList{QString("Payload verification failed. File '%1' is missing.").arg(file)});
}

TEST_F(PayloadVerifiersTest, CachedChecksOnlyCachedPayloads)
{
    const QString file = tree.WriteFile("data.zip", "payload bytes");
    const DataModel::Payload optional = PayloadOf(file, false);
    const DataModel::Payload cached = PayloadOf(file, true);
    // Removed only after both payloads have their checksum. With no file to read, a true result
    // for the first one can only mean that its check was skipped.
    QFile::remove(file);

    const qsizetype mark = Mark();
    EXPECT_TRUE(CachedPayloadVerify(optional, file));
    EXPECT_EQ(LinesSince(mark),
              QStringList{QString("MESSAGE '%1' payload is skipped for integrity check, because it is optional.").arg(file)});
    EXPECT_FALSE(CachedPayloadVerify(cached, file));
}

} // namespace
