// The texts the real installer shows come only from what is signed: its
// translation file is read when the signed file list of its folder gives the
// file's checksum and the file matches it; otherwise (a file another user
// changed, one the list does not vouch for, one already gone) the program
// shows the English texts built into it and its log says why.
#include "tests/installer/installer_runs.h"
#include "tests/support/file_list_writer.h"
#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <ostream>

namespace ZolvaInstaller::Testing {
namespace signed_texts_test {
namespace {

constexpr unsigned nobody = 65534;

// What a user reads and what the log says, of a help run and of a silent
// install whose package folder is not there.
struct Shown {
    int helpCode = -1;
    int installCode = -1;
    QString said;
    QString logged;
};

// Its helpers are public: the cases of the table below use them.
class SignedTexts : public ::testing::Test {
public:
    void TearDown() override { RemoveDefaultLogFolder(package); }

    QString Translation() const
    {
        return QDir(package.InstallerFolder()).filePath("Installer.app/Contents/Resources/inst.en_US.qm");
    }
    QString FileList() const { return QDir(package.InstallerFolder()).filePath("filelist.json"); }

    // The installer folder's files, as the list names them (the list and its
    // signature left out).
    QStringList FolderFiles() const
    {
        QStringList files;
        QDirIterator entries(package.InstallerFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString name = QDir(package.InstallerFolder()).relativeFilePath(entries.next());
            if (!name.startsWith("filelist.json")) {
                files << name;
            }
        }
        files.sort();
        return files;
    }

    // A signed list naming `files` without any checksum.
    void WriteListWithoutChecksums(const QStringList& files) const
    {
        QJsonArray entries;
        for (const QString& file : files) {
            entries.append(QJsonObject{{"fileName", file}});
        }
        const QJsonObject list{{"id", "zolva.installer.filelist"},
                               {"version", "1.0"},
                               {"type", "filelistmanifest"},
                               {"files", entries},
                               {"folderMapping", QJsonObject{}}};
        WriteFileAt(FileList(), QJsonDocument(list).toJson());
        SignFile(FileList());
    }

    static QByteArray Planted() { return ReadFile(QStringLiteral(ZOLVA_PLANTED_TEXTS)); }
    void PlantTexts() const { WriteFileAt(Translation(), Planted()); }

    Shown Run() const
    {
        Shown shown;
        const TestRunResult help = RunWithLogs(package, {"--help"});
        const TestRunResult install = RunWithLogs(
            package, {"--silent", "--action", "install", "--eula", "accept", "--product-id", "zolva.suite",
                      "--product-ver", "2024.1", "--package-path", QDir(package.Root()).filePath("no-package")});
        shown.helpCode = help.exitCode;
        shown.installCode = install.exitCode;
        shown.said = help.standardOutput + help.standardError + install.standardOutput + install.standardError;
        shown.logged = InstallerLogTexts({package.LogFolder(), "/tmp/" + RunUserOf(package)}).join('\n');
        return shown;
    }

    static std::string Described(const Shown& shown)
    {
        return ("shown:\n" + shown.said + "\nlogged:\n" + shown.logged).toStdString();
    }

    // The English texts, whole, and nothing of the planted ones.
    void ExpectEnglishTexts(const Shown& shown) const
    {
        EXPECT_EQ(shown.helpCode, 0) << Described(shown);
        EXPECT_EQ(shown.installCode, 1) << Described(shown);
        EXPECT_FALSE(shown.said.contains("PLANTED")) << Described(shown);
        EXPECT_FALSE(shown.said.contains("[SilentMessage")) << "a key instead of its text\n" << Described(shown);
        EXPECT_TRUE(shown.said.contains("Log files: in a folder below ")) << Described(shown);
        EXPECT_TRUE(shown.said.contains(
            QString("The package '%1' could not be loaded.").arg(QDir(package.Root()).filePath("no-package"))))
            << Described(shown);
        EXPECT_TRUE(shown.said.contains("The log files are in ")) << Described(shown);
    }

