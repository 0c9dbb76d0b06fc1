// The packager's guide run as written: every block of docs/packaging.md
// whose info string is "sh step=<name>" goes, in order, to one bash in a
// temporary folder. The steps make a certification authority of the test's
// own, the example product (a tgz component and a zip component that needs
// it), its signed manifests and the installer's and back end's folders from
// this build, and install, list, modify, repair and remove the product with
// the real installer and back end. The test replaces only the settings step
// and lets the installer trust the new root through the test hook, since it
// cannot rebuild the installer with the root built in.
#include "tests/support/temp_tree.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace ZolvaInstaller::Testing {
namespace packaging_guide_test {
namespace {

const QString guidePath = QStringLiteral(ZOLVA_SOURCE_DIR "/docs/packaging.md");

struct Step {
    QString name;
    QString script;
};

QList<Step> StepsOfTheGuide()
{
    QFile guide(guidePath);
    if (!guide.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QString text = QString::fromUtf8(guide.readAll());
    static const QRegularExpression block(QStringLiteral("^```sh step=([a-z]+)\\n(.*?)^```$"),
                                          QRegularExpression::MultilineOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    QList<Step> steps;
    for (auto match = block.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        steps.append({found.captured(1), found.captured(2)});
    }
    return steps;
}

// One bash that runs the steps one after the other, each from a file of its
// own with its standard input closed (so that no command can read the next
// step), keeping the variables and functions of the earlier ones.
class GuideShell {
public:
    explicit GuideShell(const TempTree& tree) : tree(tree)
    {
        QProcessEnvironment environment;
        environment.insert("PATH", qEnvironmentVariable("PATH"));
        environment.insert("HOME", tree.MakeDir("home"));
        environment.insert("TMPDIR", tree.MakeDir("tmp"));
        const QString runtime = tree.MakeDir("runtime");
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert("XDG_RUNTIME_DIR", runtime);
        // Logs that a run writes before it has its folder go to /tmp/<user>.
        environment.insert("USER", userName);
        environment.insert("LANG", "C.UTF-8");
        environment.insert("ZOLVA_STATISTICS_DISABLE", "1");
        shell.setProcessEnvironment(environment);
        shell.setWorkingDirectory(tree.Path());
        shell.start("bash", {"--noprofile", "--norc"});
        shell.waitForStarted();
        shell.write("set -euo pipefail\n");
    }
    ~GuideShell()
    {
        shell.closeWriteChannel();
        if (!shell.waitForFinished(30000)) {
            shell.kill();
            shell.waitForFinished();
        }
        QDir("/tmp/" + userName).removeRecursively();
    }
    GuideShell(const GuideShell&) = delete;
    GuideShell& operator=(const GuideShell&) = delete;

    // Runs the script; true when it ended without failing, with its output
    // in `output` (standard output and error, in order). With `mayFail`
    // a failure does not end the shell, and its exit code is in the output
    // ("@@ exit <code>").
    bool Run(const QString& name, const QString& script, QString& output, bool mayFail = false)
    {
        const QString file = tree.WriteFile("steps/" + name + ".sh", script.toUtf8());
        const QByteArray marker = "@@ step " + name.toUtf8() + " done @@";
        const QByteArray onFailure = mayFail ? " || echo \"@@ exit $?\"" : "";
        shell.write("source '" + file.toUtf8() + "' </dev/null 2>&1" + onFailure + "\necho '" + marker + "'\n");
        QByteArray seen;
        // The run ends at the marker, or when the shell ends (a failed
        // step ends it); a step that hangs is ended after ten minutes.
        while (!seen.contains(marker) && shell.state() == QProcess::Running) {
            if (!shell.waitForReadyRead(600000) && shell.state() == QProcess::Running) {
                break;
            }
            seen += shell.readAllStandardOutput();
        }
        seen += shell.readAllStandardOutput();
        const bool done = seen.contains(marker);
        seen.replace(marker + "\n", "");
        output = QString::fromUtf8(seen) + QString::fromUtf8(shell.readAllStandardError());
        return done;
    }

private:
    const TempTree& tree;
    const QString userName = "zolva-guide-" + QFileInfo(tree.Path()).fileName();
    QProcess shell;
};

class PackagingGuide : public ::testing::Test {
protected:
    QString Work() const { return tree.Join("work"); }
    QString Installed(const QString& relative) const { return QDir(Work()).filePath("notes/" + relative); }

    // The files of the installation folder but its logs, sorted.
    QStringList InstalledFiles() const
    {
        const QDir folder(QDir(Work()).filePath("notes"));
        QStringList files;
        QDirIterator walk(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString file = folder.relativeFilePath(walk.next());
            if (!file.startsWith("logs/")) {
                files << file;
            }
        }
        files.sort();
        return files;
    }

    // The settings a reader writes for their machine, for this build and
    // this test: the organisation this build trusts, and per-machine data
    // in the test's folder (the tests run as root).
    QString Settings() const
    {
        return QString("build='%1'\nwork='%2'\norganisation='Zolva Corporation'\nmachine='%3'\nmkdir -p \"$work\"\n")
            .arg(QStringLiteral(ZOLVA_BUILD_DIR), Work(), tree.Join("machine"));
    }

    // After the tools step: the installer as the steps call it, through the
    // test hook that makes it (and the back end it starts) trust the root
    // the pki step made.
    static QString TrustTheRoot()
    {
        return QStringLiteral(
            "cat > \"$work/trusting-installer\" <<EOF\n#!/bin/sh\nLD_PRELOAD='" ZOLVA_TRUST_PRELOAD_LIBRARY
            "' ZOLVA_TEST_TRUSTED_ROOT_PEM='$work/pki/root.pem' exec '$installer' \"\\$@\"\nEOF\n"
            "chmod +x \"$work/trusting-installer\"\ninstaller=\"$work/trusting-installer\"\n");
    }

    TempTree tree;
};

// Runs the steps of the guide up to and including `last` in `shell`, the
// settings replaced and the installer trusting the root of the pki step.
// Empty when all ran; the failing step's output otherwise.
QString RunStepsUpTo(GuideShell& shell, const QList<Step>& steps, const QString& last, const QString& settings,
                     const QString& trust)
{
    for (const Step& step : steps) {
        QString script = step.name == "settings" ? settings : step.script;
        if (step.name == "tools") {
            script += trust;
        }
        QString output;
        if (!shell.Run(step.name, script, output)) {
            return "step " + step.name + ":\n" + output;
        }
        if (step.name == last) {
            break;
        }
    }
    return {};
}

std::string Described(const QString& step, const QString& output)
{
    return ("step " + step + ":\n" + output).toStdString();
}

TEST_F(PackagingGuide, TheGuidesStepsMakeSignAndShipTheExampleThroughItsWholeLife)
{
    const QList<Step> steps = StepsOfTheGuide();
    QStringList names;
    for (const Step& step : steps) {
        names << step.name;
    }
    ASSERT_EQ(names, QStringList({"settings", "pki", "helpers", "payloads", "components", "product", "content",
                                  "packagemanifest", "tools", "install", "list", "modify", "repair", "remove"}))
        << "the steps of " << guidePath.toStdString();

    GuideShell shell(tree);
    const QByteArray core = "#!/bin/sh\necho \"Example Notes 1.0\"\n";
    for (const Step& step : steps) {
        QString script = step.name == "settings" ? Settings() : step.script;
        if (step.name == "tools") {
            script += TrustTheRoot();
        }
        if (step.name == "repair") {
            // What a repair is for: a file of the product gone.
            ASSERT_TRUE(QFile::remove(Installed("bin/example-notes")));
        }
        QString output;
        ASSERT_TRUE(shell.Run(step.name, script, output)) << Described(step.name, output);

        if (step.name == "tools") {
            // The list the guide makes vouches for every file of each folder
            // by its checksum: the installer shows the texts of its own
            // translation file only then.
            for (const QString& folder : {QString("tools/installer"), QString("tools/stowkeeper")}) {
                const QString root = QDir(Work()).filePath(folder);
                const QJsonArray files = QJsonDocument::fromJson(ReadFile(root + "/filelist.json"))["files"].toArray();
                EXPECT_FALSE(files.isEmpty()) << folder.toStdString();
                for (const QJsonValue& file : files) {
                    const QString name = file["fileName"].toString();
                    EXPECT_EQ(
                        file["sha256"].toString(),
                        QString::fromLatin1(
                            QCryptographicHash::hash(ReadFile(root + "/" + name), QCryptographicHash::Sha256).toHex()))
                        << (folder + "/" + name).toStdString();
                }
            }
        }
        if (step.name == "install") {
            EXPECT_TRUE(output.contains("The installation completed successfully.")) << Described(step.name, output);
            EXPECT_EQ(InstalledFiles(), QStringList({"bin/example-notes", "share/example-notes/README.txt",
                                                     "share/example-notes/words.txt"}));
            EXPECT_EQ(ReadFile(Installed("bin/example-notes")), core);
            EXPECT_TRUE(QFileInfo(Installed("bin/example-notes")).isExecutable());
            EXPECT_EQ(ReadFile(Installed("share/example-notes/words.txt")), "colour\ncolor\n");
        } else if (step.name == "list") {
            // The tree of what needs what: the spelling component shows the
            // core below it.
            const QStringList rows = output.split('\n', Qt::SkipEmptyParts);
            ASSERT_GE(rows.size(), 5) << Described(step.name, output);
            EXPECT_EQ(rows.mid(2, 3),
                      QStringList({"     example.notes.core     1.0     true      Example Notes         ",
                                   "     example.notes.spelling 1.0     true      Spelling dictionaries ",
                                   "└─   example.notes.core     1.0     true      Example Notes         "}))
                << Described(step.name, output);
        } else if (step.name == "modify") {
            EXPECT_TRUE(output.contains("The modification completed successfully.")) << Described(step.name, output);
            EXPECT_EQ(InstalledFiles(), QStringList({"bin/example-notes", "share/example-notes/README.txt"}));
        } else if (step.name == "repair") {
            EXPECT_TRUE(output.contains("The repair completed successfully.")) << Described(step.name, output);
            EXPECT_EQ(ReadFile(Installed("bin/example-notes")), core);
            EXPECT_EQ(InstalledFiles(), QStringList({"bin/example-notes", "share/example-notes/README.txt"}));
        } else if (step.name == "remove") {
            EXPECT_TRUE(output.contains("The removal completed successfully.")) << Described(step.name, output);
            EXPECT_EQ(InstalledFiles(), QStringList());
        }
    }
}

// The guide's account of a failed payload: the second component's archive
// taken away after the package was made, the install ends with 1, names the
// file and where it was looked for (no checksum blamed), and leaves nothing
// installed but the folder it made with its logs.
TEST_F(PackagingGuide, AMissingPayloadIsReportedAsMissingAndLeavesWhatTheGuideSays)
{
    const QList<Step> steps = StepsOfTheGuide();
    GuideShell shell(tree);
    ASSERT_EQ(RunStepsUpTo(shell, steps, "tools", Settings(), TrustTheRoot()), QString());
    const QString archive = QDir(Work()).filePath("package/example.notes.spelling,v=1.0/spelling.zip");
    ASSERT_TRUE(QFile::remove(archive));

    const auto install =
        std::find_if(steps.cbegin(), steps.cend(), [](const Step& step) { return step.name == "install"; });
    ASSERT_NE(install, steps.cend());
    QString output;
    ASSERT_TRUE(shell.Run("install", install->script, output, true)) << Described("install", output);

    EXPECT_TRUE(output.contains("@@ exit 1")) << Described("install", output);
    EXPECT_TRUE(output.contains(QString("The payload file 'spelling.zip' is missing: it is neither at '%1' nor in "
                                        "the download cache at ")
                                    .arg(archive)))
        << Described("install", output);
    EXPECT_TRUE(output.contains("its manifest gives no address to download it from")) << Described("install", output);
    EXPECT_FALSE(output.contains("Checksum of file")) << Described("install", output);
    EXPECT_FALSE(output.contains("storage device")) << Described("install", output);
    // Nothing of the failed first install stays, the folder it made included.
    EXPECT_FALSE(QFileInfo::exists(QDir(Work()).filePath("notes")));
    EXPECT_EQ(InstalledFiles(), QStringList());
}

// A component added back without the package: its archive is nowhere the
// installer can reach (the guide's payloads give no address), so the run
// names the file and says what brings it, and changes nothing; the
// guide's command with the package then adds it.
TEST_F(PackagingGuide, AComponentAddedBackWithoutThePackageIsRefusedWithTheRemedy)
{
    const QList<Step> steps = StepsOfTheGuide();
    GuideShell shell(tree);
    ASSERT_EQ(RunStepsUpTo(shell, steps, "modify", Settings(), TrustTheRoot()), QString());
    const QStringList kept = InstalledFiles();
    ASSERT_EQ(kept, QStringList({"bin/example-notes", "share/example-notes/README.txt"}));
    const QString addBack = "\"$installer\" --silent --action modify --product-id example.notes "
                            "--components default:+example.notes.spelling";
    QString output;
    ASSERT_TRUE(shell.Run("add-back", addBack + "\n", output, true)) << Described("add-back", output);
    EXPECT_TRUE(output.contains("@@ exit 1")) << Described("add-back", output);
    EXPECT_TRUE(output.contains("The payload file 'spelling.zip' is missing")) << Described("add-back", output);
    EXPECT_TRUE(output.contains("its manifest gives no address to download it from. Only a package folder that holds "
                                "the file can bring it: run the installer again with --package-path and that folder."))
        << Described("add-back", output);
    EXPECT_EQ(InstalledFiles(), kept);

    ASSERT_TRUE(shell.Run("add-back-with-package", addBack + " --package-path \"$package\"\n", output))
        << Described("add-back-with-package", output);
    EXPECT_EQ(ReadFile(Installed("share/example-notes/words.txt")), "colour\ncolor\n");
}

// The guide ships the installer's folders to be unpacked anywhere: moved
// away from where the tools step made them, the installer still finds its
// back end and installs and removes the example.
TEST_F(PackagingGuide, TheShippedToolsWorkWhereverTheyAreUnpacked)
{
    const QList<Step> steps = StepsOfTheGuide();
    GuideShell shell(tree);
    ASSERT_EQ(RunStepsUpTo(shell, steps, "tools", Settings(), TrustTheRoot()), QString());
    const QString unpack = "mkdir -p \"$work/unpacked\"\nmv \"$work/tools\" \"$work/unpacked/tools\"\n"
                           "installer=\"$work/unpacked/tools/installer/Installer.app/Contents/MacOS/installer\"\n" +
                           TrustTheRoot();
    QString output;
    ASSERT_TRUE(shell.Run("unpack", unpack, output)) << Described("unpack", output);

    for (const QString& name : {QString("install"), QString("remove")}) {
        const auto step =
            std::find_if(steps.cbegin(), steps.cend(), [&](const Step& each) { return each.name == name; });
        ASSERT_NE(step, steps.cend());
        ASSERT_TRUE(shell.Run(name, step->script, output)) << Described(name, output);
        if (name == "install") {
            EXPECT_TRUE(QFileInfo::exists(Installed("bin/example-notes"))) << Described(name, output);
        }
    }
    EXPECT_EQ(InstalledFiles(), QStringList());
}

} // namespace
} // namespace packaging_guide_test
} // namespace ZolvaInstaller::Testing
