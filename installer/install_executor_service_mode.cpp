/*
 * Answers one listing request on the console and turns the outcome into the exit code. Run starts
 * a thread that watches for signals, and Answer then works through the request in the calling
 * thread: configuration manifests, an optional package, the installer cache, and finally the
 * listing asked for. On a signal the watching thread breaks off whatever Answer waits for, and
 * Answer notices it at its next call of CutShort, between two steps. The two threads share the
 * list of ended programs, which a mutex guards; the cutShort flag belongs to the answering thread
 * alone and decides whether Run reports a cancel.
 */
#include "installer/install_executor_service_mode.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "core/platform/termination_signals.h"
#include "core/utils/console_writer.h"
#include "database/sqlite/sqlite_database.h"
#include "datamodel/manifest.h"
#include "installclient/facade/i_installer.h"
#include "installclient/package/component_base_info.h"
#include "installclient/package/product_ui_model.h"
#include "installer/console_print.h"
#include "installer/failure_report.h"
#include "installer/product_text.h"
#include "installer/signal_watch_thread.h"
#include "installer/user_visible_strings.h"

#include <QDir>

#include <algorithm>
#include <exception>

#include <signal.h>

namespace ZolvaInstaller::InstallClient {

using Core::Log;
using Core::Utils::ConsoleWriter;
using Strings = InstallerStrings;

namespace {

constexpr int successCode = static_cast<int>(Core::ReturnCode::Success);
constexpr int failureCode = static_cast<int>(Core::ReturnCode::Error);
// A request that leaves open which product is meant gets the code of an invalid command line, so a
// script can tell it from a listing that failed.
constexpr int undecidedCode = static_cast<int>(Core::ReturnCode::InvalidCommandLine);
constexpr int cancelCode = static_cast<int>(Core::ReturnCode::Cancel);

// The signal as the user or a service manager sent it.
QString SignalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    // A number other than the three above is still told, for example as "signal 12".
    default:
        return QString("signal %1").arg(signalNumber);
    }
}

// The column names and values of the tables are read by scripts, so they
// stay as they are in every language.
const QString idColumn = QStringLiteral("ID");
const QString versionColumn = QStringLiteral("Version");
const QString installedColumn = QStringLiteral("Installed");
const QString nameColumn = QStringLiteral("Name");
const QString treeColumn = QStringLiteral("Tree");

void PrintTable(const ConsoleWriter::Rows& rows)
{
    ConsoleWriter::Table(rows, '=', true);
    ConsoleWriter::Hold();
}

// Id, version, installed flag and name of each entry below the header; for
// a tree, its shape first, in a column of its own.
void PrintInfoTable(const QList<ComponentBaseInfo>& infos, bool tree)
{
    // Header and rows are built in the same order, and the tree column is prepended to both, so a
    // column added to one has to be added to the other at the same place.
    ConsoleWriter::Row header{idColumn, versionColumn, installedColumn, nameColumn};
    if (tree) {
        header.prepend(treeColumn);
    }
    ConsoleWriter::Rows rows{header};
    for (const ComponentBaseInfo& info : infos) {
        // The language is unpacked but not shown, so entries that differ only in their language
        // give rows with the same ID and version.
        const auto& [id, version, language] = info.GetIndex();
        ConsoleWriter::Row row{id, version.ToString(),
                               info.IsComponentInstalled() ? QStringLiteral("true") : QStringLiteral("false"),
                               info.GetComponentName()};
        if (tree) {
            row.prepend(info.GetTreeShape());
        }
        rows.append(row);
    }
    PrintTable(rows);
}

} // namespace

// The signal handling is created here because Run hands a reference to it to the watching thread,
// so it has to exist before Run begins.
InstallExecutorServiceMode::InstallExecutorServiceMode(std::unique_ptr<Parser> parser, int argc, char** argv)
    : InstallExecutor(std::move(parser), argc, argv)
{
    CreateCoreApplication();
    terminationSignals = std::make_unique<Core::Platform::TerminationSignals>();
}