    TestPackage package{WithInstaller()};
};

struct UntrustedCase {
    const char* name;
    bool needsRoot;
    // Makes the translation file one the signed list does not vouch for.
    std::function<void(const SignedTexts&)> make;
    // Why the log says it is not used.
    QString reason;
};

void PrintTo(const UntrustedCase& one, std::ostream* out)
{
    *out << one.name;
}

class UntrustedTranslation : public SignedTexts, public ::testing::WithParamInterface<UntrustedCase> {};

TEST_P(UntrustedTranslation, ShowsTheBuiltInEnglishTextsAndLogsWhy)
{
    if (GetParam().needsRoot && !IsRoot()) {
        GTEST_SKIP() << "giving the installer's folder to another user needs root";
    }
    GetParam().make(*this);
    if (HasFatalFailure()) {
        return;
    }
    const Shown shown = Run();
    ExpectEnglishTexts(shown);
    EXPECT_TRUE(shown.logged.contains(QString("The translation file '%1' is not used: ").arg(Translation())))
        << Described(shown);
    EXPECT_TRUE(shown.logged.contains(GetParam().reason)) << Described(shown);
    EXPECT_TRUE(shown.logged.contains("The built-in English texts are shown.")) << Described(shown);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, UntrustedTranslation,
    ::testing::Values(
        // Root runs an installer from a folder of another user's, who changed
        // the texts after the list was signed.
        UntrustedCase{"ChangedByTheOtherUserWhoOwnsTheFolder", true,
                      [](const SignedTexts& self) {
                          ASSERT_EQ(QProcess::execute(
                                        "chown", {"-R", QString("%1:%1").arg(nobody), self.package.InstallerFolder()}),
                                    0);
                          // The other user reaches the folder through the package's.
                          ASSERT_EQ(::chmod(QFile::encodeName(self.package.Root()).constData(), 0711), 0);
                          const QByteArray planted = self.Planted();
                          const QByteArray target = QFile::encodeName(self.Translation());
                          ASSERT_EQ(RunAsUser(nobody, nobody,
                                              [&] {
                                                  const int file =
                                                      ::open(target.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                                                  const bool written =
                                                      file >= 0 && ::write(file, planted.constData(), planted.size()) ==
                                                                       planted.size();
                                                  return (file >= 0 && ::close(file) == 0 && written) ? 0 : 1;
                                              }),
                                    0);
                      },
                      "its content does not match its checksum in the signed file list"},
        UntrustedCase{"ListedWithoutAChecksum", false,
                      [](const SignedTexts& self) {
                          self.PlantTexts();
                          self.WriteListWithoutChecksums(self.FolderFiles());
                      },
                      "names it without a checksum"},
        UntrustedCase{"NotListed", false,
                      [](const SignedTexts& self) {
                          self.PlantTexts();
                          QStringList files = self.FolderFiles();
                          files.removeAll("Installer.app/Contents/Resources/inst.en_US.qm");
                          WriteFileList(self.package.InstallerFolder(), files, {});
                      },
                      "does not name it"},
        UntrustedCase{"ListWithoutItsSignature", false,
                      [](const SignedTexts& self) {
                          self.PlantTexts();
                          WriteFileList(self.package.InstallerFolder(), self.FolderFiles(), {});
                          ASSERT_TRUE(QFile::remove(self.FileList() + ".sig"));
                      },
                      "cannot be used"},
        UntrustedCase{"ListSignedByAnUntrustedSigner", false,
                      [](const SignedTexts& self) {
                          self.PlantTexts();
                          WriteFileList(self.package.InstallerFolder(), self.FolderFiles(), {}, "stranger");
                      },
                      "cannot be used"}),
    [](const ::testing::TestParamInfo<UntrustedCase>& info) { return std::string(info.param.name); });

// The signed list decides: texts it vouches for are shown, whoever wrote them.
TEST_F(SignedTexts, ATranslationTheSignedListVouchesForIsShown)
{
    PlantTexts();
    WriteFileList(package.InstallerFolder(), FolderFiles(), {});
    const Shown shown = Run();
    EXPECT_TRUE(shown.said.contains("PLANTED: help ")) << Described(shown);
    EXPECT_TRUE(shown.said.contains("PLANTED: package ")) << Described(shown);
    EXPECT_TRUE(shown.logged.contains(QString("Loaded file with translations %1 for locale en_US").arg(Translation())))
        << Described(shown);
    EXPECT_FALSE(shown.logged.contains("is not used")) << Described(shown);
}

// A run started while the self-removal deletes the installer meets its
// translation and its manifest gone: it says so in English, never in keys.
TEST_F(SignedTexts, WithTheTranslationGoneTheBuiltInEnglishTextsServe)
{
    ASSERT_TRUE(QFile::remove(Translation()));
    const Shown whole = Run();
    ExpectEnglishTexts(whole);
    EXPECT_TRUE(whole.logged.contains("it does not exist")) << Described(whole);

    ASSERT_TRUE(QFile::remove(package.InstallerManifestPath()));
    // The help needs no manifest, and is English too.
    const TestRunResult help = RunWithLogs(package, {"--help"});
    EXPECT_EQ(help.exitCode, 0) << help.standardError.toStdString();
    EXPECT_TRUE(help.standardOutput.contains("Log files: in a folder below ")) << help.standardOutput.toStdString();
    EXPECT_FALSE(help.standardOutput.contains("[InstallerHelp")) << help.standardOutput.toStdString();

    const TestRunResult run = RunWithLogs(package, {"--list-products"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.standardError.contains(
        QString("The installer failed: Failed to load manifest file.\nThe installer manifest %1 does not exist.")
            .arg(package.InstallerManifestPath())))
        << run.standardError.toStdString();
    EXPECT_TRUE(run.standardError.contains("The log files are in ")) << run.standardError.toStdString();
    EXPECT_FALSE(run.standardError.contains("[InstallerFailedWithError")) << run.standardError.toStdString();
    EXPECT_FALSE(run.standardError.contains("[SilentMessageLog")) << run.standardError.toStdString();
}

} // namespace
} // namespace signed_texts_test
} // namespace ZolvaInstaller::Testing
