// A manifest the back end refuses is named in the message, with what is wrong
// with it, so the user knows which file to look at.
#include "tests/stowkeeper/backend_run_support.h"
#include "tests/support/test_signer.h"

#include <QFile>

#include <algorithm>
#include <cstddef>
#include <functional>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;

namespace {

const QString componentId = "zolva.refused.tools";

struct RefusedCase {
    const char* name;
    // Spoils the package or the command line; returns the file the message
    // must name.
    std::function<QString(const BackEndRun&, QStringList& arguments)> spoil;
    // The sentence after "Error: Signature verification failed. "; %1 is
    // the named file.
    const char* detail;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

// Points --component-manifest at `path`.
void UseManifest(QStringList& arguments, const QString& path)
{
    arguments[arguments.indexOf("--component-manifest") + 1] = path;
}

QString PackageManifest(const BackEndRun& run)
{
    return run.package.ManifestPath(componentId);
}

QString BackEndManifest(const BackEndRun& run)
{
    return run.package.StowkeeperManifestPath();
}

// The package manifest signed again by one certificate of the test PKI.
template <size_t N>
struct SignerName {
    constexpr SignerName(const char (&text)[N]) { std::copy_n(text, N, name); }
    char name[N];
};

template <SignerName signer>
QString SignedBy(const BackEndRun& run, QStringList&)
{
    SignFile(PackageManifest(run), signer.name);
    return PackageManifest(run);
}

const RefusedCase refusedCases[] = {
    {"NoManifestOption",
     [](const BackEndRun&, QStringList& arguments) {
         const qsizetype at = arguments.indexOf("--component-manifest");
         arguments.remove(at, 2);
         return QString();
     },
     "No manifest file was given (a package's manifest is named by --component-manifest)."},
    {"MissingManifest",
     [](const BackEndRun& run, QStringList& arguments) {
         const QString path = QDir(run.package.Root()).filePath("no-such-manifest.json");
         UseManifest(arguments, path);
         return path;
     },
     "The manifest file '%1' does not exist."},
    {"FolderInsteadOfManifest",
     [](const BackEndRun& run, QStringList& arguments) {
         const QString path = run.package.UnifiedPackageFolder(componentId);
         UseManifest(arguments, path);
         return path;
     },
     "'%1' is a folder, not a manifest file."},
    {"ManifestWithoutSignature",
     [](const BackEndRun& run, QStringList&) {
         QFile::remove(PackageManifest(run) + ".sig");
         return PackageManifest(run);
     },
     "The manifest file '%1' has no signature file '%1.sig'."},
    {"ManifestOfAStranger",
     [](const BackEndRun& run, QStringList&) {
         SignFile(PackageManifest(run), "stranger");
         return PackageManifest(run);
     },
     "The manifest file '%1' is refused. No trusted root: the signer's certificate chain leads to no trusted root "
     "(unable to get local issuer certificate)."},
    {"ManifestOfAnotherOrganisation", SignedBy<"otherorg">,
     "The manifest file '%1' is refused. Organisation not trusted: the signer organisation 'Other Corporation' is "
     "not trusted."},
    {"ManifestOfAServerCertificate", SignedBy<"server">,
     "The manifest file '%1' is refused. No code-signing usage: the signer certificate is not issued for code "
     "signing."},
    {"ManifestOfASignerCertifiedWithMd5", SignedBy<"md5cert">,
     "The manifest file '%1' is refused. Weak certificate signature: the certificate 'Zolva MD5 Signer' is signed "
     "with MD5; certificates below the root must be signed with SHA-256 or stronger."},
    {"ManifestOfASignerCertifiedWithSha1", SignedBy<"sha1cert">,
     "The manifest file '%1' is refused. Weak certificate signature: the certificate 'Zolva SHA-1 Signer' is "
     "signed with SHA1; certificates below the root must be signed with SHA-256 or stronger."},
    {"ManifestOfA1024BitKey", SignedBy<"rsa1024">,
     "The manifest file '%1' is refused. Weak key: the certificate 'Zolva 1024-bit Signer' has a 1024-bit RSA key; "
     "at least 2048 bits are required."},
    {"ManifestOfASignerUnderAServerCa", SignedBy<"servercasigner">,
     "The manifest file '%1' is refused. No code-signing usage: the certificate authority 'Zolva Server CA' is not "
     "issued for code signing."},
    {"ManifestOfASignerNotYetValid", SignedBy<"notyet">,
     "The manifest file '%1' is refused. Not yet valid: the signer certificate is valid only from Jan  1 00:00:00 "
     "2030 GMT."},
    {"ManifestOfASignerWithoutDigitalSignatureUsage", SignedBy<"nodigsig">,
     "The manifest file '%1' is refused. No digital-signature usage: the signer certificate's key usage does not "
     "allow signing."},
    {"ManifestChangedAfterSigning",
     [](const BackEndRun& run, QStringList&) {
         WriteFileAt(PackageManifest(run), " " + ReadFile(PackageManifest(run)));
         return PackageManifest(run);
     },
     "The manifest file '%1' does not match its signature file '%1.sig': it was changed after signing or the "
     "signature is damaged."},
    {"BackEndManifestMissing",
     [](const BackEndRun& run, QStringList&) {
         QFile::remove(BackEndManifest(run));
         return BackEndManifest(run);
     },
     "The manifest file '%1' does not exist."},
    {"BackEndManifestWithoutSignature",
     [](const BackEndRun& run, QStringList&) {
         QFile::remove(BackEndManifest(run) + ".sig");
         return BackEndManifest(run);
     },
     "The manifest file '%1' has no signature file '%1.sig'."},
    {"BackEndManifestOfAStranger",
     [](const BackEndRun& run, QStringList&) {
         SignFile(BackEndManifest(run), "stranger");
         return BackEndManifest(run);
     },
     "The manifest file '%1' is refused. No trusted root: the signer's certificate chain leads to no trusted root "
     "(unable to get local issuer certificate)."},
};

class RefusedManifestMessageTest : public ::testing::TestWithParam<RefusedCase> {};

// Every case reads differently: the table's sentences differ, and cases that
// share a sentence name different files.
TEST_P(RefusedManifestMessageTest, NamesTheFileAndWhatIsWrong)
{
    const RefusedCase& c = GetParam();
    const BackEndRun run(ProductWith({ZipComponent(componentId, toolFiles)}));
    QStringList arguments = run.Arguments("install", componentId);
    const QString named = c.spoil(run, arguments);
    const TestRunResult result = run.RunArguments(arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardError.section('\n', 0, 0),
              "Error: Signature verification failed. " + QString(c.detail).arg(named));
    EXPECT_EQ(FilesBelow(run.installDir), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedManifestMessageTest, ::testing::ValuesIn(refusedCases),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

} // namespace
