/*
 * Builds a product whose payloads come from a local server, puts the walker beside the installer
 * and runs it as a child process. The constructor prepares all this once; later walks share the
 * package and the installation folder, so a removal finds what an earlier installation left. Each
 * walk starts with an empty screenshot folder and returns after the walker's end and the wait for
 * self-removing copies.
 */
#include "tests/installer/gui_walk/walk_layout.h"

#include "tests/installer/installer_runs.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <stdexcept>

#include <unistd.h>

namespace ZolvaInstaller::Testing {
namespace {

// Used for both the URL in the description and the path the server answers, which must agree.
const QString bootstrapperPath = "/bootstrapper/bootstrapper.zip";

// The product installing into `folder`; a download-only run of it fetches
// the bootstrapper from the server.
TestPackageDescription InstallingInto(TestPackageDescription description, const QString& folder,
                                      const QString& serverUrl)
{
    TestBootstrapper bootstrapper;
    bootstrapper.url = serverUrl + bootstrapperPath;
    bootstrapper.files = {{"install.sh", "#!/bin/sh\nexit 0\n", true}};
    description.bootstrapper = bootstrapper;
    for (TestUnifiedPackage& unified : description.packages) {
        // Only packages that already name a per-machine folder are redirected; both scopes then
        // get the same folder.
        if (!unified.installDirPerMachine.isEmpty()) {
            unified.installDirPerMachine = folder;
            unified.installDirPerUser = folder;
        }
    }
    return description;
}

} // namespace

// Members are initialised in the order the header declares them: `server` and `installRoot` must
// stay before `package`, whose description needs their URL and path, and `package` before
// `heldFile` and `user`. A package root ending in abc gives the user zolva-test-abc.
WalkLayout::WalkLayout()
    : installDir(QDir(installRoot.path()).filePath("zolva-studio")),
      package(InstallingInto(OfflineProduct::Description(server.Url("")), installDir, server.Url(""))),
      heldFile(QDir(package.Root()).filePath("held")),
      user("zolva-test-" + QFileInfo(package.Root()).fileName())
{
    // The payloads are handed to the server before they are removed from the package; the other
    // way round there would be none left to serve.
    ServePackageFolder(server, package);
    server.Serve(bootstrapperPath.toUtf8(), ReadFile(package.BootstrapperArchivePath()));
    RemovePayloadsFromPackage(package);
    const QString walker = QDir(QFileInfo(package.InstallerProgram()).absolutePath()).filePath("gui-walker");
    if (!QFile::copy(ZOLVA_GUI_WALKER, walker)) {
        throw std::runtime_error("cannot copy the walker into the installer bundle");
    }
    walkerProgram = walker;
}

WalkLayout::~WalkLayout()
{
    // This folder lies outside the layout's temporary folders, so their own cleanup does not reach
    // it.
    QDir("/tmp/" + user).removeRecursively();
}

WalkRun WalkLayout::Walk(const QString& name, const QStringList& arguments, const QString& shotsFolder,
                         const std::function<void(const QProcess&)>& during,
                         const QMap<QString, QString>& variables) const
{
    WalkRun walk;
    walk.shots = shotsFolder;
    // Shots left by an earlier run would otherwise count as shots of this walk.
    QDir(walk.shots).removeRecursively();
    QDir().mkpath(walk.shots);
    walk.logs = QDir(package.LogFolder()).filePath(name);
    QDir().mkpath(walk.logs);
    QFile::setPermissions(walk.logs, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment environment = package.InstallerEnvironment();
    environment.insert("USER", user);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QT_QUICK_BACKEND", "software");
    environment.insert("ZOLVA_GUI_WALK", name);
    environment.insert("ZOLVA_GUI_WALK_SHOTS", walk.shots);
    environment.insert("ZOLVA_GUI_WALK_HELD", heldFile);
    // Escaping makes a dot in a path match only a dot; the pattern matches either temporary
    // folder.
    environment.insert("ZOLVA_GUI_WALK_VOLATILE", QRegularExpression::escape(package.Root()) + "|" +
                                                      QRegularExpression::escape(installRoot.path()));
    // Inserted last, so a caller can replace a value set above, as the checker test does with
    // ZOLVA_GUI_WALK_HELD.
    for (auto variable = variables.cbegin(); variable != variables.cend(); ++variable) {
        environment.insert(variable.key(), variable.value());
    }
    const QStringList walkerArguments = arguments + QStringList{"--log-dir", walk.logs};
    walk.command = QStringList{walkerProgram} + walkerArguments;
    QProcess process;
    process.setProcessEnvironment(environment);
    // The child gets copies made by dup2, which do not inherit close-on-exec, so a pipe opened
    // with O_CLOEXEC still reaches the walker as its output.
    if (const int output = outputDescriptor; output >= 0) {
        // Runs in the child before the program: async-signal-safe calls only.
        process.setChildProcessModifier([output] {
            if (::dup2(output, STDOUT_FILENO) < 0 || ::dup2(output, STDERR_FILENO) < 0) {
                ::_exit(126);
            }
        });
    }
    process.start(walkerProgram, walkerArguments);
    // Runs on this thread beside the walker; FinishRun begins only once it has returned.
    if (during) {
        during(process);
    }
    walk.run = FinishRun(process, 600000);
    // The result is only recorded here; GuiWalkTest::Walk turns a false into a test failure.
    walk.selfRemovalsEnded = AwaitSelfRemovals({walk.logs, "/tmp/" + user});
    return walk;
}

QStringList WalkLayout::InstallArguments() const
{
    using namespace OfflineProduct;
    // The log folder is not among these, since Walk appends --log-dir itself.
    return {"--package-path", package.PackageFolder(), "--product-id", productId, "--product-ver", productVersion};
}

QStringList ShotsIn(const QString& folder)
{
    // Sorted by name so that two folders' lists can be compared; start-diff.png and
    // start-failed.png are then left out, and so never become references.
    QStringList shots = QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name);
    shots.removeIf([](const QString& name) { return name.endsWith("-diff.png") || name.endsWith("-failed.png"); });
    return shots;
}

QString WalkReferenceFolder(const QString& walk)
{
    return QDir(ZOLVA_GUI_WALK_REFERENCES).filePath(walk);
}

} // namespace ZolvaInstaller::Testing
