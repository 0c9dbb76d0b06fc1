/*
 * Carries out one install, modify, repair, remove, update or download run from the command line,
 * without a window. Run first settles the mode and the product synchronously, then connects the
 * facade's signals, starts loading the product's packages and enters the event loop. From there
 * each slot starts the next step: package load, prerequisite checks, installation, completion.
 * Inside the loop the run ends through Complete, whose first call fixes the exit code, and then
 * FinalizeInstallation, which prints the closing texts and quits. The flags completed,
 * cancelRequested, awaitingRollback, failureRollingBack and installationStarted decide what a
 * signal or a late report may still do.
 */
#include "installer/install_executor_silent.h"

#include "core/core_constants.h"
#include "core/log/log.h"
#include "core/platform/termination_signals.h"
#include "core/user_visible_strings_base.h"
#include "core/utils/bounded_process.h"
#include "core/utils/console_writer.h"
#include "database/sqlite/sqlite_database.h"
#include "datamodel/display/display.h"
#include "downloadmanager/url_replacer.h"
#include "datamodel/manifest.h"
#include "installclient/facade/i_installer.h"
#include "installclient/installerstate/install_progress.h"
#include "installclient/package/component_base_info.h"
#include "installclient/package/product_ui_model.h"
#include "installer/command_line_error_text.h"
#include "installer/console_print.h"
#include "installer/console_texts.h"
#include "installer/download_cache_request.h"
#include "installer/failure_report.h"
#include "installer/product_text.h"
#include "installer/signal_watch_thread.h"
#include "installer/user_visible_strings.h"
#include "metavariables/meta_variables_manager.h"
#include "prerequisites/prerequisite_result.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QUrl>
#include <QTimer>

#include <cstring>
#include <exception>
#include <optional>
#include <tuple>

namespace ZolvaInstaller::InstallClient {

using Core::InstallMode;
using Core::Log;
using Core::Utils::ConsoleWriter;
using PreRequisiteManager::PreRequisiteResult;
using Strings = InstallerStrings;

namespace {

constexpr int success = static_cast<int>(Core::ReturnCode::Success);
constexpr int failure = static_cast<int>(Core::ReturnCode::Error);
constexpr int cancel = static_cast<int>(Core::ReturnCode::Cancel);
// Used for what the user has to correct in the command: the licence not accepted, no product id,
// several possible versions to install, or components that cannot be selected.
constexpr int invalidCommandLine = static_cast<int>(Core::ReturnCode::InvalidCommandLine);

// The shortest time between two updates of the download percentage.
constexpr qint64 progressIntervalMs = 250;
// How long downloads may go without data before the console says what they
// wait for, and how often that is looked at.
constexpr qint64 waitNoticeMs = 1500;
constexpr int waitCheckMs = 250;

// The locale is fixed, so sizes look the same on each machine: 1536 bytes become "1.50 KiB"
// whatever the system's language is.
QString Size(qulonglong bytes)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).formattedDataSize(qint64(bytes));
}

// What the console says as the mode's run starts, and after it succeeded.
const char* StartTextOf(InstallMode mode)
{
    switch (mode) {
    case InstallMode::Modify:
        return Strings::SilentMessageStartModification;
    case InstallMode::Repair:
        return Strings::SilentMessageStartRepair;
    case InstallMode::Remove:
        return Strings::SilentMessageStartRemoval;
    case InstallMode::Download:
        return Strings::SilentMessageStartDownload;
    default:
        return Strings::SilentMessageStartInstallation;
    }
}

const char* SuccessTextOf(InstallMode mode)
{
    switch (mode) {
    case InstallMode::Update:
        // An update is only "started" here: the bootstrapper does the work, and this process does
        // not report its result.
        return Strings::SilentMessageInstallUpdateSuccessfullyStarted;
    case InstallMode::Modify:
        return Strings::SilentMessageModificationSuccessfullyCompleted;
    case InstallMode::Repair:
        return Strings::SilentMessageRepairSuccessfullyCompleted;
    case InstallMode::Remove:
        return Strings::SilentMessageUninstallationSuccessfullyCompleted;
    case InstallMode::Download:
        return Strings::SilentMessageDownloadSuccessfullyCompleted;
    default:
        return Strings::SilentMessageInstallationSuccessfullyCompleted;
    }
}

} // namespace

// The connection is made in the constructor, but CancelOnSignal is meant for the time of the event
// loop. For the phase before it, Run uses a watching thread and checks for a received signal
// itself.
InstallExecutorSilent::InstallExecutorSilent(std::unique_ptr<Parser> parser, int argc, char** argv)
    : InstallExecutor(std::move(parser), argc, argv)
{
    CreateCoreApplication();
    terminationSignals = std::make_unique<Core::Platform::TerminationSignals>();
    connect(terminationSignals.get(), &Core::Platform::TerminationSignals::Received, this,
            &InstallExecutorSilent::CancelOnSignal);
}

InstallExecutorSilent::~InstallExecutorSilent()
{
    // The facade goes while the termination signals are still handled: its
    // worker may still wait for a program (a prerequisite checker), which
    // a second signal must end with this process.
    installer.reset();
}

