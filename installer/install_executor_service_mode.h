#pragma once

#include "core/utils/bounded_process.h"
#include "installclient/package/component_base_info.h"
#include "installer/install_executor.h"

#include <QList>

#include <memory>
#include <mutex>

namespace ZolvaInstaller::Core::Platform {
class TerminationSignals;
}

namespace ZolvaInstaller::InstallClient {

// Answers information requests from the command line and ends: the
// installation instances, the known products, the components of one
// product, or the usage-statistics consent text. Starts nothing, shows no
// window and runs no event loop; all of it happens within Run. Like every
// mode that uses the facade it relaunches elevated when the installer
// manifest demands administrator rights.
//
// A listing may wait in Run for the cache database that another program
// holds locked (or for a transfer or a program's answer); SIGINT, SIGTERM or
// SIGHUP meanwhile end those waits at once, from a thread that watches for
// the signals: the waits for the lock and the transfers are abandoned, the
// programs are ended with what they started, and the run ends cancelled.
class InstallExecutorServiceMode : public InstallExecutor {
    Q_OBJECT

public:
    InstallExecutorServiceMode(std::unique_ptr<Parser> parser, int argc, char** argv);
    ~InstallExecutorServiceMode() override;

    // 0 once the request is answered; 1 when there is nothing to list or the
    // product cannot be opened; 3 when the product to list is not decided;
    // 4 without the administrator rights the manifest demands; any other
    // failure of loading the configuration as the facade reports it; 2 when
    // SIGINT, SIGTERM or SIGHUP cut the answer short (one that comes once
    // the answer is complete changes nothing).
    int Run() override;
    void ShowYopaText();

private:
    // In the thread that watches for the signals.
    void EndWaitsOnSignal(int signalNumber);
    // Whether a signal came, which cuts the answer short: what the answer
    // then finds missing is no failure of its own.
    bool CutShort();
    int Cancelled(int signalNumber);
    int Answer();
    int ListInstances();
    int ListProducts();
    // `packageProducts`: the products of the package given with
    // "package-path" (none without one); they decide the product and its
    // version that the command line leaves open, before the installed ones.
    int ListComponents(const QList<ComponentBaseInfo>& packageProducts);
    // The one language of the known products of the id and version; empty
    // when there is none or more than one.
    QString KnownLanguage(const QString& id, const QString& version) const;

    std::unique_ptr<Core::Platform::TerminationSignals> terminationSignals;
    bool cutShort = false;
    std::mutex endedMutex;
    QList<Core::Utils::EndedProgram> endedPrograms;
};

} // namespace ZolvaInstaller::InstallClient
