// An installer whose own manifest fails its signature check says which rule
// failed, as a package's refused manifest does: a packager who signed it with
// a certificate this build does not trust reads why, not only that the
// signature "is incorrect or missing".
#include "tests/installer/installer_runs.h"
#include "tests/support/test_signer.h"

#include <QFile>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace installer_manifest_refusal_test {
namespace {

struct RefusalCase {
    const char* name;
    const char* signer; // signs the manifest again; empty: its bytes change after signing
    const char* told;   // what the refusal says after the file's name; %1 is the file
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

const RefusalCase refusalCases[] = {
    {"AnotherOrganisation", "otherorg", "is refused. Organisation not trusted: the signer organisation"},
    {"AnUntrustedRoot", "stranger", "is refused. No trusted root:"},
    {"AServerCertificate", "server", "is refused. No code-signing usage:"},
    {"ChangedAfterSigning", "",
     "does not match its signature file '%1.sig': it was changed after signing or the signature is damaged."},
};

class InstallerManifestRefusal : public ::testing::TestWithParam<RefusalCase> {
protected:
    void TearDown() override { RemoveDefaultLogFolder(package); }

    TestPackage package{WithInstaller()};
};

TEST_P(InstallerManifestRefusal, NamesTheRuleThatFailed)
{
    const RefusalCase& refusal = GetParam();
    const QString manifest = package.InstallerManifestPath();
    if (*refusal.signer != '\0') {
        SignFile(manifest, refusal.signer);
    } else {
        QFile file(manifest);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write(" "), 1);
    }
    const TestRunResult run = RunWithLogs(package, {"--silent", "--list-products"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.standardError.contains(QString("The manifest file '%1' ").arg(manifest) +
                                           QString(refusal.told).replace("%1", manifest)))
        << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.contains("The log files are in ")) << run.standardError.toStdString();
    // The help reads no manifest.
    const TestRunResult help = RunWithLogs(package, {"--help"});
    EXPECT_EQ(help.exitCode, 0) << help.standardError.toStdString();
    EXPECT_TRUE(help.standardOutput.contains("--package-path")) << help.standardOutput.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallerManifestRefusal, ::testing::ValuesIn(refusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace installer_manifest_refusal_test
}  // namespace ZolvaInstaller::Testing