// The facade pointer is inherited, and C++ destroys the members of a base class after those of the
// derived class. Without the explicit reset, terminationSignals would therefore go first.
InstallExecutorServiceMode::~InstallExecutorServiceMode()
{
    // The facade goes while the termination signals are still handled: its
    // worker may still wait for a program (a prerequisite checker), which
    // a second signal must end with this process.
    installer.reset();
}

// The inner block ends the life of the watch before the outcome is judged. After it, cutShort
// takes precedence over the code that Answer returned.
int InstallExecutorServiceMode::Run()
{
    int code = successCode;
    {
        // Everything here runs in this thread without an event loop, so the
        // signals are watched for on another one while the answer is made.
        SignalWatchThread watch(*terminationSignals, [this](int signalNumber) { EndWaitsOnSignal(signalNumber); });
        try {
            code = Answer();
        } catch (const std::exception&) {
            // A download that was abandoned or a program that was ended
            // fails what waited for it: the signal is the reason.
            watch.Stop();
            // CutShort also sets the flag here. The exception is then dropped and code is still 0,
            // but Run ends through Cancelled below; without a signal the exception goes on to the
            // caller.
            if (!CutShort()) {
                throw;
            }
        }
    }
    const int signalNumber = Core::Platform::TerminationSignals::FirstReceived();
    // The flag is tested, not the signal number: a signal that arrives after the last CutShort
    // call leaves the flag false, and the finished listing keeps its own code.
    if (cutShort) {
        return Cancelled(signalNumber);
    }
    if (signalNumber != 0) {
        // The answer was complete before the signal could stop it.
        Log::LogInfo(QString("<Installer> Signal %1 came once the answer was complete; the run ends with it.")
                         .arg(signalNumber));
    }
    return code;
}

// Each kind of wait is ended by its own call: transfers by the facade, busy waits by the database
// class, and running programs by EndBoundedRuns. The answering thread then gets an error or an
// incomplete result from what it was waiting for, and it is left to that thread to recognise the
// signal as the cause.
void InstallExecutorServiceMode::EndWaitsOnSignal(int signalNumber)
{
    Log::LogWarning(QString("<Installer> Signal %1 received: the listing is cancelled; what it waits for is ended.")
                        .arg(signalNumber));
    installer->AbandonTransfers();
    Core::Database::SqliteDatabase::AbandonBusyWaits();
    const QList<Core::Utils::EndedProgram> ended = Core::Utils::EndBoundedRuns();
    for (const Core::Utils::EndedProgram& program : ended) {
        Log::LogWarning(QString("<Installer> The program '%1' (process %2) is ended: the run does not wait for it.")
                            .arg(program.program, QString::number(program.pid)));
    }
    // The lock is taken only for the append, after the programs have been ended and logged.
    // Cancelled reads the list under the same mutex.
    const std::lock_guard<std::mutex> guard(endedMutex);
    endedPrograms.append(ended);
}

// A call is a decision and not just a question: once it has seen a signal, Run ends cancelled
// whatever Answer returns. It therefore belongs after a step that may have been broken off and
// before its result is judged. A call placed after a table was printed would turn a complete
// answer into a cancelled one.
bool InstallExecutorServiceMode::CutShort()
{
    cutShort = cutShort || Core::Platform::TerminationSignals::FirstReceived() != 0;
    return cutShort;
}

int InstallExecutorServiceMode::Cancelled(int signalNumber)
{
    Log::LogWarning(QString("<Installer> Signal %1 received: the run is cancelled.").arg(signalNumber));
    // On the standard error: what a script reads from the standard output
    // stays the answer.
    PrintError(Strings::ServiceMessageListingCancelled, SignalName(signalNumber));
    const std::lock_guard<std::mutex> guard(endedMutex);
    // as_const keeps the loop from detaching the list, which Qt containers may do when a non-const
    // one is iterated.
    for (const Core::Utils::EndedProgram& program : std::as_const(endedPrograms)) {
        PrintError(Strings::SilentMessageWaitedForProgramEnded, QDir::toNativeSeparators(program.program),
                   QString::number(program.pid));
    }
    FailureReport::PrintLogFolder(true);
    return cancelCode;
}

