// The packager's guide followed by hand: scripts/make-example-package.sh
// writes the guide's example package with the shell, bsdtar and openssl
// only, signed by a signer of the test PKI, and the real installer installs
// it. A payload changed after the manifests were written breaks the chain of
// checksums, and the installation fails without leaving anything.
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/test_pki.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Testing {
namespace packaging_guide_test {
namespace {

const QString exampleScript = QStringLiteral(ZOLVA_SOURCE_DIR "/scripts/make-example-package.sh");

class PackagingGuide : public ::testing::Test {
protected:
    // Runs the guide's script into `folder`; the standard error of a failure.
    QString MakeExample(const QString& folder) const
    {
        const TestPki& pki = TestPki::Get();
        QProcess script;
        script.start("bash", {exampleScript, folder, QString::fromStdString(pki.Path("signer.pem")),
                              QString::fromStdString(pki.Path("signer.key")),
                              QString::fromStdString(pki.Path("intermediate.pem")),
                              // Where the files would come from: nothing listens there.
                              "http://127.0.0.1:1/notes"});
        const TestRunResult run = FinishRun(script);
        return run.exitCode == 0 ? QString() : "exit " + QString::number(run.exitCode) + ": " + run.standardError;
    }

    SilentRunResult Install(const QString& packageFolder) const
    {
        return runs.Run({"--action", "install", "--eula", "accept", "--product-id", "zolva.notes", "--product-ver",
                         "1.0", "--package-path", packageFolder, "--install-dir", installDir});
    }

    // The installer and the back end, in a layout whose runs trust the test root.
    const TestPackage layout{OfflineProduct::Description("http://127.0.0.1:1")};
    SilentInstallerRuns runs{layout};
    const QString example = QDir(layout.Root()).filePath("notes-package");
    const QString installDir = QDir(layout.Root()).filePath("notes");
};

std::string Describe(const SilentRunResult& run)
{
    return ("exit " + QString::number(run.exitCode) + "\n" + run.standardOutput + run.standardError +
            "\nlog: " + run.mainLog)
        .toStdString();
}

TEST_F(PackagingGuide, TheExampleMadeByHandInstallsWithTheRealInstaller)
{
    ASSERT_EQ(MakeExample(example), QString());
    const SilentRunResult run = Install(example);
    ASSERT_EQ(run.exitCode, 0) << Describe(run);
    EXPECT_TRUE(run.standardOutput.contains("The installation completed successfully.")) << Describe(run);

    // The zip's members below the folder as named; the cup's files where
    // its file list maps them.
    const struct {
        const char* path;
        QByteArray content;
    } files[] = {
        {"bin/zolva-notes", "#!/bin/sh\necho \"Zolva Notes 1.0\"\n"},
        {"share/zolva-notes/README.txt", "Zolva Notes keeps your notes.\n"},
        {"plugins/spelling.plugin", "spelling\n"},
        {"plugins/export.plugin", "export\n"},
    };
    for (const auto& file : files) {
        EXPECT_EQ(ReadFile(QDir(installDir).filePath(file.path)), file.content) << file.path;
    }
    EXPECT_TRUE(QFileInfo(QDir(installDir).filePath("bin/zolva-notes")).isExecutable());

    // The components as the guide lists them, with what is installed of them.
    const SilentRunResult listing = runs.Run(
        {"--list-components", "--package-path", example, "--product-id", "zolva.notes", "--product-ver", "1.0"});
    ASSERT_EQ(listing.exitCode, 0) << Describe(listing);
    const QStringList rows = listing.standardOutput.split('\n', Qt::SkipEmptyParts);
    // The plug-ins show the program they need below them.
    EXPECT_EQ(rows.mid(2), QStringList({"     zolva.notes.app     1.0     true      Zolva Notes          ",
                                        "     zolva.notes.plugins 1.0     true      Zolva Notes plug-ins ",
                                        "└─   zolva.notes.app     1.0     true      Zolva Notes          "}))
        << Describe(listing);

}

TEST_F(PackagingGuide, APayloadChangedAfterSigningBreaksTheChain)
{
    ASSERT_EQ(MakeExample(example), QString());
    QFile archive(QDir(example).filePath("zolva.notes.app,v=1.0/app.zip"));
    ASSERT_TRUE(archive.open(QIODevice::Append));
    archive.write("changed");
    archive.close();

    const SilentRunResult run = Install(example);
    EXPECT_EQ(run.exitCode, 1) << Describe(run);
    EXPECT_FALSE(QFileInfo::exists(QDir(installDir).filePath("bin/zolva-notes"))) << Describe(run);
    EXPECT_TRUE(run.standardError.contains("The log files are in ")) << Describe(run);
}

} // namespace
} // namespace packaging_guide_test
} // namespace ZolvaInstaller::Testing
