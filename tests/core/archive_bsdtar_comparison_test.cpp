/*
 * Packs one source tree with bsdtar in several formats, unpacks each archive once with bsdtar and
 * once with the project's own handler, and requires the two results to be equal. The tree is built
 * anew for each format, and external programs run through one helper that returns their exit code.
 * The result is also held against the source tree, which would show a loss that both extractions
 * share.
 */
#include "core/archive/archive_factory.h"
#include "core/archive/i_archive.h"
#include "tests/support/temp_tree.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>

using namespace ZolvaInstaller;
using Core::ReturnCode;

namespace {

struct ArchiveFormat {
    // Serves as the file extension of the archive and as the suffix of the test name. GoogleTest
    // allows only letters, digits and underscores there, hence "tar_bz2" and not "tar.bz2".
    const char* name;
    QStringList createOptions;  // for bsdtar -c
};

// GoogleTest finds this by argument type and uses it to print the parameter; without it the struct
// would appear as raw bytes.
void PrintTo(const ArchiveFormat& format, std::ostream* out)
{
    *out << format.name;
}

// Runs a program from an argument vector; returns its exit code and keeps
// its output for the failure message.
int RunProgram(const QString& program, const QStringList& arguments, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Waits at most 120000 ms, two minutes. A program that did not start, ran too long or crashed
    // gives -1, which no caller takes for the expected 0.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        *output = "did not finish: " + program;
        return -1;
    }
    *output = QString::fromLocal8Bit(process.readAll());
    return process.exitCode();
}

// A tree with the kinds of entries installers ship: nested and empty
// folders, empty and executable files, names with spaces and non-ASCII
// letters, hidden files, relative links to files and folders, a hard link
// and a file larger than a compression block.
void MakeSourceTree(const Testing::TempTree& tree, const QString& root)
{
    tree.WriteFile(root + "/README.txt", "read me\n");
    tree.WriteFile(root + "/bin/tool", "#!/bin/sh\necho tool\n");
    QFile::setPermissions(tree.Join(root + "/bin/tool"), QFile::permissions(tree.Join(root + "/bin/tool")) |
                                                             QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    tree.WriteFile(root + "/lib/deep/er/still/deeper.dat", QByteArray(3000, 'd'));
    tree.WriteFile(root + "/names/with space.txt", "spaces\n");
    tree.WriteFile(root + "/names/ünïcødé файл.txt", "unicode\n");
    tree.WriteFile(root + "/names/.hidden", "hidden\n");
    tree.WriteFile(root + "/empty-file", {});
    tree.MakeDir(root + "/empty-dir");
    QByteArray big;
    for (int i = 0; i < 120000; ++i) {
        // A fixed formula gives the same bytes on each run: index 0 gives 0, index 1 gives 7919 %
        // 256 = 239, index 13 gives (102947 + 1) % 256 = 36. The i / 13 part keeps the sequence
        // from simply repeating after 256 bytes.
        big.append(char((i * 7919 + i / 13) % 256));
    }
    tree.WriteFile(root + "/data/big.bin", big);
    // A relative target counts from the folder of the link, so "../README.txt" in names/ leads to
    // the README at the root.
    QFile::link("../README.txt", tree.Join(root + "/names/readme-link"));
    QFile::link("lib/deep", tree.Join(root + "/deep-link"));
    std::filesystem::create_hard_link(tree.Join(root + "/data/big.bin").toStdString(),
                                      tree.Join(root + "/data/big-hardlink.bin").toStdString());
}

class BsdtarComparison : public ::testing::TestWithParam<ArchiveFormat> {};

}  // namespace

TEST_P(BsdtarComparison, ExtractionMatchesBsdtarExactly)
{
    const QString bsdtar = QStandardPaths::findExecutable("bsdtar");
    const QString diff = QStandardPaths::findExecutable("diff");
    if (bsdtar.isEmpty() || diff.isEmpty()) {
        GTEST_SKIP() << "bsdtar and diff are needed for the comparison";
    }
    const ArchiveFormat& format = GetParam();
    Testing::TempTree tree;
    MakeSourceTree(tree, "source");
    const QString archivePath = tree.Join(QString("payload.") + format.name);
    QString output;
    ASSERT_EQ(RunProgram(bsdtar,
                         QStringList({"-c", "-f", archivePath}) + format.createOptions +
                             QStringList({"-C", tree.Join("source"), "."}),
                         &output),
              0)
        << output.toStdString();

    const QString byBsdtar = tree.MakeDir("by-bsdtar");
    // The -p option restores the stored permission bits, which the later snapshot comparison looks
    // at.
    ASSERT_EQ(RunProgram(bsdtar, {"-x", "-p", "-f", archivePath, "-C", byBsdtar}, &output), 0) << output.toStdString();

    const QString ours = tree.Join("by-handler");
    const std::unique_ptr<Core::Archive::IArchive> handler =
        Core::Archive::ArchiveFactory::CreateArchiveHandler("libarchive");
    // The folder "by-handler" does not exist yet, so the handler has to make it, whereas bsdtar
    // needs its -C folder to be there.
    handler->Extract(archivePath, ours);
    ASSERT_EQ(handler->GetStatus(), ReturnCode::Success) << handler->GetErrorMessage().toStdString();

    // With --no-dereference links are compared as links, by their targets; diff returns 0 only
    // when it finds no difference.
    EXPECT_EQ(RunProgram(diff, {"-r", "--no-dereference", byBsdtar, ours}, &output), 0) << output.toStdString();
    // Same entries, contents, permission bits and link targets.
    EXPECT_EQ(Testing::SnapshotTree(ours), Testing::SnapshotTree(byBsdtar));
    EXPECT_EQ(Testing::SnapshotTree(ours), Testing::SnapshotTree(tree.Join("source")));
}

INSTANTIATE_TEST_SUITE_P(Formats, BsdtarComparison,
                         ::testing::Values(ArchiveFormat{"tar", {}}, ArchiveFormat{"tgz", {"-z"}},
                                           ArchiveFormat{"tar_bz2", {"-j"}}, ArchiveFormat{"tar_xz", {"-J"}},
                                           ArchiveFormat{"zip", {"--format", "zip"}}),
                         [](const ::testing::TestParamInfo<ArchiveFormat>& info) { return info.param.name; });
