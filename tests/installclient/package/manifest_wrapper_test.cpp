// The manifest holders: read once and kept, verified by checksums or by the
// detached signature, fetched through a file receiver, and every failure a
// plain core exception with the loader's text.
#include "installclient/package/manifest_wrapper.h"

#include "core/core_exception.h"
#include "datamodel/documents/state_manifest.h"
#include "datamodel/package/unified_package_manifest.h"
#include "tests/installclient/package/package_test_support.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_signer.h"

#include <QFile>

#include <gtest/gtest.h>

#include <typeinfo>

namespace manifest_wrapper_test {

using namespace ZolvaInstaller;
using DataModel::UnifiedPackageManifest;
using InstallClient::ManifestIntegrityData;
using InstallClient::ManifestWrapper;
using InstallClient::UnsafeManifestWrapper;
using Testing::Sha256Of;

namespace {

// These exact bytes are signed, served and checksummed by the tests, so a change of one character
// changes Sha256Of(kManifest) with it. The id is what the tests compare to tell that the document
// was really read.
const QByteArray kManifest = R"({"id": "zolva.tools", "version": "1.0", "type": "component"})";

// What a call threw: its exact type and reason.
struct Failure {
    bool plainCoreException = false;
    QString reason;
};

// Runs the call and drops its result. No throw gives nullopt, so ASSERT_TRUE on the result means
// that it did throw; an exception that is not a CoreException passes through and fails the test by
// itself.
template <class Call>
std::optional<Failure> FailureOf(Call&& call)
{
    try {
        call();
    } catch (const Core::CoreException& exception) {
        // Caught by reference, the exception keeps its dynamic type, so typeid tells a derived
        // class apart where the catch alone would not.
        return Failure{typeid(exception) == typeid(Core::CoreException), exception.GetReason()};
    }
    return std::nullopt;
}

class ManifestWrapperTest : public Testing::LogLinesTest {
protected:
    void SetUp() override
    {
        // gtest calls only the most derived SetUp, so without this call the base's would be
        // skipped.
        LogLinesTest::SetUp();
        Testing::TrustTestRoot();
    }

    // A signed component manifest; returns its path.
    QString WriteSigned(const QString& name, const QByteArray& content = kManifest)
    {
        // The file is written first because the signature is made for what is on disk; it ends up
        // beside the file as path + ".sig".
        const QString path = tree.WriteFile(name, content);
        Testing::SignFile(path);
        return path;
    }

    // The warning's log record, the reason's lines in it.
    static QString CanLoadLine(const QString& path, const QString& reason)
    {
        // The two-argument arg() fills both places in one pass, so a '%2' inside the path is not
        // taken for a place to fill.
        return QString("WARNING <ManifestWrapper>: Can not load manifest '%1', with error: '%2'").arg(path, reason);
    }

    Testing::TempTree tree;
};

TEST_F(ManifestWrapperTest, ALoadedDocumentIsKeptWithoutTouchingTheFileAgain)
{
    const QString verified = WriteSigned("verified.json");
    const QString plain = tree.WriteFile("state.json", R"({"id": "zolva.state", "version": "1.0",
        "type": "statemanifest", "manifestVersion": "1.0", "packages": []})");
    // The fields in order: the local path, the manifest's url, its checksums, the signature's url,
    // its checksums. With only the path set there is nothing to fetch from, and the .sig file must
    // verify.
    ManifestWrapper<UnifiedPackageManifest> holder(ManifestIntegrityData{verified, {}, {}, {}, {}});
    UnsafeManifestWrapper<DataModel::StateManifest> unsafe(plain);

    UnifiedPackageManifest* first = holder.GetManifest();
    DataModel::StateManifest* firstState = unsafe.GetManifest();
    ASSERT_TRUE(QFile::remove(verified));
    ASSERT_TRUE(QFile::remove(verified + ".sig"));
    ASSERT_TRUE(QFile::remove(plain));

