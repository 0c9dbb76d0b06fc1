// A manifest the back end refuses is named in the message, with what is wrong
// with it, so the user knows which file to look at.
#include "tests/stowkeeper/backend_run_support.h"
#include "tests/support/test_signer.h"

#include <QFile>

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
     "The manifest file '%1' is not signed by a trusted root."},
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
     "The manifest file '%1' is not signed by a trusted root."},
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
