/*
 * Runs the verification tool as a process of its own on the test data, with and without a
 * preloaded library that makes the test root known to it. The exit status and the printed text
 * together show whether the signature was accepted.
 */
#include "tests/signature/verification_helpers.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using SignatureTesting::TestPki;

namespace {

struct ToolRun {
    int status = -1;
    QByteArray output;
};

ToolRun RunTool(const std::string& signature, bool preload)
{
    const TestPki& pki = TestPki::Get();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These variables go only into the child's copy of the environment, so the test process and
    // later runs without the preload are unaffected.
    if (preload) {
        environment.insert("LD_PRELOAD", ZOLVA_TEST_PRELOAD_LIBRARY);
        environment.insert("ZOLVA_TEST_TRUSTED_ROOT_PEM", QString::fromStdString(pki.Path("root.pem")));
        // In a sanitizer build the preload comes before the sanitizer's runtime, which it would refuse.
        environment.insert("ASAN_OPTIONS", "verify_asan_link_order=0");
    }
    process.setProcessEnvironment(environment);
    process.start(ZOLVA_VERIFY_TOOL, {QString::fromStdString(pki.Data()), QString::fromStdString(signature)});
    EXPECT_TRUE(process.waitForFinished(60000));
    // A crashed tool yields -1, which keeps it apart from the refusal status 3.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().trimmed()};
}

TEST(AcrossProcesses, AnotherProcessTrustsTheTestRootOnlyThroughThePreload)
{
    const TestPki& pki = TestPki::Get();
    const ToolRun without = RunTool(pki.Signature("sha256"), false);
    EXPECT_EQ(without.status, 3) << without.output.toStdString();
    EXPECT_TRUE(without.output.contains("Signature certificate verification failed. No trusted root:"))
        << without.output.toStdString();

    const ToolRun with = RunTool(pki.Signature("sha256"), true);
    EXPECT_EQ(with.status, 0) << with.output.toStdString();
    EXPECT_EQ(with.output.toStdString(), pki.Data() + " is signed.");

    // Run with the preload on, so a refusal here cannot come from a missing test root.
    const ToolRun stranger = RunTool(pki.Signature("stranger"), true);
    EXPECT_EQ(stranger.status, 3) << "the preload adds the test root, nothing else";
}

}  // namespace