    // Pointers are compared, so a document parsed anew would fail here even with equal content.
    EXPECT_EQ(holder.GetManifest(), first);
    EXPECT_EQ(holder.GetOfflineManifest(), first);
    EXPECT_EQ(unsafe.GetManifest(), firstState);
    EXPECT_EQ(first->GetId(), "zolva.tools");
}

TEST_F(ManifestWrapperTest, WithoutChecksumsTheSignatureDecides)
{
    const QString signedPath = WriteSigned("signed.json");
    const QString unsignedPath = tree.WriteFile("unsigned.json", kManifest);

    // The temporary holder lives to the end of the full expression, long enough for GetId() on the
    // document it hands out.
    EXPECT_EQ(ManifestWrapper<UnifiedPackageManifest>({signedPath, {}, {}, {}, {}}).GetManifest()->GetId(),
              "zolva.tools");

    ManifestWrapper<UnifiedPackageManifest> refused({unsignedPath, {}, {}, {}, {}});
    const qsizetype mark = Mark();
    const std::optional<Failure> failure = FailureOf([&] { refused.GetManifest(); });
    ASSERT_TRUE(failure);
    // The reason runs from the outside in: the load, then the document's signature check, then the
    // missing .sig file as the cause.
    EXPECT_EQ(failure->reason, "Failed to load manifest file.\nCannot validate digital signature of JSON document " +
                                   unsignedPath + ".\nThe manifest file '" + unsignedPath +
                                   "' has no signature file '" + unsignedPath + ".sig'.");
    EXPECT_TRUE(failure->plainCoreException) << "a signature failure arrives as a plain core exception";
    // mid(8) cuts "WARNING ", seven letters and a space, since LevelSince gives the lines without
    // their level. Comparing whole lists also rules out a second warning.
    EXPECT_EQ(LevelSince(mark, "WARNING"), QStringList{CanLoadLine(unsignedPath, failure->reason).mid(8)})
        << "one warning";
    EXPECT_FALSE(refused.IsLoaded());
}

TEST_F(ManifestWrapperTest, ListedChecksumsDecideAndAMismatchArrivesAsAPlainCoreException)
{
    const QString path = tree.WriteFile("manifest.json", kManifest);

    EXPECT_TRUE(ManifestWrapper<UnifiedPackageManifest>({path, {}, {Sha256Of(kManifest)}, {}, {}}).GetManifest())
        << "no signature is needed when a checksum is listed";

    // This file has no signature either, yet the reason speaks of the checksum: once checksums are
    // listed, they alone decide.
    ManifestWrapper<UnifiedPackageManifest> mismatch({path, {}, {Sha256Of("other")}, {}, {}});
    const std::optional<Failure> failure = FailureOf([&] { mismatch.GetManifest(); });
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->plainCoreException);
    EXPECT_EQ(failure->reason, "Failed to load manifest file.\nCannot validate integrity of JSON document " + path +
                                   ", checksum is incorrect or file is missing.");
}

TEST_F(ManifestWrapperTest, AnUnverifiedHolderOnAFileThatIsNotJsonStaysEmpty)
{
    const QString path = tree.WriteFile("state.json", "not json");
    UnsafeManifestWrapper<DataModel::StateManifest> holder(path);

    const std::optional<Failure> failure = FailureOf([&] { holder.GetManifest(); });

    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->reason.contains("Cannot read JSON document " + path)) << failure->reason.toStdString();
    EXPECT_FALSE(holder.IsLoaded());
}

TEST_F(ManifestWrapperTest, OfflineAndVerifiedAccessShareOneDocument)
{
    const QString path = WriteSigned("manifest.json");
    // The listed checksum does not match the file, so GetManifest() as the first call would throw.
    // GetOfflineManifest() goes by the signature and loads the document, and the later
    // GetManifest() hands out that same one.
    ManifestWrapper<UnifiedPackageManifest> offlineFirst({path, {}, {Sha256Of("never matches")}, {}, {}});
    UnifiedPackageManifest* offline = offlineFirst.GetOfflineManifest();
    EXPECT_EQ(offlineFirst.GetManifest(), offline) << "no checksum check once loaded";

    ManifestWrapper<UnifiedPackageManifest> unsignedHolder({tree.WriteFile("plain.json", kManifest), {}, {}, {}, {}});
    EXPECT_TRUE(FailureOf([&] { unsignedHolder.GetOfflineManifest(); })) << "offline access asks for the signature";
}