// Refusals before the event loop return their code directly and have printed their own reasons,
// because FinalizeInstallation does not run for them. Once the loop is entered, returnCode carries
// the outcome.
int InstallExecutorSilent::Run()
{
    // Queued, because Complete can be called from deep inside a facade signal, and even before
    // exec if the package load reports at once. QCoreApplication::quit has no effect before the
    // loop runs, so the finish has to wait for it.
    connect(this, &InstallExecutor::InstallationCompleted, this, &InstallExecutorSilent::FinalizeInstallation,
            Qt::QueuedConnection);

    if (parser->IsSet(Parser::InstallAction)) {
        installMode = parser->ParseAction(parser->GetValue(Parser::InstallAction));
    }
    // A mistyped action ends up as an install too, but ChooseProduct still refuses an install
    // without the accepted licence.
    if (installMode == InstallMode::None) {
        installMode = InstallMode::Install;
        Log::LogWarning("<Installer> Install mode is not set or incorrect. Set mode to 'install'");
    }
    if (parser->IsSet(Parser::ZolvaSWImprovementProgramConsent)) {
        switch (parser->ParseYesNoParameterValue(parser->GetValue(Parser::ZolvaSWImprovementProgramConsent))) {
        case Core::CommandLine::YesNoParameter::Yes:
            installer->SetYopaConsentStatus(YopaConsentStatus::Yes);
            break;
        case Core::CommandLine::YesNoParameter::No:
            installer->SetYopaConsentStatus(YopaConsentStatus::No);
            break;
        // A value that is neither yes nor no sets no consent status at all.
        case Core::CommandLine::YesNoParameter::None:
            break;
        }
    }
    installer->SetConsoleMode(true);

    QString productId;
    QString version;
    QString language;
    // Empty means that the run may go on; a value is the exit code of a refusal that was already
    // printed. It also stays empty when an exception is dropped below because of a signal.
    std::optional<int> ended;
    {
        // Until the event loop runs, the signals are watched for on a thread
        // of their own: a wait for a database another program holds locked
        // ends at once instead of after its busy time-out.
        SignalWatchThread watch(*terminationSignals, [](int) { Core::Database::SqliteDatabase::AbandonBusyWaits(); });
        try {
            ended = ChooseProduct(productId, version, language);
        } catch (const std::exception&) {
            // An exception after a signal is taken as a consequence of the abandoned wait and is
            // dropped; the check after this block then ends the run as cancelled. Without a signal
            // it is a real failure and is passed on.
            watch.Stop();
            if (Core::Platform::TerminationSignals::FirstReceived() == 0) {
                throw;
            }
        }
    }
    if (const int signalNumber = Core::Platform::TerminationSignals::FirstReceived(); signalNumber != 0) {
        // Read before busy waits are allowed again, so it describes the phase that has just ended.
        // The waits are allowed again because the signal was answered and later database work may
        // have to wait normally.
        const bool waitCutShort = Core::Database::SqliteDatabase::AWaitWasAbandoned();
        Core::Database::SqliteDatabase::AllowBusyWaits();
        // Two outcomes are kept apart. If the licence was not accepted and SIGTERM arrives
        // meanwhile without breaking off a wait, the run ends with the refusal's code. If a wait
        // was abandoned, or the product was chosen without a refusal, the run counts as cancelled.
        if (ended && !waitCutShort) {
            // The run was refused on its own grounds, which it has printed;
            // the signal cut nothing short: the refusal is the one outcome.
            Log::LogWarning(QString("<Installer> Signal %1 received as the run ended refused (code %2): the refusal "
                                    "stands.")
                                .arg(signalNumber)
                                .arg(*ended));
            return *ended;
        }
        // What failed after the signal failed for want of what was abandoned.
        Log::LogWarning(QString("<Installer> Signal %1 received: the run is cancelled.").arg(signalNumber));
        Print(Strings::SilentMessageRunCancelled);
        FailureReport::PrintLogFolder(false);
        return cancel;
    }
    if (ended) {
        return *ended;
    }

    Log::LogInfo("Setting active product.");
    // The answer 0 lets the run go on. RefuseActiveProduct shows the meaning of the others: 1
    // already installed, 2 not installed, 3 not found, 4 action not supported.
    const int set = installer->SetActiveProduct(productId, version, language, installMode);
    if (set != 0) {
        // Nothing to do may mean a run of this command was killed after its
        // work: what it left unfinished is finished; the refusal stands.
        // A product not installed may be one whose removal was killed after
        // its unregistration: whatever the command, that removal is
        // completed first, and a removal of it then answers for it.
        const bool needsInstalled = installMode == InstallMode::Remove || installMode == InstallMode::Modify ||
                                    installMode == InstallMode::Repair || installMode == InstallMode::Update;
        if (set == 1 && installMode == InstallMode::Install) {
            FinishCutShortRun(installMode);
        } else if ((set == 2 || set == 3) && needsInstalled) {
            // Named while the copies that the finish may take still give
            // the products' names.
            const QList<ComponentBaseInfo> known = installer->GetProductsBaseInfo();
            const std::optional<int> answered =
                AnswerCutShortRemovals(FinishCutShortRun(InstallMode::Remove), known, productId, version, language);
            // Example: a removal was killed after the product was unregistered, and the user
            // repeats it. SetActiveProduct answers 2, the finish completes the removal, and this
            // run returns success instead of "not installed". For modify, repair or update the
            // completed removal is only told, and the refusal below still follows.
            if (answered && installMode == InstallMode::Remove) {
                if (*answered != success) {
                    FailureReport::PrintEarlyFailure();
                }
                return *answered;
            }
        }
        RefuseActiveProduct(set, ProductText(installer->GetProductsBaseInfo(), productId, version, language));
        FailureReport::PrintEarlyFailure();
        return failure;
    }

    // The slots are connected once the product is accepted and before the load starts, so that
    // reports of the load cannot be missed.
    IInstaller* facade = installer.get();
    connect(facade, &IInstaller::installOperationStarted, this, &InstallExecutorSilent::OperationStarted);
    connect(facade, &IInstaller::DownloadProgress, this, &InstallExecutorSilent::DownloadProgress);
    connect(facade, &IInstaller::PayloadDownloaded, this, &InstallExecutorSilent::PayloadDownloaded);
    connect(facade, &IInstaller::DownloadRetryScheduled, this, &InstallExecutorSilent::DownloadRetryScheduled);
    connect(facade, &IInstaller::DownloadsStarted, this, &InstallExecutorSilent::DownloadsStarted);
    // A single file is wrapped in a list so that it shares the waiting notice with the payload
    // downloads.
    connect(facade, &IInstaller::FileFetchStarted, this,
            [this](const QString& url) { DownloadsStarted(QStringList{url}); });
    connect(facade, &IInstaller::FileFetchEnded, this, &InstallExecutorSilent::FileFetchEnded);
    connect(facade, &IInstaller::PrerequisitesChecked, this, &InstallExecutorSilent::CheckPrerequisitesResponse);
    connect(facade, &IInstaller::PrerequisitesCalledOff, this, &InstallExecutorSilent::CancelOnCalledOffChecks);
    connect(facade, &IInstaller::LoadProductUnifiedPackagesComplete, this,
            &InstallExecutorSilent::LoadProductUnifiedPackagesComplete);
    connect(facade, &IInstaller::installationCompleted, this, &InstallExecutorSilent::ProceedInstallationCompleteEvent);
    connect(facade, &IInstaller::connectionFailed, this, &InstallExecutorSilent::ConnectionError);
    connect(facade, &IInstaller::RunWaitsOnStoppedProgram, this, [](const QString& program, qint64 pid) {
        Print(Strings::SilentMessageRunWaitsOnStoppedProgram, program, QString::number(pid));
    });
    connect(facade, &IInstaller::RunBackEndEndedBySignal, this, [this](qint64 pid, int signalNumber) {
        // A failure tells it with its reasons; after a cancel, whose line
        // said the step in progress is finished first, it is said now.
        if (cancelRequested && !completed) {
            Print(Strings::SilentMessageBackEndEndedBySignal, QString::number(pid), QString::number(signalNumber),
                  QString::fromLocal8Bit(::strsignal(signalNumber)));
        }
    });
    connect(facade, &IInstaller::PayloadDownloadFailed, this, &InstallExecutorSilent::PayloadDownloadFailed);
    connect(facade, &IInstaller::CheckOfProductUpdateFinished, this, &InstallExecutorSilent::ProductUpdatesChecked);
    // Noted in the emitting thread at once: the end of the run looks at the
    // flag and must not miss a sending that finished just before it.
    // Every sending starts and finishes; the end of the run waits only while
    // one is on its way.
    connect(
        facade, &IInstaller::StatisticsSendingStarted, this, [this] { ++statisticsPending; }, Qt::DirectConnection);
    connect(
        facade, &IInstaller::StatisticsSendingFinished, this,
        [this] {
            Log::LogInfo("Application silent : processing statistics is finished");
            statisticsFinished.store(true);
            int pending = statisticsPending.load();
            // Takes one off the counter without going below zero; a failed exchange reloads
            // pending and tries again. Afterwards pending holds the value before the decrement: 1
            // means this was the last sending, 2 means another is still on its way, and 0 means
            // nothing was counted.
            while (pending > 0 && !statisticsPending.compare_exchange_weak(pending, pending - 1)) {
            }
            if (pending == 1 && finalizing.load()) {
                // The lambda runs in the emitting thread, so the quit is posted to the thread of
                // this object.
                QMetaObject::invokeMethod(this, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
            }
        },
        Qt::DirectConnection);

    // Errors recorded up to here are left out of the reasons printed at a download retry, which
    // start at this index.
    reasonsTold = installer->GetUserInterfaceErrors().size();
    installer->LoadProductUnifiedPackages();
    QCoreApplication::exec();

    // The cancel code has two meanings. With cancelRequested the user stopped the run, and the
    // text names the kind of work once the installation had started. Without it, in update mode,
    // it means that no update was found. A cancel that came after the last change leaves
    // returnCode at success and gets the success text.
    if (cancelRequested && returnCode == cancel) {
        Print(!installationStarted                   ? Strings::SilentMessageRunCancelled
              : installMode == InstallMode::Remove ? Strings::SilentMessageRemovalCancelled
              : installMode == InstallMode::Repair ? Strings::SilentMessageRepairCancelled
              : installMode == InstallMode::Modify   ? Strings::SilentMessageModificationCancelled
              : installMode == InstallMode::Download ? Strings::SilentMessageDownloadCancelled
                                                     : Strings::SilentMessageRunCancelled);
    } else if (returnCode == success) {
        Print(SuccessTextOf(installMode));
    } else if (returnCode == cancel) {
        if (installMode == InstallMode::Update) {
            Print(Strings::SilentMessageNoUpdatesFound);
        }
    } else {
        PrintError(Strings::SilentMessageCompletedWithCode, QString::number(returnCode));
    }
    return returnCode;
}

// Tells about each removal that was finished late or could not be finished, and returns a code
// only if one of them is the product of this command. Because the unfinished ones are looked at
// last, a failure overrides an earlier success. The names come from the list taken before the
// finish.
std::optional<int> InstallExecutorSilent::AnswerCutShortRemovals(const CutShortFinish& finish,
                                                                 const QList<ComponentBaseInfo>& known,
                                                                 const QString& id, const QString& version,
                                                                 const QString& language) const
{
    const auto shown = [&](const Index& index) {
        return ProductText(known, std::get<0>(index), std::get<1>(index).ToString(), std::get<2>(index));
    };
    std::optional<int> answer;
    for (const Index& product : finish.removalsCompleted) {
        Print(Strings::SilentMessageCutShortRemovalCompleted, shown(product));
        if (IsAskedFor(product, id, version, language)) {
            answer = success;
        }
    }
    for (const Index& product : finish.removalsLeft) {
        PrintError(Strings::SilentMessageCutShortRemovalNotCompleted, shown(product));
        if (IsAskedFor(product, id, version, language)) {
            answer = failure;
        }
    }
    return answer;
}

// Only prints the reason; the caller returns failure whatever the answer was.
void InstallExecutorSilent::RefuseActiveProduct(int answer, const QString& product)
{
    switch (answer) {
    case 1:
        PrintError(Strings::SilentErrorDescriptionActiveProductAlreadyInstalled, product);
        return;
    case 2:
        switch (installMode) {
        case InstallMode::Modify:
            PrintError(Strings::SilentErrorDescriptionActiveProductIsNotInstalledModify, product);
            return;
        case InstallMode::Repair:
            PrintError(Strings::SilentErrorDescriptionActiveProductIsNotInstalledRepair, product);
            return;
        case InstallMode::Remove:
            PrintError(Strings::SilentErrorDescriptionActiveProductIsNotInstalledRemove, product);
            return;
        case InstallMode::Update:
            PrintError(Strings::SilentErrorDescriptionActiveProductIsNotInstalledUpdate, product);
            return;
        default:
            return;
        }
    case 3:
        // Without a package the product may be missing simply because none was given, so that case
        // has a text of its own.
        PrintError(parser->IsSet(Parser::PackagePath) ? Strings::SilentErrorDescriptionActiveProductIsNotFound
                                                      : Strings::SilentErrorDescriptionActiveProductIsNotFoundWithoutPackage,
                   product);
        return;
    case 4:
        PrintError(Strings::SilentErrorDescriptionActiveProductRequestedActionIsNotSupported, product);
        return;
    default:
        // Only the answers above exist; anything else cannot be acted on.
        Log::LogError(QString("<Installer> Unknown answer %1 when setting the active product.").arg(answer));
        return;
    }
}

void InstallExecutorSilent::OperationStarted(std::shared_ptr<IInstallProgressInfo> progress)
{
    if (!progress) {
        return;
    }
    // A rollback that undoes a failure is remembered for the rest of the run. Cancel checks this
    // flag, so a signal during that rollback does not start a second one or turn the failure into
    // a cancel.
    if (const auto* rollback = dynamic_cast<const RollbackProgress*>(progress.get());
        rollback && rollback->UndoesAFailure()) {
        failureRollingBack = true;
    }
    const QString text = progress->GetMessage();
    // Only a repetition directly after the same text is dropped: the messages A, A, B, A are
    // printed as A, B, A.
    if (!text.isEmpty() && text != lastOperation) {
        lastOperation = text;
        ConsoleWriter::Message(text, true);
    }
}

void InstallExecutorSilent::DownloadProgress(qulonglong current, qulonglong total, qulonglong)
{
    // Only a changed byte count is taken as data. Progress reports that repeat the same number
    // leave the silence clock running, so a stalled transfer is still noticed.
    if (current != lastDownloaded) {
        lastDownloaded = current;
        lastData.start();
        silenceTold = false;
    }
    // An unknown total is left out here, which also keeps the percentage below from dividing by
    // zero. The start line is printed with the first report that has a total.
    if (total == 0) {
        return;
    }
    if (!downloadAnnounced) {
        downloadAnnounced = true;
        Print(ConsoleTexts::DownloadStarted, Size(total));
        progressClock.start();
    }
    // The percentage is for a reader at a terminal; a log or a pipe gets the
    // lines of the files instead.
    if (!ConsoleWriter::OutputIsTerminal() || (progressClock.elapsed() < progressIntervalMs && current < total)) {
        // Within 250 ms of the last update nothing is printed, except when current has reached
        // total, so that the final 100 percent is not swallowed.
        return;
    }
    progressClock.restart();
    // Integer division rounds down: 50 of 200 bytes give 25, and 199 of 200 give 99, so 100
    // appears only when everything has arrived.
    ConsoleWriter::Transient(TranslatedText(ConsoleTexts::DownloadProgress, QString::number(current * 100 / total),
                                            Size(current), Size(total)));
}

void InstallExecutorSilent::PayloadDownloaded(const QString& url, qint64 bytes)
{
    waitedFor.removeAll(url);
    lastData.start();
    silenceTold = false;
    const QString file = QUrl(url).fileName();
    // A negative size is shown as 0; cast to the unsigned type as it is, it would become a huge
    // number. An address that ends in a slash has no file name and is printed whole.
    Print(ConsoleTexts::PayloadDownloaded, file.isEmpty() ? url : file, Size(qulonglong(std::max<qint64>(bytes, 0))));
}

void InstallExecutorSilent::DownloadsStarted(const QStringList& urls)
{
    // A server that takes its time (no answer, no headers, a stall) is
    // waited for; the user reads for what once the silence is noticeable,
    // and again after each new silence.
    for (const QString& url : urls) {
        if (!waitedFor.contains(url)) {
            waitedFor << url;
        }
    }
    lastData.start();
    silenceTold = false;
    // One timer serves the whole run. It is created at the first download, belongs to this object
    // as its child, and is started again here after TellWhatIsWaitedFor has stopped it.
    if (!waitNotice) {
        waitNotice = new QTimer(this);
        connect(waitNotice, &QTimer::timeout, this, &InstallExecutorSilent::TellWhatIsWaitedFor);
    }
    waitNotice->start(waitCheckMs);
}

// The timer is left running; it stops itself at the next tick when nothing is waited for any more.
void InstallExecutorSilent::FileFetchEnded(const QString& url)
{
    waitedFor.removeAll(url);
    lastData.start();
    silenceTold = false;
}

// Runs at each tick of the timer and speaks at most once per silence. New data, a new download or
// a finished file clears silenceTold and starts the count again.
void InstallExecutorSilent::TellWhatIsWaitedFor()
{
    if (completed || waitedFor.isEmpty()) {
        waitNotice->stop();
        return;
    }
    // While a retry is still being delayed, each tick moves the start of the silence forward. With
    // a delay of 5000 ms the notice therefore comes roughly 6.5 seconds after the retry was
    // announced, and not during the delay.
    if (!retryBegins.hasExpired()) {
        // The silence counts from the retry's start.
        lastData.start();
        silenceTold = false;
        return;
    }
    if (silenceTold || lastData.elapsed() < waitNoticeMs) {
        return;
    }
    silenceTold = true;
    // Only the first address of the list is named, in the form it is really asked for after a
    // replacement.
    const QUrl url(Core::DownloadManager::URLReplacer::instance().GetReplacedUrl(waitedFor.first()));
    // QUrl::port gives -1 when the address names no port, so the port is shown only when it is
    // written out, as in "host:8080".
    const QString server = url.port() > 0 ? QString("%1:%2").arg(url.host()).arg(url.port()) : url.host();
    // The path on the server: the file name alone would not tell one
    // component's manifest from another's.
    const QString file = url.path().mid(url.path().startsWith('/') ? 1 : 0);
    Print(ConsoleTexts::DownloadWaiting, server.isEmpty() ? url.toString() : server,
          file.isEmpty() ? url.toString() : file);
}

void InstallExecutorSilent::DownloadRetryScheduled(const QString& url, int attempt, int attempts, int delayMs)
{
    // A retry waits: the user reads for what, and how long; that tells the
    // silence until it.
    silenceTold = true;
    lastData.start();
    // TellWhatIsWaitedFor stays quiet until this deadline has passed.
    retryBegins.setRemainingTime(delayMs);
    // Why it failed, as the download told it since the last retry: the
    // summary at the end would be too late for the one who waits. A
    // failure's text goes to the standard error, as the summary's does.
    const QStringList errors = installer->GetUserInterfaceErrors();
    QStringList reasons;
    // Starts after the errors that were already told: with 3 told and 5 recorded, the entries at
    // index 3 and 4 are printed. A list shorter than the told count must have been emptied
    // meanwhile, so it is read from the beginning.
    for (qsizetype i = reasonsTold > errors.size() ? 0 : reasonsTold; i < errors.size(); ++i) {
        const QString reason = FailureReport::Readable(errors.at(i));
        if (!reason.isEmpty() && !reasons.contains(reason)) {
            reasons << reason;
            ConsoleWriter::Error(reason, true);
        }
    }
    reasonsTold = errors.size();
    const QString asked = Core::DownloadManager::URLReplacer::instance().GetReplacedUrl(url);
    const QString file = QUrl(asked).fileName();
    // Adding 999 rounds the delay up to whole seconds: 1 ms gives 1, 1500 ms give 2, and 2000 ms
    // stay 2.
    Print(ConsoleTexts::DownloadRetry, file.isEmpty() ? asked : file, QString::number(attempt),
          QString::number(attempts), QString::number((delayMs + 999) / 1000));
}

// Fills the three parameters and returns nothing when the run may go on. Otherwise it returns the
// exit code after printing the reason, since the caller adds no text. It runs before the event
// loop, and its exceptions are sorted out by Run.
std::optional<int> InstallExecutorSilent::ChooseProduct(QString& productId, QString& version, QString& language)
{
    if (const int loaded = LoadConfigurationManifests(); loaded != success) {
        FailureReport::PrintEarlyFailure();
        return loaded;
    }

    if (installMode == InstallMode::Remove) {
        CheckExecutableAhead();
    }

    // Only an install needs the licence. A missing option and any value other than acceptance are
    // treated alike, and the check comes before the package is loaded, so a refusal costs no
    // loading time.
    if (installMode == InstallMode::Install &&
        (!parser->IsSet(Parser::Eula) ||
         parser->ParseEulaAcceptance(parser->GetValue(Parser::Eula)) != Core::CommandLine::EulaAcceptCode::Accept)) {
        PrintError(Strings::SilentErrorDescriptionEULANotAccepted);
        FailureReport::PrintEarlyFailure();
        return invalidCommandLine;
    }

    const QString requested = parser->GetValue(Parser::DownloadCache);
    QString current;
    switch (RequestDownloadCache(*installer, requested, current)) {
    case DownloadCacheRequest::Changed:
        Print(Strings::SilentMessageDownloadCacheLocationChanged, requested);
        break;
    // A locked location is no refusal: the user is told the requested and the current one, and the
    // run goes on.
    case DownloadCacheRequest::Locked:
        Print(Strings::SilentMessageDownloadCacheLocationIsLocked, requested, current);
        break;
    case DownloadCacheRequest::Unchanged:
        break;
    }

    if (parser->IsSet(Parser::PackagePath)) {
        const QString path = parser->GetValue(Parser::PackagePath);
        Log::LogInfo(QString("Package path is set. Loading package from '%1'").arg(path));
        try {
            installer->LoadPackage(path);
        } catch (const Core::CoreException& exception) {
            Log::LogError(QString("<Installer> The package '%1' was not loaded: %2").arg(path, exception.GetReason()));
            PrintError(Strings::SilentMessageFailLoadPackage, path);
            FailureReport::PrintEarlyFailure(exception.GetReason());
            return failure;
        }
    }
    Log::LogInfo("Load installer cache");
    installer->LoadInstallerCache();

    productId = parser->GetValue(Parser::ProductId);
    version = parser->GetValue(Parser::ProductVersion);
    language = parser->GetValue(Parser::ProductLanguage);
    if (productId.isEmpty()) {
        // Asked only without an id on the command line. It receives all three variables, so the
        // version and language can be taken from the configuration as well.
        installer->GetActiveProductFromDownloadConfig(productId, version, language);
    }
    if (productId.isEmpty()) {
        PrintError(Strings::SilentErrorDescriptionProductIDIsNotSet);
        FailureReport::PrintEarlyFailure();
        return invalidCommandLine;
    }

    // These four modes work on an installed product, so a missing version is looked up among the
    // installed ones. One version is taken, and several are listed and refused. With none the
    // version stays empty, and SetActiveProduct gives the answer. The same version in two
    // languages counts once.
    if (version.isEmpty() && (installMode == InstallMode::Modify || installMode == InstallMode::Repair ||
                              installMode == InstallMode::Remove || installMode == InstallMode::Update)) {
        QList<Core::Version> versions;
        for (const std::shared_ptr<ProductUIModel>& product : installer->GetInstalledProducts()) {
            const Index index = product->GetIndex();
            if (std::get<0>(index) == productId && !versions.contains(std::get<1>(index))) {
                versions << std::get<1>(index);
            }
        }
        if (versions.size() == 1) {
            version = versions.first().ToString();
            Log::LogInfo(QString("A unique version of the product has been found %1, continuing with it").arg(version));
        } else if (versions.size() > 1) {
            PrintError(Strings::SilentMessageFailAmbiguousVersions, QString::number(versions.size()));
            for (const Core::Version& installed : versions) {
                ConsoleWriter::Error(QString("        %1").arg(installed.ToString()), true);
            }
            FailureReport::PrintEarlyFailure();
            return failure;
        }
    }

    if (version.isEmpty() && (installMode == InstallMode::Install || installMode == InstallMode::Download)) {
        // Without --product-ver the one version the package holds is meant;
        // of several, the user chooses.
        QStringList known;
        for (const ComponentBaseInfo& product : installer->GetProductsBaseInfo()) {
            const auto& [id, productVersion, productLanguage] = product.GetIndex();
            // An empty language matches each entry, and a given one is compared without regard to
            // case. With 1.0 in "en" and "ja" and 2.0 in "en", the language "JA" leaves only 1.0,
            // which is taken. Without a language, both 1.0 and 2.0 remain and the user has to
            // choose.
            if (id == productId && (language.isEmpty() || productLanguage.compare(language, Qt::CaseInsensitive) == 0) &&
                !known.contains(productVersion.ToString())) {
                known << productVersion.ToString();
            }
        }
        if (known.size() == 1) {
            version = known.first();
            Log::LogInfo(QString("No product version is given; the package holds one: %1").arg(version));
        } else if (known.size() > 1) {
            PrintError(Strings::SilentErrorDescriptionProductVersionIsNeeded, productId, known.join(", "));
            FailureReport::PrintEarlyFailure();
            return invalidCommandLine;
        }
    }

    return std::nullopt;
}

// The first call decides the exit code and later ones are ignored, so a late failure cannot
// overwrite a cancel or the other way round. The code is stored before the signal is emitted,
// because FinalizeInstallation chooses its texts by it.
void InstallExecutorSilent::Complete(int code)
{
    if (completed) {
        return;
    }
    completed = true;
    awaitingRollback = false;
    returnCode = code;
    emit InstallationCompleted();
}

// Shared end of a lost connection and a failed payload. The guard lets several failing downloads
// start one rollback only. The run is not completed here but in ProceedInstallationCompleteEvent,
// when the facade reports the end of the rollback.
void InstallExecutorSilent::FailDuringInstallation()
{
    if (completed || awaitingRollback) {
        return;
    }
    returnCode = failure;
    installer->SendStatistics(ExecutionStatus::Cancel);
    // What ran already is undone before the run ends; the facade reports the
    // end of the rollback as the end of the installation.
    awaitingRollback = true;
    installer->StartRollback();
}

// First step inside the event loop. It checks the product's own prerequisites, selects the
// components, applies the custom properties and the folder, and then starts what the mode needs.
// The order matters because the later prerequisite checks depend on the component selection.
void InstallExecutorSilent::LoadProductUnifiedPackagesComplete(bool ok)
{
    Log::LogInfo("Load product unified packages completed.");
    if (completed) {
        // Cancelled while loading: the transfers were abandoned, which is
        // no failure to tell.
        return;
    }
    if (!ok) {
        // A load that knows its reason says it (with the failure's other
        // reasons); the general line is for one that does not.
        if (installer->GetUserInterfaceErrors().isEmpty()) {
            PrintError(Strings::SilentMessageFailLoadPackages);
        }
        Complete(failure);
        return;
    }
    // The check has already printed the reason and completed the run when it returns false.
    if (!CheckActiveProductPrerequsites()) {
        return;
    }
    if ((installMode == InstallMode::Install || installMode == InstallMode::Modify) && !SetComponentsToInstall()) {
        PrintError(Strings::SilentMessageFailSelectComponents);
        Complete(invalidCommandLine);
        return;
    }
    ProcessCustomProperties();

    if (installMode == InstallMode::Install && parser->IsSet(Parser::InstallDir)) {
        connect(installer.get(), &IInstaller::InstallationLocationProcessed, this,
                &InstallExecutorSilent::InstallationLocationProcessed,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
        // On the command line a relative folder is the shell's: it counts
        // from the folder the installer was started in.
        installer->SetInstallationLocation(
            QDir::cleanPath(QDir::current().absoluteFilePath(parser->GetValue(Parser::InstallDir))));
        // The run goes on in InstallationLocationProcessed, which starts the prerequisite checks
        // once the folder has been accepted. Falling through would start them before that.
        return;
    }
    if (installMode == InstallMode::Update) {
        Print(Strings::SilentMessageCheckUpdateStarted);
        installer->StartProductUpdateCheck();
    } else if (installMode == InstallMode::Download) {
        if (parser->IsSet(Parser::DownloadDir)) {
            const QString folder = parser->GetValue(Parser::DownloadDir);
            Log::LogInfo(QString("Setting download directory to '%1'").arg(folder));
            installer->SetDownloadLocation(folder);
        }
        Print(StartTextOf(installMode));
        // Downloads skip the two prerequisite steps, so the flag that CheckPrerequisitesResponse
        // sets for other modes is set here. It has to be true before the start, because Cancel
        // uses it to decide whether a rollback is needed.
        installationStarted = true;
        installer->StartInstallation();
    } else {
        installer->CheckPrerequisitesAfterComponentSelection();
    }
    returnCode = success;
}

// Only Changed lets the run go on, with the prerequisite checks. Each other status prints its
// reason, leaves the switch and ends the run as failed.
void InstallExecutorSilent::InstallationLocationProcessed(SetLocationStatus status, const QString& currentLocation,
                                                          const QString& requestedPath,
                                                          const QString& restrictedSymbolsMessage,
                                                          MetaVariables::MetaVariablesManager* metaVariables)
{
    switch (status) {
    case SetLocationStatus::Changed:
        installer->CheckPrerequisitesAfterComponentSelection();
        returnCode = success;
        return;
    case SetLocationStatus::Skipped:
    case SetLocationStatus::FailedInternalError:
    // Only the window refuses a folder that holds files.
    case SetLocationStatus::FailedDirectoryHoldsFiles:
        PrintError(Strings::SilentMessageFailSetInstallationDirectoryInternalError, requestedPath);
        break;
    case SetLocationStatus::FailedDirectoryLocked: {
        // Without a variables manager, or with an empty value in it, the product that locks the
        // folder is unknown, and the general text is used instead.
        const QString product =
            metaVariables ? metaVariables->GetValue(Core::productLockDirectoryVariableName).toString() : QString();
        if (product.isEmpty()) {
            PrintError(Strings::SilentMessageFailSetInstallationDirectoryLockedGeneral, requestedPath, currentLocation);
        } else {
            PrintError(Strings::SilentMessageFailSetInstallationDirectoryLockedByProduct, requestedPath, currentLocation,
                  product);
        }
        break;
    }
    case SetLocationStatus::FailedInsufficientPermissions:
        PrintError(Strings::SilentMessageFailSetInstallationDirectoryInsufficientPermissions, requestedPath);
        break;
    case SetLocationStatus::FailedNoDirectory:
        PrintError(Strings::SilentMessageFailSetInstallationDirectoryNoDirectory, requestedPath);
        break;
    case SetLocationStatus::NotAllowedSymbolsInPath:
        PrintError(Strings::SilentMessageFailSetInstallationDirectoryNotAllowedSymbolsInPath, requestedPath,
              restrictedSymbolsMessage);
        break;
    case SetLocationStatus::FailedDirectoryOccupied:
        PrintError(Strings::SilentMessageFailSetInstallationDirectoryOccupiedByInstance, requestedPath);
        break;
    case SetLocationStatus::FailedDirectoryReserved:
        PrintError(Strings::SilentMessageFailSetInstallationDirectoryReserved, requestedPath);
        break;
    case SetLocationStatus::FailedCannotCreate:
        PrintError(Strings::SilentMessageFailSetInstallationDirectoryCannotCreate, requestedPath,
                   restrictedSymbolsMessage);
        break;
    case SetLocationStatus::FailedRelativePath:
        PrintError(Strings::SilentMessageFailSetInstallationDirectoryRelative, requestedPath);
        break;
    }
    Complete(failure);
}

// Joins the two rounds of checks. The result after the component selection starts the round before
// the installation, and the result of that round starts the installation itself. The guard drops
// answers that arrive after the run has ended or while a rollback is on its way.
void InstallExecutorSilent::CheckPrerequisitesResponse(DataModel::PreRequisiteSequence sequence)
{
    if (completed || awaitingRollback) {
        return;
    }
    if (sequence == DataModel::PreRequisiteSequence::afterComponentSelection) {
        if (CheckPrerequsites()) {
            installer->CheckPrerequisitesBeforeInstall();
        }
    } else if (sequence == DataModel::PreRequisiteSequence::beforeInstall) {
        if (CheckPrerequsites()) {
            TellComponentsLeftOut();
            Print(StartTextOf(installMode));
            // Set before the call, so that a cancel from now on goes through the rollback.
            installationStarted = true;
            installer->StartInstallation();
        }
    }
}

// Looks at the prerequisites of the product as a whole, before any component is selected.
// CheckPrerequsites below asks the facade for the results of the later rounds instead.
bool InstallExecutorSilent::CheckActiveProductPrerequsites()
{
    return StopOnCriticalPrerequisites(
        installer->GetPrerequisitesForActiveProduct(DataModel::PreRequisiteType::critical),
        installer->GetPrerequisitesForActiveProduct(DataModel::PreRequisiteType::warning));
}

bool InstallExecutorSilent::CheckPrerequsites()
{
    return StopOnCriticalPrerequisites(installer->GetCriticalPrerequisites(), installer->GetWarningPrerequisites());
}

// Returns true when the run may go on and false when it was stopped, so callers only have to
// return on false. Warnings alone are printed and do not stop the run. If there are critical
// results, only those are printed, and the run ends as failed.
bool InstallExecutorSilent::StopOnCriticalPrerequisites(const QList<PreRequisiteResult>& critical,
                                                        const QList<PreRequisiteResult>& warnings)
{
    if (critical.isEmpty()) {
        if (!warnings.isEmpty()) {
            PrintPrerequsitesToConsole(warnings, false);
        }
        return true;
    }
    PrintPrerequsitesToConsole(critical, true);
    PrintError(Strings::SilentMessageFailPrerequisites);
    installer->SendStatistics(ExecutionStatus::Cancel);
    Complete(failure);
    return false;
}

// Critical results go to the standard error and warnings to the standard output. The same message
// from several prerequisites is printed once.
void InstallExecutorSilent::PrintPrerequsitesToConsole(const QList<PreRequisiteResult>& results, bool failed)
{
    const auto print = [failed](const QString& text) {
        if (failed) {
            ConsoleWriter::Error(text, true);
        } else {
            ConsoleWriter::Message(text, true);
        }
    };
    for (const PreRequisiteResult& result : PreRequisiteManager::RemoveDuplicatedPrerequisiteMessages(results)) {
        if (!result.GetTitle().isEmpty()) {
            print(result.GetTitle());
        }
        if (!result.GetDescription().isEmpty()) {
            print(result.GetDescription());
        }
    }
}

// Called at the end of an installation, of a rollback and of an update download, so the flags have
// to tell which one it was. The order of the tests matters: first the cancelled run, then the
// rollback after a failed download, then repeated reports, and last the plain result.
void InstallExecutorSilent::ProceedInstallationCompleteEvent(ExecutionStatus status)
{
    // A cancelled run gets the cancel code only if it really ended as cancelled or rolled back. If
    // it still succeeded, it goes on below as a success, and if it ended with another status, it
    // is a failure.
    if (cancelRequested && !completed && (status == ExecutionStatus::Cancel || status == ExecutionStatus::Rollback)) {
        Log::LogInfo(QString("<Installer> The cancelled run ended with status %1.").arg(static_cast<int>(status)));
        Complete(cancel);
        return;
    }
    // After a cancel the run waits for its end as well: one that still ended
    // successfully (the stop came after its last change) is a completed one.
    if (awaitingRollback && !cancelRequested) {
        Log::LogInfo("<Installer> The installation ended after a download failure.");
        Complete(failure);
        return;
    }
    if (completed) {
        return;
    }
    // SuccessWithFail counts as a success for the exit code.
    if (status != ExecutionStatus::Success && status != ExecutionStatus::SuccessWithFail) {
        Complete(failure);
        return;
    }
    returnCode = success;
    if (cancelRequested) {
        Print(Strings::SilentMessageCancelAfterLastChange);
    }
    if (installMode == InstallMode::Update) {
        QStringList arguments = parser->GetUpdateModeParametersList();
        // ChooseProduct demands the licence only for an install, so an update can arrive here
        // without the option. It is added for the process that carries out the update.
        if (!parser->IsSet(Parser::Eula)) {
            arguments << QString("--%1").arg(Parser::Eula) << QStringLiteral("accept");
            Log::LogInfo("Fill update acceptance");
        }
        Log::LogInfo("Installer: silent mode: Begin product update");
        // The update runs in the bootstrapper: one that cannot be started
        // has updated nothing.
        if (installer->InstallProductUpdate(arguments, false) != ExecutionStatus::Success) {
            Log::LogError("Installer: silent mode: the product update could not be started.");
            Complete(failure);
            return;
        }
    } else if (installMode == InstallMode::Install) {
        Print(Strings::SilentMessageInstalledLocation,
              QDir::toNativeSeparators(installer->GetActiveProductInstallationLocation()));
    }
    Complete(success);
}

void InstallExecutorSilent::CancelOnSignal(int signalNumber)
{
    Log::LogWarning(QString("<Installer> Signal %1 received: the run is cancelled.").arg(signalNumber));
    Cancel();
}

// Cancel ignores a second request, so it does no harm if the signal itself has already cancelled
// the run. Without a signal number the log says that the checks were abandoned.
void InstallExecutorSilent::CancelOnCalledOffChecks(DataModel::PreRequisiteSequence sequence)
{
    const int signalNumber = Core::Platform::TerminationSignals::FirstReceived();
    Log::LogWarning(QString("<Installer> The checks of sequence %1 are called off (%2): the run is cancelled.")
                        .arg(DataModel::ValueOf(sequence))
                        .arg(signalNumber != 0 ? QString("signal %1").arg(signalNumber) : QString("abandoned")));
    Cancel();
}

// Tells three situations apart. A failure that is being rolled back keeps its outcome, a run that
// has not started its installation ends at once, and a running installation is rolled back first.
// Repeated requests return at the top.
void InstallExecutorSilent::Cancel()
{
    if (completed || cancelRequested) {
        return;
    }
    // cancelRequested stays false here, so ProceedInstallationCompleteEvent still ends the run as
    // a failure. The message is printed once, however many signals follow.
    if (awaitingRollback || failureRollingBack) {
        // A failure is being rolled back already; its end ends the run,
        // with the failure's reasons.
        Log::LogInfo("<Installer> A rollback is in progress; the run ends with it.");
        if (!failureRollbackSaid) {
            failureRollbackSaid = true;
            Print(Strings::SilentMessageSignalDuringFailureRollback);
        }
        return;
    }
    cancelRequested = true;
    if (!installationStarted) {
        Print(Strings::SilentMessageRunCancelling);
        // A manifest, signature or update being fetched is not waited for:
        // the process ends once its threads have let go of them. Nor is a
        // check's program (a prerequisite checker): it is ended, with what
        // it started, before the process ends.
        installer->AbandonTransfers();
        // Each program that was ended is named to the user, because it may have been in the middle
        // of something when it was stopped.
        for (const Core::Utils::EndedProgram& program : Core::Utils::EndBoundedRuns()) {
            Log::LogWarning(QString("<Installer> The program '%1' (process %2) is ended: the run does not wait for it.")
                                .arg(program.program, QString::number(program.pid)));
            Print(Strings::SilentMessageWaitedForProgramEnded, QDir::toNativeSeparators(program.program),
                  QString::number(program.pid));
        }
        Complete(cancel);
        return;
    }
    Print(installMode == InstallMode::Remove   ? Strings::SilentMessageRunCancellingRemoval
          : installMode == InstallMode::Repair ? Strings::SilentMessageRunCancellingRepair
          : installMode == InstallMode::Modify   ? Strings::SilentMessageRunCancellingModification
          : installMode == InstallMode::Download ? Strings::SilentMessageRunCancellingDownload
                                                 : Strings::SilentMessageRunCancellingInstallation);
    SaySecondSignalEnd();
    // The facade lets the back-end run in progress end, then undoes what
    // this run did; it reports the end as the end of the installation.
    awaitingRollback = true;
    // With cancelRequested and awaitingRollback both set, download failures and check results that
    // arrive during the rollback are ignored. The end is then judged by
    // ProceedInstallationCompleteEvent.
    installer->StartRollback();
}

void InstallExecutorSilent::ConnectionError()
{
    // Tested before printing, so that a connection lost during a cancel or a rollback is not told
    // as a new failure.
    if (completed || awaitingRollback) {
        return;
    }
    PrintError(Strings::SilentMessageConnectionError);
    FailDuringInstallation();
}

void InstallExecutorSilent::PayloadDownloadFailed(const QString& text)
{
    // Done before the guard, so that the waiting notice does not name an address that has already
    // failed, even while a rollback runs.
    waitedFor.removeAll(text);
    if (completed || awaitingRollback) {
        return;
    }
    PrintError(Strings::CLIRetryDownloadConfirmationText);
    // The address that was asked: after --download-url-replacement, not the
    // one the manifest gives.
    ConsoleWriter::Error(Core::DownloadManager::URLReplacer::instance().GetReplacedUrl(text), true);
    FailDuringInstallation();
}

void InstallExecutorSilent::ProductUpdatesChecked(ExecutionStatus status, QMap<Index, DataModel::Display> updates)
{
    if (completed) {
        return;
    }
    if (status != ExecutionStatus::Success) {
        PrintError(Strings::SilentMessageCheckUpdateFailed);
        Complete(failure);
        return;
    }
    const std::unique_ptr<ProductUIModel> active = installer->GetActiveProductModel();
    // No active product and no update for it end alike, with the cancel code. As cancelRequested
    // is false, Run then prints that no updates were found.
    if (!active || !updates.contains(active->GetIndex())) {
        Complete(cancel);
        return;
    }
    Print(Strings::SilentMessageDownloadUpdate);
    // The update is not started here: the update branch of ProceedInstallationCompleteEvent does
    // that after a successful end is reported.
    installer->StartProductUpdateDownload(active->GetIndex());
}

// Runs queued after Complete and prints what suits the code: the reasons, the support text and the
// log file for a failure, and only the log folder for a success or a cancel. Another code, such as
// that of an invalid command line, gets the short report that early refusals use.
void InstallExecutorSilent::FinalizeInstallation()
{
    Log::LogInfo("Finalize Installation");
    if (returnCode == failure) {
        FailureReport::PrintReasons();
        ConsoleWriter::Error(installer->GetUserInterfaceErrorsSupportMessage(true), true);
        FailureReport::PrintLogFile();
    } else if (returnCode == success || returnCode == cancel) {
        FailureReport::PrintLogFolder(false);
    } else {
        FailureReport::PrintEarlyFailure();
    }
    // Set before the counter is read, while the handler in Run lowers the counter before it reads
    // this flag. Whichever comes second sees the other's change, so a sending that finishes at
    // this moment cannot leave the loop waiting for the time-out. If both see it, the second quit
    // changes nothing.
    finalizing.store(true);
    if (statisticsPending.load() <= 0) {
        Log::LogInfo("No statistics are being sent");
        QCoreApplication::quit();
        return;
    }
    // A sending on its way ends the run when it finishes (see Run), or the
    // wait for it expires.
    QTimer::singleShot(statisticsWaitMs, this, [] {
        Log::LogInfo("Statistics wait timeout expired");
        QCoreApplication::quit();
    });
}

} // namespace ZolvaInstaller::InstallClient
