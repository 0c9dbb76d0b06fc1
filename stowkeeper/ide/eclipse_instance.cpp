/*
 * Learns what an Eclipse installation holds by running its director in list mode and parsing the
 * printed lines into a list, which the look-ups then scan. SetPath has to come first, since the
 * listing runs the stored executable. The list is a snapshot: changes made to the installation
 * show up only after another listing.
 */
#include "stowkeeper/ide/eclipse_instance.h"

#include "core/log/log.h"
#include "core/utils/process_launcher.h"
#include "core/utils/program_working_folder.h"
#include "stowkeeper/installunits/scratch_folder.h"

#include <QDir>
#include <QFileInfo>

namespace ZolvaInstaller::Core::Utils {

const QList<QString> eclipseCommonArgs = {"-nosplash", "-application", "org.eclipse.equinox.p2.director"};

bool EclipseInstance::SetPath(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        Log::LogError(QString("Eclipse executable file '%1' does not exist").arg(path));
        return false;
    }
    // Stored before the listing, because FetchInstalledComponents starts the executable named by
    // the member, not the parameter.
    this->path = QDir::toNativeSeparators(path);
    if (FetchInstalledComponents()) {
        return true;
    }
    this->path.clear();
    components.clear();
    Log::LogError(QString("Failed to fetch plugins installed into Eclipse instance %1").arg(path));
    return false;
}

bool EclipseInstance::FetchInstalledComponents()
{
    // Emptied up front so that a failed listing cannot leave the components of an earlier one
    // behind.
    components.clear();
    QList<QString> arguments = eclipseCommonArgs;
    arguments.append("-listInstalledRoots");
    QString output;
    int exitCode = 0;
    // In an empty folder of its own, not in the one the user started the
    // run from.
    const ProgramWorkingFolder folder(path, InstallUnits::ScratchFolder());
    // LaunchProcess gives true on failure. The exit code is tested separately, since a director
    // that ran to its end can still report an error.
    const bool failed = LaunchProcess(path, arguments, folder.Path(), output, exitCode, timeoutMs);
    if (failed || exitCode != 0) {
        Log::LogError(QString("Failed to execute %1 with arguments: %2. Exit code: %3. Output: %4")
                          .arg(path, arguments.join(' '), QString::number(exitCode), output));
        return false;
    }
    // One line per root component, "id/version", then a closing line that
    // is not a component.
    const QList<QString> lines = output.split('\n', Qt::SkipEmptyParts);
    // Stopping at i + 1 leaves out the closing line: with "a/1.0", "b/2.1" and a closing message
    // there are three lines, and only indexes 0 and 1 are read. A line without both an id and a
    // version is passed over.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QList<QString> pieces = lines[i].split('/', Qt::SkipEmptyParts);
        if (pieces.size() >= 2) {
            components.append(EclipseComponent(pieces[0], pieces[1]));
        }
    }
    return true;
}

bool EclipseInstance::IsComponentInstalled(const QString& id) const
{
    for (const EclipseComponent& component : components) {
        if (component.GetId() == id) {
            return true;
        }
    }
    return false;
}

QString EclipseInstance::GetComponentVersion(const QString& id) const
{
    for (const EclipseComponent& component : components) {
        if (component.GetId() == id) {
            return component.GetVersion();
        }
    }
    return QString();
}

} // namespace ZolvaInstaller::Core::Utils