class ManifestWrapperFetchTest : public ManifestWrapperTest, protected Testing::ServedFiles {
protected:
    void SetUp() override
    {
        ManifestWrapperTest::SetUp();
        // The signed manifest as the server has it.
        const QString source = WriteSigned("server/manifest.json");
        signature = Testing::ReadFile(source + ".sig");
        server.Serve("/manifest.json", kManifest);
        server.Serve("/manifest.json.sig", signature);
        // Only a path: nothing is written there, so the holder finds no local manifest and has to
        // fetch it.
        local = tree.Join("cache/manifest.json");
    }

    // The manifest's own checksum is listed in all combinations, so the manifest verifies even
    // when its signature is not fetched; the two flags only switch the signature's url and
    // checksums.
    ManifestIntegrityData Integrity(bool signatureUrl, bool signatureChecksum) const
    {
        return {local, server.Url("/manifest.json"), {Sha256Of(kManifest)},
                signatureUrl ? server.Url("/manifest.json.sig") : QString(),
                signatureChecksum ? QList<DataModel::CheckSum>{Sha256Of(signature)} : QList<DataModel::CheckSum>{}};
    }

    QByteArray signature;
    QString local;
};

TEST_F(ManifestWrapperFetchTest, AMissingManifestAndItsSignatureAreFetchedSignatureFirst)
{
    ManifestWrapper<UnifiedPackageManifest> holder(Integrity(true, true));
    holder.SetFileReceiver(&receiver);

    EXPECT_EQ(holder.GetManifest()->GetId(), "zolva.tools");

    EXPECT_EQ(RequestedTargets(), (QStringList{"/manifest.json.sig", "/manifest.json"}));
    EXPECT_EQ(Testing::ReadFile(local + ".sig"), signature);
}

TEST_F(ManifestWrapperFetchTest, TheSignatureIsFetchedOnlyWithBothItsUrlAndItsChecksums)
{
    for (const auto& [url, checksum] : {std::pair{true, false}, std::pair{false, true}}) {
        SCOPED_TRACE(url ? "url without checksums" : "checksums without url");
        server.ClearRequests();
        // Without this the second round would find the first round's copy and request nothing. In
        // the first round there is no file yet, and remove() just returns false.
        QFile::remove(local);
        ManifestWrapper<UnifiedPackageManifest> holder(Integrity(url, checksum));
        holder.SetFileReceiver(&receiver);

        EXPECT_TRUE(holder.GetManifest());
        EXPECT_EQ(RequestedTargets(), QStringList{"/manifest.json"});
    }
}

TEST_F(ManifestWrapperFetchTest, AFailedFetchIsReportedAndALaterCallSucceeds)
{
    // Times(1) lets the fault hit the first request only, so the retry below gets the manifest.
    server.AddFault("/manifest.json", Testing::HttpFault::WithStatus(404).Times(1));
    ManifestWrapper<UnifiedPackageManifest> holder(Integrity(false, false));
    holder.SetFileReceiver(&receiver);
    const qsizetype mark = Mark();

    const std::optional<Failure> failure = FailureOf([&] { holder.GetManifest(); });

    ASSERT_TRUE(failure);
    const QString reason = "Failed to load manifest file.\nUnable to obtain manifest file " + local + ".";
    EXPECT_EQ(failure->reason, reason);
    EXPECT_TRUE(LinesSince(mark).contains(CanLoadLine(local, reason)));
    EXPECT_FALSE(holder.IsLoaded());

    EXPECT_EQ(holder.GetManifest()->GetId(), "zolva.tools") << "the next call fetches again";
    EXPECT_EQ(RequestedTargets(), (QStringList{"/manifest.json", "/manifest.json"}));
}

TEST_F(ManifestWrapperFetchTest, ASignatureThatCannotBeFetchedStopsBeforeTheManifest)
{
    server.AddFault("/manifest.json.sig", Testing::HttpFault::WithStatus(404));
    ManifestWrapper<UnifiedPackageManifest> holder(Integrity(true, true));
    holder.SetFileReceiver(&receiver);

    const std::optional<Failure> failure = FailureOf([&] { holder.GetManifest(); });

    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason,
              "Signature verification failed.\nUnable to obtain signature file for manifest " + local + ".");
    // One request in all: the holder gave up at the signature and did not go on to the manifest,
    // whose checksum would have matched.
    EXPECT_EQ(RequestedTargets(), QStringList{"/manifest.json.sig"});
}

} // namespace

}  // namespace manifest_wrapper_test
