// Runs one check kind for installing after loading and prints one line per
// entry: "<key> pass" or "<key> <type number> <title>", then "done".
//
//   prerequisite_probe admin-rights [--log <file>]
//   prerequisite_probe installer-lock [--log <file>] [--hold]
//
// With --hold it then waits until its standard input closes, keeping what
// the check took (the installer lock).
#include "core/log/log.h"
#include "core/utils/single_instance.h"
#include "metavariables/meta_variables_manager.h"
#include "prerequisites/require_admin_rights.h"
#include "prerequisites/require_no_other_install.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::PreRequisiteManager;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty()) {
        return 2;
    }
    const qsizetype log = arguments.indexOf("--log");
    if (log >= 0 && log + 1 < arguments.size() && Core::Log::OpenLogFile(arguments.at(log + 1), false, false)) {
        return 3;
    }
    std::unique_ptr<IPreRequisite> kind;
    if (arguments.first() == "admin-rights") {
        kind = std::make_unique<PreRequisiteRequireAdminRights>(PreRequisiteMessages(), true);
    } else if (arguments.first() == "installer-lock") {
        // The installer places its lock beside its state; this probe, with
        // no state of its own, in its runtime folder.
        Core::Utils::ApplicationInstance::PlaceInstallerLock(
            QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
        kind = std::make_unique<PreRequisiteRequireNoOtherZolvaInstall>(PreRequisiteMessages());
    } else {
        return 2;
    }
    MetaVariables::MetaVariablesManager variables;
    const ExecutedPrerequisites results =
        kind->Execute(variables, Core::InstallMode::Install, DataModel::PreRequisiteSequence::afterLoading, {});
    for (auto entry = results.cbegin(); entry != results.cend(); ++entry) {
        if (entry->IsEmpty()) {
            std::printf("%s pass\n", qPrintable(entry.key()));
        } else {
            std::printf("%s %d %s\n", qPrintable(entry.key()), int(entry->GetId().GetType()),
                        qPrintable(entry->GetTitle()));
        }
    }
    std::printf("done\n");
    std::fflush(stdout);
    Core::Log::FlushLogMessages();
    if (arguments.contains("--hold")) {
        char byte;
        while (read(0, &byte, 1) > 0) {
        }
    }
    return 0;
}