// The requests are tried in a fixed order, so of several given together the first one wins:
// consent text, instances, products, and components when none of these is set. Each return of
// cancelCode follows a CutShort that was true, so Run replaces it by the full cancel report.
int InstallExecutorServiceMode::Answer()
{
    // The consent text needs nothing of the configuration.
    if (parser->IsSet(Parser::ShowZolvaSWImprovementProgramConsent)) {
        ShowYopaText();
        return successCode;
    }

    if (const int loaded = LoadConfigurationManifests(); loaded != successCode) {
        FailureReport::PrintEarlyFailure();
        return loaded;
    }

    // Stays empty without a package path; ListComponents then falls back on the installed
    // products.
    QList<ComponentBaseInfo> packageProducts;
    if (parser->IsSet(Parser::PackagePath)) {
        const QString path = parser->GetValue(Parser::PackagePath);
        Log::LogInfo(QString("Package path is set. Loading package from '%1'").arg(path));
        // A package that cannot be loaded ends the run with the reason.
        installer->LoadPackage(path);
        // Before the installer cache adds the installed products.
        packageProducts = installer->GetProductsBaseInfo();
    }
    if (CutShort()) {
        return cancelCode;
    }
    // This listing returns before the installer cache is loaded. A package path given with it is
    // still loaded first, so a package that cannot be loaded ends this request as well.
    if (parser->IsSet(Parser::ListInstances)) {
        return ListInstances();
    }

    Log::LogInfo("Load installer cache");
    installer->LoadInstallerCache();
    if (CutShort()) {
        return cancelCode;
    }
    return parser->IsSet(Parser::ListProducts) ? ListProducts() : ListComponents(packageProducts);
}

void InstallExecutorServiceMode::ShowYopaText()
{
    Log::LogInfo("<Installer> >>> Show Yopa mode");
    const QString text = installer->GetYopaPlainText();
    Log::LogInfo(QString("Yopa text requested by user. Message provided: %1").arg(text));
    ConsoleWriter::Message(text, false);
}

int InstallExecutorServiceMode::ListInstances()
{
    Log::LogInfo("Get list of installer instances");
    QList<QString> ids = installer->GetInstancesIds();
    Print(Strings::CLIListOfInstances);
    // The default instance is where a run without "--instance" installs, so
    // it is listed on a machine that has none yet too.
    if (!ids.contains(QString())) {
        ids.append(QString());
    }
    // By code unit, so the default instance (the empty id) comes first.
    std::sort(ids.begin(), ids.end());
    // For the ids "b", "B" and the empty one, the lines are the default in parentheses, then B,
    // then b, because 'B' (0x42) sorts before 'b' (0x62).
    for (const QString& id : ids) {
        ConsoleWriter::Message(
            id.isEmpty() ? "(" + Core::UserVisibleStringsBase::Translate(Strings::CLIDefault) + ")" : id, true);
    }
    return successCode;
}

int InstallExecutorServiceMode::ListProducts()
{
    const QList<ComponentBaseInfo> products = installer->GetProductsBaseInfo();
    // Tested before the list is looked at: a wait that was broken off can leave it empty, and that
    // must not be reported as having no products.
    if (CutShort()) {
        return cancelCode;
    }
    if (products.isEmpty()) {
        PrintError(parser->IsSet(Parser::PackagePath) ? Strings::SilentMessageFailLoadPackages
                                                      : Strings::NoProductsInstalled);
        FailureReport::PrintEarlyFailure();
        return failureCode;
    }
    PrintInfoTable(products, false);
    return successCode;
}

