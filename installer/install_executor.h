#pragma once

#include "core/commandline/bootstrapper_installer_command_line_parser.h"
#include "core/commandline/handed_over_options.h"
#include "core/core_enums.h"
#include "core/utils/translation_file.h"
#include "core/version.h"
#include "installclient/facade/cut_short_finish.h"
#include "installer/self_removal_decision.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <future>
#include <memory>

class QCoreApplication;

namespace ZolvaInstaller::DataModel {
class CheckSum;
}

namespace ZolvaInstaller::Core::Utils {
class SingleInstance;
}

namespace ZolvaInstaller::InstallClient {

class IInstaller;

// The base of the run-mode executors. It owns what every run needs: the
// parsed command line, the application object, the translation and, once
// initialised, the installer facade. The program drives it in the order
// Initialize, IsUacRequired, then either the elevated relaunch or Run and
// SelfRemove.
class InstallExecutor : public QObject {
    Q_OBJECT

public:
    using Parser = Core::CommandLine::BootstrapperInstallerCommandLineParser;
    // Makes the facade for the installer manifest at the path.
    using InstallerFactory = std::function<std::unique_ptr<IInstaller>(const QString& installerManifestPath)>;

    ~InstallExecutor() override;
    InstallExecutor(const InstallExecutor&) = delete;
    InstallExecutor& operator=(const InstallExecutor&) = delete;

    // Reads the installer manifest beside the application bundle, parses and
    // checks the command line and returns the executor of the mode it asks
    // for. Throws Core::CommandLineException for a command line that cannot
    // be used (or a graphical run without a display) and the loader's
    // exceptions for a manifest that cannot be read or verified.
    static std::unique_ptr<InstallExecutor> GetInstallExecutor(int argc, char* argv[]);

    // Replaces the facade Initialize creates (tests hand in a scripted one);
    // null restores the real installer.
    static void SetInstallerFactory(InstallerFactory factory);

    bool IsUacRequired() const;
    bool isInitializationSuccessful() const { return initializationSuccessful; }
    // The application's arguments and program; Core::CoreException
    // "Application is not created" without an application object.
    QStringList GetArguments() const;
    // The option files the command line named, as they were read.
    QList<Core::CommandLine::OptionFileRead> GetOptionFilesRead() const;
    // The arguments the run was handed in a handover file (an update's proxy).
    QStringList GetHandedOverArguments() const;
    QString GetApplicationPath() const;
    // The accepted checksums of the installer executable; Core::CoreException
    // without a facade.
    QList<DataModel::CheckSum> GetInstallerCheckSums() const;

    void LoadTranslation();
    // Moves the logs to the folder of "log-dir" (when it is a private folder
    // of this user) or to the facade's folder prefix.
    void UpdateLogNamingPolicy();

    const Parser& GetParser() const { return *parser; }
    IInstaller* GetInstaller() const { return installer.get(); }
    int GetReturnCode() const { return returnCode; }
    // The longest wait for the usage event at the end of a run.
    void SetStatisticsWait(int milliseconds) { statisticsWaitMs = milliseconds; }
    // The lock whose holder may remove the installer; null: the installer's
    // process-wide lock.
    void SetInstallerLock(Core::Utils::SingleInstance* lock) { installerLock = lock; }

public slots:
    virtual void Initialize();
    virtual int Run() = 0;
    // Starts the self-removal when this process's last run removed a
    // product while it held the installer's lock (SelfRemovalDecision) and
    // the facade finds locations that nothing refers to any more.
    virtual void SelfRemove();
    virtual void ProcessOptionalParameters();

signals:
    void InstallationCompleted();

protected:
    InstallExecutor(std::unique_ptr<Parser> parser, int argc, char** argv);

    // Makes a core application on the executor's argument count and vector,
    // unless the process has an application object already (a test's), which
    // is then used as it is.
    void CreateCoreApplication();
    // Replaces the application object by a widgets application (no other
    // application object may be left then).
    void ReplaceByWidgetsApplication();
    // Lets the facade load the configuration with the rights of this
    // process. 0 when it is loaded; otherwise the facade's code, after the
    // reason was printed (4: administrator rights required).
    int LoadConfigurationManifests();
    // For a command in `mode` refused as having nothing to do: lets the
    // facade finish what a run of it cut short after its work left; a
    // removal that leaves nothing registered then asks for the self-removal
    // as an uninterrupted one does. Says what was finished.
    CutShortFinish FinishCutShortRun(Core::InstallMode mode);
    // Once a signal has started a cancel: sets what a second signal, which
    // ends the run at once, writes to the standard error (where the log is).
    static void SaySecondSignalEnd();
    // For a removal, which may end by starting the self-removing copy of
    // this executable, checked first: checks the executable beside the
    // removal, so that the copy's start finds it passed and unchanged
    // (Core::Utils::VerifiedFiles) instead of hashing it then.
    void CheckExecutableAhead();

    int argc;
    char** argv;
    int returnCode = static_cast<int>(Core::ReturnCode::Error);
    Core::Utils::TranslationFile translationFile;
    std::unique_ptr<Parser> parser;
    std::unique_ptr<QCoreApplication> application;
    // Declared after the application, so it goes first: its worker thread
    // and objects may still post to the application's event loop.
    std::unique_ptr<IInstaller> installer;
    bool initializationSuccessful = true;
    std::atomic<bool> statisticsFinished{false};
    int statisticsWaitMs = 7000;
    bool skipElevation = false;
    // The ends of this process's runs, which decide on the self-removal.
    SelfRemovalDecision selfRemovalDecision;
    Core::Utils::SingleInstance* installerLock = nullptr;
    // The check CheckExecutableAhead started; waited for before the
    // self-removal and when the executor goes.
    std::future<void> executableCheck;
};

// The installer program's own version.
Core::Version GetInstallerClientVersion();

} // namespace ZolvaInstaller::InstallClient