// Lets a user leave out the language when it is unambiguous. If 1.0 of a product is known in "en"
// only, the result is "en"; if it is known in "en" and "ja", the result is empty and
// ListComponents passes the empty language on to SetActiveProduct.
QString InstallExecutorServiceMode::KnownLanguage(const QString& id, const QString& version) const
{
    Core::Version wanted;
    try {
        wanted = Core::Version(version);
    } catch (const Core::CoreException&) {
        // A text that is no version names no installed product.
        return QString();
    }
    QStringList languages;
    for (const ComponentBaseInfo& product : installer->GetProductsBaseInfo()) {
        const auto& [productId, productVersion, productLanguage] = product.GetIndex();
        // Versions are compared as parsed values, not as text, and a language met twice is counted
        // once.
        if (productId == id && productVersion == wanted && !languages.contains(productLanguage)) {
            languages.append(productLanguage);
        }
    }
    if (languages.size() != 1) {
        return QString();
    }
    Log::LogInfo(QString("The product %1 %2 is known in the language '%3' only, continuing with it")
                     .arg(id, version, languages.first()));
    return languages.first();
}

// Settles the id first, then the version, then the language, since each search needs the value
// found before it. Values from the command line come first, then the download configuration, then
// the package, then the installed products. Where several candidates remain, they are printed as a
// table and the run ends with undecidedCode, so the user can repeat the command with one of them.
int InstallExecutorServiceMode::ListComponents(const QList<ComponentBaseInfo>& packageProducts)
{
    QString id = parser->GetValue(Parser::ProductId);
    QString version = parser->GetValue(Parser::ProductVersion);
    QString language = parser->GetValue(Parser::ProductLanguage);

    // The configuration is asked only when no id was given. It receives all three variables, so
    // the version and language can come from there together with the id.
    if (id.isEmpty()) {
        installer->GetActiveProductFromDownloadConfig(id, version, language);
    }
    if (CutShort()) {
        return cancelCode;
    }
    if (id.isEmpty() && !packageProducts.isEmpty()) {
        QStringList ids;
        for (const ComponentBaseInfo& product : packageProducts) {
            // Distinct ids are counted, not entries: a package with A 1.0 and A 2.0 yields the
            // single id A, and the choice between the versions is left to the next step. As the
            // package list is not empty here, ids has a first element.
            if (!ids.contains(std::get<0>(product.GetIndex()))) {
                ids.append(std::get<0>(product.GetIndex()));
            }
        }
        if (ids.size() > 1) {
            PrintError(Strings::ListComponentsErrorDescriptionPackageProductIDIsNotSet);
            ConsoleWriter::Rows rows{{idColumn, versionColumn, nameColumn}};
            for (const ComponentBaseInfo& product : packageProducts) {
                rows.append({std::get<0>(product.GetIndex()), std::get<1>(product.GetIndex()).ToString(),
                             product.GetComponentName()});
            }
            PrintTable(rows);
            FailureReport::PrintEarlyFailure();
            return undecidedCode;
        }
        id = ids.first();
        Log::LogInfo(QString("The package holds the one product %1, continuing with it").arg(id));
    }
    QList<Core::Version> packageVersions;
    for (const ComponentBaseInfo& product : packageProducts) {
        // Only versions of the chosen id count, each once. A 1.0 in "en" and in "ja" gives one
        // version, which is taken; A 1.0 and A 2.0 give two, which the user has to choose from. If
        // the package does not hold the id, the list stays empty and the installed products are
        // searched below.
        if (std::get<0>(product.GetIndex()) == id && !packageVersions.contains(std::get<1>(product.GetIndex()))) {
            packageVersions.append(std::get<1>(product.GetIndex()));
        }
    }
    if (version.isEmpty() && packageVersions.size() > 1) {
        PrintError(Strings::ListComponentsErrorDescriptionPackageProductVersionIsNotSet, id);
        ConsoleWriter::Rows rows{{idColumn, versionColumn}};
        for (const Core::Version& packageVersion : packageVersions) {
            rows.append({id, packageVersion.ToString()});
        }
        PrintTable(rows);
        FailureReport::PrintEarlyFailure();
        return undecidedCode;
    }
    if (version.isEmpty() && packageVersions.size() == 1) {
        version = packageVersions.first().ToString();
        Log::LogInfo(QString("The package holds the one version %1 of the product, continuing with it").arg(version));
    }
    if (id.isEmpty()) {
        const QList<std::shared_ptr<ProductUIModel>> installed = installer->GetInstalledProducts();
        if (installed.isEmpty()) {
            PrintError(Strings::ListComponentsErrorDescriptionProductIsNotSet);
            FailureReport::PrintEarlyFailure();
            return undecidedCode;
        }
        if (installed.size() > 1) {
            PrintError(Strings::ListComponentsErrorDescriptionProductIDIsNotSet);
            ConsoleWriter::Rows rows{{idColumn, versionColumn, nameColumn}};
            for (const std::shared_ptr<ProductUIModel>& product : installed) {
                const auto& [productId, productVersion, productLanguage] = product->GetIndex();
                rows.append({productId, productVersion.ToString(), product->GetName()});
            }
            PrintTable(rows);
            FailureReport::PrintEarlyFailure();
            return undecidedCode;
        }
        id = std::get<0>(installed.first()->GetIndex());
        Log::LogInfo(QString("Single installed product has been found %1, continuing with it").arg(id));
    }

    // Reached with an empty version when neither the command line, the configuration nor the
    // package settled it. An id that is not installed either leaves nothing to choose from and
    // ends the run as undecided.
    if (version.isEmpty()) {
        QList<Core::Version> versions;
        for (const std::shared_ptr<ProductUIModel>& product : installer->GetInstalledProducts()) {
            const auto& [productId, productVersion, productLanguage] = product->GetIndex();
            if (productId == id && !versions.contains(productVersion)) {
                versions.append(productVersion);
            }
        }
        if (versions.isEmpty()) {
            PrintError(Strings::ListComponentsErrorDescriptionProductIsNotSet);
            FailureReport::PrintEarlyFailure();
            return undecidedCode;
        }
        if (versions.size() > 1) {
            PrintError(Strings::ListComponentsErrorDescriptionProductVersionIsNotSet, id);
            ConsoleWriter::Rows rows{{idColumn, versionColumn}};
            for (const Core::Version& installedVersion : versions) {
                rows.append({id, installedVersion.ToString()});
            }
            PrintTable(rows);
            FailureReport::PrintEarlyFailure();
            return undecidedCode;
        }
        version = versions.first().ToString();
        Log::LogInfo(QString("A unique version of the product has been found %1, continuing with it").arg(version));
    }

    // The product is found only under its language too; without one given,
    // the language of the known product of that id and version is used,
    // when there is exactly one.
    if (language.isEmpty()) {
        language = KnownLanguage(id, version);
    }

    Log::LogInfo("Setting active product.");
    const int set = installer->SetActiveProduct(id, version, language, Core::InstallMode::ConsoleWriter);
    if (CutShort()) {
        return cancelCode;
    }
    // Only 3 (not found) and 4 (action not supported) stop the listing. Other answers go on to the
    // component query, whose empty result is handled separately.
    if (set == 3 || set == 4) {
        const QString product = ProductText(installer->GetProductsBaseInfo(), id, version, language);
        PrintError(set == 3 ? Strings::SilentErrorDescriptionActiveProductIsNotFound
                            : Strings::SilentErrorDescriptionActiveProductRequestedActionIsNotSupported,
                   product);
        FailureReport::PrintEarlyFailure();
        return failureCode;
    }

    const QList<ComponentBaseInfo> components = installer->GetComponentsBaseInfoTree();
    if (CutShort()) {
        return cancelCode;
    }
    // A product that loaded without an error but lists nothing has no
    // component that its packager made visible.
    if (components.isEmpty() && Core::Log::GetUserInterfaceErrors().isEmpty() && installer->GetActiveProductModel()) {
        PrintError(Strings::SilentMessageNoVisibleComponent,
                   ProductText(installer->GetProductsBaseInfo(), id, version, language));
        FailureReport::PrintEarlyFailure();
        return failureCode;
    }
    // What is left here is an empty list with recorded errors or without an active product, so it
    // is told as a failed load and not as a product without visible components.
    if (components.isEmpty()) {
        PrintError(Strings::SilentMessageFailLoadPackages);
        FailureReport::PrintEarlyFailure();
        return failureCode;
    }
    PrintInfoTable(components, true);
    return successCode;
}

} // namespace ZolvaInstaller::InstallClient
