// The installer program with a user inside: runs the program's graphical
// mode in this process, as its main does, and walks through the window while
// the program runs. Copied beside the installer in a test layout's bundle
// (the program finds its manifest from its own path), it is started with the
// installer's command line and these variables:
//
//   ZOLVA_GUI_WALK              install | cancel | retry | remove | modify | repair
//                               | location | default-folder | remove-cancelled
//                               | remove-stopped | repair-cancelled
//                               | modify-cancelled | download-cancelled
//                               | install-signalled | install-signalled-twice
//                               | welcome-signalled | earlier-run-finished
//                               | checker-closed | program-stopped | left-out
//                               | location-full | install-after-another
//                               (the walks below)
//   ZOLVA_GUI_WALK_SHOTS        the folder for the screenshots and their masks
//   ZOLVA_GUI_WALK_HELD         cancel: a file that appears once the server
//                               holds a payload of the running installation;
//                               remove-cancelled, remove-stopped,
//                               repair-cancelled, modify-cancelled,
//                               install-signalled(-twice): a file that holds
//                               the process id of the back end the test holds
//                               stopped, which the walk continues once it has
//                               cancelled; checker-closed: a file the
//                               component's prerequisite checker makes as it
//                               runs; program-stopped: a file that holds the
//                               process id of the package's program that
//                               stopped itself, which the walk continues;
//                               install-after-another: a file the walk makes
//                               once the welcome page shows and waits for the
//                               test to remove
//   ZOLVA_GUI_WALK_ADD          modify, modify-cancelled: the name of the
//                               component to add; left-out: of the optional
//                               component whose condition does not hold
//                               either
//   ZOLVA_GUI_WALK_DROP         modify: the name of the component to remove
//   ZOLVA_GUI_WALK_LEFT_OUT     left-out: the name of the component its
//                               install condition leaves out
//   ZOLVA_GUI_WALK_REFUSED      location: a folder that holds the user's files
//                               (none: no folder is refused)
//   ZOLVA_GUI_WALK_CHOSEN       location: the folder chosen (instead)
//   ZOLVA_GUI_WALK_KEYS         "1": the walk uses the keyboard only (Tab to
//                               each control, Space to use it)
//   ZOLVA_GUI_WALK_VOLATILE     a regular expression of run-specific text
//                               (the test folder's paths) besides sizes and
//                               versions, masked in every screenshot
//
// It ends with the program's exit code, or with WindowDriver::failureCode
// (and the reason on standard error) when the walk could not be done.
#include "installer/installer_program.h"
#include "tests/installer/gui_walk/helpers/window_driver.h"
#include "tests/support/window_settled.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

#include <signal.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {
namespace {

// The accessible names of the window's controls (qml/Constants/AccessibleNames.qml).
namespace Names {
const QString licence = "I accept the terms of the License Agreement";
const QString continueButton = "Continue";
const QString customize = "Customize";
const QString change = "Change";
const QString specifyInstallDir = "Specify the installation folder";
// "Cannot set requested target location: The folder already holds files (%1); ..."
const QRegularExpression holdsFiles(R"(^Cannot set requested target location: The folder already holds files \('notes\.txt'\))");
const QString consent = "I consent to the collection of my information";
const QString install = "Install";
const QString cancel = "Cancel";
const QString close = "Close";
const QString quit = "Quit";
const QString cancelQuestion = "Are you sure you want to cancel the installation?";
const QString quitQuestion = "Are you sure you want to quit the installer?";
const QString cancelled = "The installation was cancelled";
const QString toDashboard = "Go to installed products";
const QString productActions = "Modify";
const QString uninstall = "Uninstall";
const QString addRemove = "Add or remove components";
const QString next = "Next";
const QString repair = "Repair";
const QString repairQuestion = "Are you sure you want to repair this product?";
const QString removeQuestion = "Are you sure you want to remove this product?";
const QString remove = "Remove";
const QString cancelRemovalQuestion = "Are you sure you want to cancel the removal?";
const QString cancelRepairQuestion = "Are you sure you want to cancel the repair?";
const QString cancelAfterTheLastChange =
    "The cancel came after the last change: nothing was left to stop, so the action was completed.";
const QString removalCancelled = "The removal was cancelled";
const QString removalStops = "What it removed stays removed; the rest of the product may still be in place. Remove the "
                             "product again to finish the removal.";
const QString cancelModificationQuestion = "Are you sure you want to cancel the modification?";
const QString modificationCancelled = "The modification was cancelled";
const QString modificationStops = "The components this run added are removed again, those it removed stay removed; "
                                  "the product stays installed.";
const QString repairCancelled = "The repair was cancelled";
const QString repairStops = "The product stays installed. Repair it again to finish the repair.";
const QString checkingForUpdates = "Checking for updates...";
const QString downloadOnly = "Create a customized offline package";
const QString download = "Download";
const QString cancellingInstallation = "Cancelling the installation...";
const QString earlierRunsFinished = "What earlier runs left unfinished";
const QString cancelDownloadQuestion = "Are you sure you want to cancel the download?";
const QString downloadCancelled = "The download was cancelled";
const QString downloadKeeps = "The files downloaded so far stay in the download folder, but the offline package is not "
                              "complete. Download it again to complete it.";
// "%1 could not be downloaded. Try %2 of %3 begins in %4 s."
const QRegularExpression retryWaiting(R"(^core\.zip could not be downloaded\. Try 2 of 3 begins in \d+ s\.$)");
const QString leftOutBrief =
    "This component cannot be installed due to its install condition, which does not hold on this machine";
const QString leftOutFull = "The package installs this component only where its install condition holds, and it does "
                            "not hold on this machine (the log names the condition and its result).";
// "The run waits: the program '%1' (process %2) is stopped and the run goes on once it is continued (kill -CONT %2)."
const QRegularExpression programStopped(R"(^The run waits: the program '[^']*after\.sh[^']*' \(process (\d+)\) is )"
                                        R"(stopped and the run goes on once it is continued \(kill -CONT \1\)\.$)");
// The same line for the back end itself.
const QRegularExpression backEndStopped(R"(^The run waits: the program '[^']*/stowkeeper' \(process (\d+)\) is )"
                                        R"(stopped and the run goes on once it is continued \(kill -CONT \1\)\.$)");
} // namespace Names

constexpr int button = int(QAccessible::Button);

QString Variable(const char* name)
{
    return qEnvironmentVariable(name);
}

// Sizes ("12.5 KB"), versions of three or more parts, percentages, seconds
// counting down, the test server's address and what the caller names.
QRegularExpression RunSpecificText()
{
    QString pattern = R"(\d+([.,]\d+)?\s*(B|KB|MB|GB|bytes)\b|\d+\.\d+\.\d+|\d+\s*%|\b\d+ s\b|127\.0\.0\.1:\d+)";
    if (const QString extra = Variable("ZOLVA_GUI_WALK_VOLATILE"); !extra.isEmpty()) {
        pattern += "|" + extra;
    }
    return QRegularExpression(pattern);
}

// The installed-products page checks for product updates when it opens and
// shows that it does: its shots wait until the check has ended.
void WaitForDashboard(WindowDriver& walk)
{
    walk.WaitForPage("ProductsOverview");
    walk.WaitFor([&] { return !walk.HasControl(Names::checkingForUpdates); }, "the check for product updates to end");
}

// From the welcome page to a running installation: the licence, the
// recommended installation, consent (by key), Install.
void StartInstallation(WindowDriver& walk)
{
    walk.WaitForPage("WelcomePage");
    walk.Shot("welcome");
    walk.Click(Names::licence, int(QAccessible::CheckBox));
    walk.Shot("licence-accepted");
    walk.Click(Names::continueButton, button);
    walk.WaitForPage("SoftwareImprovementProgram");
    walk.Shot("consent");
    walk.Press(Names::consent, Qt::Key_Space, int(QAccessible::RadioButton));
    walk.Shot("consent-given");
    walk.Click(Names::install, button);
    walk.WaitForPage("ProgressOverview");
}

// The installation's result, then the installed products it leads to.
void InstalledToTheDashboard(WindowDriver& walk)
{
    walk.Control(Names::toDashboard, button);
    walk.Shot("installed");
    walk.Click(Names::toDashboard, button);
    WaitForDashboard(walk);
}

// The consent page: consent (by key), then Install.
void ConsentAndInstall(WindowDriver& walk)
{
    walk.WaitForPage("SoftwareImprovementProgram");
    walk.Press(Names::consent, Qt::Key_Space, int(QAccessible::RadioButton));
    walk.Click(Names::install, button);
}

// The warning that refuses a folder holding the user's file, shot, then
// closed with Return.
void SeeTheFolderRefused(WindowDriver& walk, const QString& shot)
{
    walk.WaitFor([&] { return walk.Shows(Names::holdsFiles); }, "the folder to be refused");
    walk.Shot(shot);
    walk.Key(Qt::Key_Return);
    walk.WaitFor([&] { return !walk.Shows(Names::holdsFiles); }, "the warning to close");
}

// Every text of the window that names the folder shows it as written, none
// as markup.
void ShowsAsWritten(WindowDriver& walk, const QString& folder)
{
    if (const QStringList misread = walk.ShownOtherwise(folder); !misread.isEmpty()) {
        walk.Fail("'" + folder + "' is read as markup: " + misread.join("; "));
    }
}

// A custom installation whose first chosen folder holds the user's files:
// the window refuses it where the location is chosen, names the file, and
// takes the folder chosen next.
void LocationWalk(WindowDriver& walk)
{
    walk.WaitForPage("WelcomePage");
    walk.Press(Names::licence, Qt::Key_Space, int(QAccessible::CheckBox));
    walk.Click(Names::customize, button);
    walk.WaitForPage("CustomizeComponents");
    walk.Click(Names::change, int(QAccessible::Link));
    walk.Control(Names::specifyInstallDir);
    if (const QString refused = Variable("ZOLVA_GUI_WALK_REFUSED"); !refused.isEmpty()) {
        walk.Enter(refused);
        // Once the warning is closed, the folder can be given again.
        SeeTheFolderRefused(walk, "location-refused");
    }
    const QString chosen = Variable("ZOLVA_GUI_WALK_CHOSEN");
    walk.Enter(chosen);
    walk.WaitFor([&] { return !walk.HasControl(Names::specifyInstallDir); }, "the folder to be taken");
    ShowsAsWritten(walk, chosen);
    walk.Shot("location-chosen");
    walk.Click(Names::next, button);
    ConsentAndInstall(walk);
}

// The installation into a chosen folder that fails (its volume runs full):
// the failure page, which names the folder as it was written, then Quit.
void LocationFullWalk(WindowDriver& walk)
{
    LocationWalk(walk);
    walk.WaitForPage("InstallationFail");
    const QString chosen = Variable("ZOLVA_GUI_WALK_CHOSEN");
    walk.WaitFor([&] { return walk.Reads(chosen + "/"); }, "the failure page to name '" + chosen + "' as written");
    ShowsAsWritten(walk, chosen);
    walk.Shot("failure-page");
    walk.Close(Names::quit);
}

// A recommended installation whose folder (the default one, not shown to
// change) holds a file of the user's: Install is refused before anything
// runs, naming the file; the user then quits.
void DefaultFolderWalk(WindowDriver& walk)
{
    walk.WaitForPage("WelcomePage");
    walk.Press(Names::licence, Qt::Key_Space, int(QAccessible::CheckBox));
    walk.Click(Names::continueButton, button);
    ConsentAndInstall(walk);
    SeeTheFolderRefused(walk, "default-folder-refused");
    walk.Shot("still-on-the-page");
    walk.Click(Names::close, button);
    walk.Close(Names::quit);
}

void InstallWalk(WindowDriver& walk)
{
    StartInstallation(walk);
    InstalledToTheDashboard(walk);
    walk.Shot("dashboard");
    walk.Close(Names::close);
}

// Closing while the server holds a payload: the exit confirmation, Quit,
// the rollback, and Quit on its result.
void CancelWalk(WindowDriver& walk)
{
    StartInstallation(walk);
    const QString held = Variable("ZOLVA_GUI_WALK_HELD");
    walk.WaitFor([&] { return QFile::exists(held); }, "the server to hold a payload");
    walk.WaitFor([&] { return walk.Window().property("actionRuns").toBool(); }, "the installation to run");
    walk.Shot("installing");
    walk.Click(Names::close, button);
    walk.Control(Names::cancelQuestion);
    walk.Shot("cancel-question");
    walk.Click(Names::quit, button);
    walk.Control(Names::cancelled);
    walk.WaitFor([&] { return !walk.HasControl(Names::cancelQuestion); }, "the question to close");
    walk.Shot("cancelled");
    walk.Close(Names::quit);
}

// A payload the server refuses once: the progress page tells the retry
// while the download waits for it, and the installation then ends as usual.
void RetryWalk(WindowDriver& walk)
{
    StartInstallation(walk);
    walk.WaitFor([&] { return walk.Shows(Names::retryWaiting); }, "the retry to be told");
    walk.Shot("retrying");
    InstalledToTheDashboard(walk);
    walk.Close(Names::close);
}

// Closing the window while a component's prerequisite checker runs (it
// names itself in the held file) under the busy overlay: the header's close
// asks as elsewhere, and Quit closes the window.
void CheckerClosedWalk(WindowDriver& walk)
{
    walk.WaitForPage("WelcomePage");
    walk.Click(Names::licence, int(QAccessible::CheckBox));
    walk.Click(Names::continueButton, button);
    ConsentAndInstall(walk);
    const QString held = Variable("ZOLVA_GUI_WALK_HELD");
    walk.WaitFor([&] { return QFile::exists(held); }, "the checker to run");
    walk.WaitFor([&] { return walk.Window().property("busyOverlay").value<QObject*>()->property("opened").toBool(); },
                 "the busy overlay");
    walk.Shot("checking");
    walk.Click(Names::close, button);
    walk.Control(Names::quitQuestion);
    walk.Shot("quit-question");
    walk.Close(Names::quit);
}

// The component page of a product whose recommended component its install
// condition leaves out: the card says why, and so does its body once opened.
// An optional component whose condition does not hold either is disabled
// with the same words as soon as the user selects it. Then the user quits.
void LeftOutWalk(WindowDriver& walk)
{
    walk.WaitForPage("WelcomePage");
    walk.Click(Names::licence, int(QAccessible::CheckBox));
    walk.Click(Names::customize, button);
    walk.WaitForPage("CustomizeComponents");
    walk.Control(Names::leftOutBrief);
    walk.Shot("components");
    const QString optional = Variable("ZOLVA_GUI_WALK_ADD");
    walk.Click(optional, int(QAccessible::CheckBox));
    walk.WaitFor([&] { return walk.Control(optional, int(QAccessible::CheckBox))->property("disabled").toBool(); },
                 optional + " to be disabled");
    if (walk.Control(optional, int(QAccessible::CheckBox))->property("checked").toBool()) {
        walk.Fail(optional + " is selected although its condition does not hold");
    }
    walk.Shot("selected-left-out");
    walk.Click(Variable("ZOLVA_GUI_WALK_LEFT_OUT"), button);
    walk.Control(Names::leftOutFull);
    walk.Shot("left-out-opened");
    walk.Click(Names::close, button);
    walk.Close(Names::quit);
}

// Asks the window to close at the moment the running removal reaches its
// first step without rollback, from inside the window's own notification,
// so that the step cannot have ended yet: the window must stay and ask
// nothing.
class CloseRequestWithoutRollback : public QObject {
    Q_OBJECT

public:
    explicit CloseRequestWithoutRollback(QQuickWindow& window) : window(window)
    {
        connect(&window, SIGNAL(closeAllowedChanged()), this, SLOT(Request()));
    }

    bool requested = false;
    QString outcome;

public slots:
    void Request()
    {
        if (requested || !window.property("actionRuns").toBool() || window.property("closeAllowed").toBool()) {
            return;
        }
        requested = true;
        QCloseEvent close;
        QCoreApplication::sendEvent(&window, &close);
        const auto* question = window.property("exitConfirmation").value<QObject*>();
        if (close.isAccepted() || !window.isVisible() || (question && question->property("visible").toBool())) {
            outcome = QString("accepted %1, shown %2, asked %3")
                          .arg(close.isAccepted())
                          .arg(window.isVisible())
                          .arg(question && question->property("visible").toBool());
        }
    }

private:
    QQuickWindow& window;
};

// The result of a removal of the last product (shot as `result`), then the
// installed products without it, and out.
void RemovedToAnEmptyDashboard(WindowDriver& walk, const QString& result)
{
    walk.Control(Names::toDashboard, button);
    walk.Shot(result);
    walk.Click(Names::toDashboard, button);
    WaitForDashboard(walk);
    walk.WaitFor([&] { return !walk.HasControl(Names::productActions, int(QAccessible::ComboBox)); },
                 "the product to leave the dashboard");
    walk.Shot("dashboard-empty");
    walk.Close(Names::close);
}

void RemoveWalk(WindowDriver& walk)
{
    WaitForDashboard(walk);
    walk.Shot("dashboard");
    walk.Click(Names::productActions, int(QAccessible::ComboBox));
    walk.Control(Names::uninstall, int(QAccessible::ListItem));
    walk.Shot("product-actions");
    walk.Click(Names::uninstall, int(QAccessible::ListItem));
    walk.Control(Names::removeQuestion);
    walk.Shot("remove-question");
    CloseRequestWithoutRollback closeRequest(walk.Window());
    walk.Click(Names::remove, button);
    walk.WaitFor([&] { return closeRequest.requested; }, "the removal to reach a step without rollback");
    if (!closeRequest.outcome.isEmpty()) {
        walk.Fail("a close request during the removal was not ignored: " + closeRequest.outcome);
    }
    std::fprintf(stderr, "gui walk: the close request during the removal was ignored\n");
    RemovedToAnEmptyDashboard(walk, "removed");
}

// Opens an action of the installed product from the dashboard.
void ChooseProductAction(WindowDriver& walk, const QString& action)
{
    WaitForDashboard(walk);
    walk.Shot("dashboard");
    walk.Click(Names::productActions, int(QAccessible::ComboBox));
    walk.Control(action, int(QAccessible::ListItem));
    walk.Shot("product-actions");
    walk.Click(action, int(QAccessible::ListItem));
}

// Back on the dashboard after the action, then out.
void BackToTheDashboard(WindowDriver& walk, const QString& done)
{
    walk.Control(Names::toDashboard, button);
    walk.Shot(done);
    walk.Click(Names::toDashboard, button);
    WaitForDashboard(walk);
    walk.Shot("dashboard-after");
    walk.Close(Names::close);
}

// Clicks a component card and waits until it shows the state asked for:
// the selection is made by the installer in the background.
void ClickCardTo(WindowDriver& walk, const QString& card, bool checked)
{
    walk.Click(card, int(QAccessible::CheckBox));
    walk.WaitFor([&] { return walk.Control(card, int(QAccessible::CheckBox))->property("checked").toBool() == checked; },
                 card + (checked ? " to be selected" : " to be deselected"));
}

// Adds one component and removes another through the component cards.
void ModifyWalk(WindowDriver& walk)
{
    ChooseProductAction(walk, Names::addRemove);
    walk.WaitForPage("CustomizeComponents");
    walk.Shot("components");
    const auto clickTo = [&](const QString& card, bool checked) { ClickCardTo(walk, card, checked); };
    clickTo(Variable("ZOLVA_GUI_WALK_ADD"), true);
    clickTo(Variable("ZOLVA_GUI_WALK_DROP"), false);
    walk.Shot("components-changed");
    walk.Click(Names::next, button);
    walk.WaitForPage("ProgressOverview");
    // The result names what changed, and nothing that stays as it was.
    walk.Control(Names::toDashboard, button);
    walk.Control(Variable("ZOLVA_GUI_WALK_ADD") + " (added)");
    walk.Control(Variable("ZOLVA_GUI_WALK_DROP") + " (removed)");
    const QObject* page = walk.Window().property("content").value<QObject*>()->property("item").value<QObject*>();
    if (const int lines = page->property("componentList").value<QObject*>()->property("count").toInt(); lines != 2) {
        walk.Fail(QString("the result lists %1 components, not the one added and the one removed").arg(lines));
    }
    BackToTheDashboard(walk, "modified");
}

// A repair, confirmed in its question.
void RepairWalk(WindowDriver& walk)
{
    ChooseProductAction(walk, Names::repair);
    walk.Control(Names::repairQuestion);
    walk.Shot("repair-question");
    walk.Click(Names::repair, button);
    walk.WaitForPage("ProgressOverview");
    BackToTheDashboard(walk, "repaired");
}

// The process named in the held file, once it is there.
pid_t HeldProcess(WindowDriver& walk, const QString& what)
{
    pid_t process = 0;
    walk.WaitFor(
        [&] {
            QFile held(Variable("ZOLVA_GUI_WALK_HELD"));
            process = held.open(QIODevice::ReadOnly) ? pid_t(held.readAll().trimmed().toInt()) : 0;
            return process > 0;
        },
        what);
    return process;
}

// The back end the test holds stopped, from the file it names it in, once
// the page tells that the run waits on it. The run looks for a stopped back
// end twice a second, so the line shows a moment after the stop; every shot
// taken while the back end is held has it, however busy the machine.
pid_t HeldBackEnd(WindowDriver& walk)
{
    const pid_t backEnd = HeldProcess(walk, "the test to hold the back end");
    walk.WaitFor([&] { return walk.Shows(Names::backEndStopped); }, "the page to tell that the back end is stopped");
    return backEnd;
}

// An installation whose package program stops itself (SIGSTOP): the
// progress page tells what the run waits on and how to continue it; once
// the walk continues the program the line goes, and the installation ends
// as usual.
void ProgramStoppedWalk(WindowDriver& walk)
{
    StartInstallation(walk);
    const pid_t program = HeldProcess(walk, "the program to stop itself");
    walk.WaitFor([&] { return walk.Shows(Names::programStopped); }, "the stopped program to be told");
    walk.Shot("program-stopped");
    if (::kill(program, SIGCONT) != 0) {
        walk.Fail("the stopped program cannot be continued");
    }
    walk.WaitFor([&] { return !walk.Shows(Names::programStopped); }, "the line to go once the program goes on");
    InstalledToTheDashboard(walk);
    walk.Close(Names::close);
}

// While the test holds the running action's back end stopped: Cancel under
// the progress, the question for the action, and its stop; then the back
// end goes on.
void CancelWhileTheBackEndIsHeld(WindowDriver& walk, const QString& question)
{
    walk.WaitForPage("ProgressOverview");
    const pid_t backEnd = HeldBackEnd(walk);
    walk.WaitFor([&] { return walk.Window().property("actionRuns").toBool(); }, "the action to run");
    walk.Shot("held");
    walk.Click(Names::cancel, button);
    walk.Control(question);
    walk.Control(Names::quit, button);
    walk.Shot("cancel-question");
    walk.Click(Names::quit, button);
    // The stop is noted once the click is handled: the back end may go on.
    if (::kill(backEnd, SIGCONT) != 0) {
        walk.Fail("the held back end cannot be continued");
    }
}

// A removal cancelled while its back end is held.
void CancelTheRemoval(WindowDriver& walk)
{
    ChooseProductAction(walk, Names::uninstall);
    walk.Control(Names::removeQuestion);
    walk.Click(Names::remove, button);
    CancelWhileTheBackEndIsHeld(walk, Names::cancelRemovalQuestion);
}

// ... in its last run: it completes, saying why.
void RemoveCancelledWalk(WindowDriver& walk)
{
    CancelTheRemoval(walk);
    walk.Control(Names::cancelAfterTheLastChange);
    RemovedToAnEmptyDashboard(walk, "removal-ended");
}

// ... in an earlier run: it stops, saying what stays.
void RemoveStoppedWalk(WindowDriver& walk)
{
    CancelTheRemoval(walk);
    walk.Control(Names::removalCancelled);
    walk.Control(Names::removalStops);
    BackToTheDashboard(walk, "removal-stopped");
}

// A modification that adds a component, cancelled while its back end is
// held: it undoes what it added, saying what stays.
void ModifyCancelledWalk(WindowDriver& walk)
{
    ChooseProductAction(walk, Names::addRemove);
    walk.WaitForPage("CustomizeComponents");
    ClickCardTo(walk, Variable("ZOLVA_GUI_WALK_ADD"), true);
    walk.Click(Names::next, button);
    CancelWhileTheBackEndIsHeld(walk, Names::cancelModificationQuestion);
    walk.Control(Names::modificationCancelled);
    walk.Control(Names::modificationStops);
    BackToTheDashboard(walk, "modification-stopped");
}

// A repair cancelled while its back end is held: it stops, saying what
// stays.
void RepairCancelledWalk(WindowDriver& walk)
{
    ChooseProductAction(walk, Names::repair);
    walk.Control(Names::repairQuestion);
    walk.Click(Names::repair, button);
    CancelWhileTheBackEndIsHeld(walk, Names::cancelRepairQuestion);
    walk.Control(Names::repairCancelled);
    walk.Control(Names::repairStops);
    BackToTheDashboard(walk, "repair-stopped");
}

// A download-only run chosen on the welcome page, cancelled while the
// server holds a payload: the question, the stop, and its result.
void DownloadCancelledWalk(WindowDriver& walk)
{
    walk.WaitForPage("WelcomePage");
    walk.Click(Names::licence, int(QAccessible::CheckBox));
    walk.Click(Names::downloadOnly, int(QAccessible::Link));
    walk.WaitForPage("CustomizeComponents");
    walk.Shot("download-components");
    walk.Click(Names::download, button);
    walk.WaitForPage("ProgressOverview");
    const QString held = Variable("ZOLVA_GUI_WALK_HELD");
    walk.WaitFor([&] { return QFile::exists(held); }, "the server to hold a payload");
    walk.WaitFor([&] { return walk.Window().property("actionRuns").toBool(); }, "the download to run");
    walk.Shot("downloading");
    walk.Click(Names::cancel, button);
    walk.Control(Names::cancelDownloadQuestion);
    walk.Control(Names::quit, button);
    walk.Shot("cancel-question");
    walk.Click(Names::quit, button);
    walk.Control(Names::downloadCancelled);
    walk.Control(Names::downloadKeeps);
    walk.Shot("download-cancelled");
    walk.Close(Names::quit);
}

// Sends this process SIGINT, as Ctrl+C at the terminal does (the back end
// runs in a process group of its own and gets none).
void Interrupt(WindowDriver& walk)
{
    if (::kill(::getpid(), SIGINT) != 0) {
        walk.Fail("cannot send the signal");
    }
}

// An installation whose back end the test holds, interrupted from the
// terminal: no question, the page tells that the installation is cancelled
// and why; then the back end goes on, and the window closes by itself once
// the cancel has ended. With `twice`, a second signal ends the run at once.
void InstallSignalled(WindowDriver& walk, bool twice)
{
    StartInstallation(walk);
    const pid_t backEnd = HeldBackEnd(walk);
    walk.WaitFor([&] { return walk.Window().property("actionRuns").toBool(); }, "the installation to run");
    walk.Shot("held");
    Interrupt(walk);
    walk.WaitFor([&] { return walk.Window().property("stoppedBySignal").toBool(); }, "the signal to cancel");
    walk.Control(Names::cancellingInstallation);
    walk.Shot("cancelling");
    if (twice) {
        Interrupt(walk);
        // The second signal ends the process: nothing after it runs.
        walk.WaitFor([] { return false; }, "the second signal to end the run");
    }
    if (::kill(backEnd, SIGCONT) != 0) {
        walk.Fail("the held back end cannot be continued");
    }
}

// Another installer runs while the window shows its welcome page: the walk
// names the page in the held file once it shows, waits for the test to
// remove the file (the other run has ended), then installs as recommended.
void InstallAfterAnotherWalk(WindowDriver& walk)
{
    walk.WaitForPage("WelcomePage");
    const QString held = Variable("ZOLVA_GUI_WALK_HELD");
    QFile mark(held);
    if (!mark.open(QIODevice::WriteOnly) || mark.write("welcome") < 0) {
        walk.Fail("cannot write " + held);
    }
    mark.close();
    walk.WaitFor([&] { return !QFile::exists(held); }, "the other installer to end");
    walk.Click(Names::licence, int(QAccessible::CheckBox));
    walk.Click(Names::continueButton, button);
    ConsentAndInstall(walk);
    walk.WaitForPage("ProgressOverview");
    InstalledToTheDashboard(walk);
    walk.Close(Names::close);
}

// Interrupted from the terminal on the welcome page: the window closes at
// once, asking nothing.
void WelcomeSignalledWalk(WindowDriver& walk)
{
    walk.WaitForPage("WelcomePage");
    Interrupt(walk);
    walk.WaitFor(
        [] {
            const QQuickWindow* window = WindowDriver::MainWindow();
            return window == nullptr || !window->isVisible();
        },
        "the window to close");
}

// The installed products as the window opens, after the note of what the
// start finished of earlier runs (closed with Return), then out.
void EarlierRunFinishedWalk(WindowDriver& walk)
{
    WaitForDashboard(walk);
    walk.Control(Names::earlierRunsFinished);
    walk.Shot("earlier-run-finished");
    walk.Key(Qt::Key_Return);
    walk.WaitFor([&] { return !walk.HasControl(Names::earlierRunsFinished); }, "the note to close");
    walk.Shot("dashboard");
    walk.Close(Names::close);
}

// Starts the walk once the program's main window first shows, from the
// event loop the program runs.
class WalkStarter : public QObject {
public:
    explicit WalkStarter(QString name) : name(std::move(name)) {}

    bool finished = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!started && event->type() == QEvent::Expose && watched == WindowDriver::MainWindow()) {
            started = true;
            QTimer::singleShot(0, this, [this] { Walk(); });
        }
        return false;
    }

private:
    void Walk()
    {
        WindowDriver walk(QDir(Variable("ZOLVA_GUI_WALK_SHOTS")), RunSpecificText(),
                          Variable("ZOLVA_GUI_WALK_KEYS") == "1");
        if (name == "install") {
            InstallWalk(walk);
        } else if (name == "cancel") {
            CancelWalk(walk);
        } else if (name == "retry") {
            RetryWalk(walk);
        } else if (name == "remove") {
            RemoveWalk(walk);
        } else if (name == "modify") {
            ModifyWalk(walk);
        } else if (name == "repair") {
            RepairWalk(walk);
        } else if (name == "location") {
            LocationWalk(walk);
            walk.WaitForPage("ProgressOverview");
            InstalledToTheDashboard(walk);
            walk.Close(Names::close);
        } else if (name == "location-full") {
            LocationFullWalk(walk);
        } else if (name == "default-folder") {
            DefaultFolderWalk(walk);
        } else if (name == "remove-cancelled") {
            RemoveCancelledWalk(walk);
        } else if (name == "remove-stopped") {
            RemoveStoppedWalk(walk);
        } else if (name == "modify-cancelled") {
            ModifyCancelledWalk(walk);
        } else if (name == "repair-cancelled") {
            RepairCancelledWalk(walk);
        } else if (name == "download-cancelled") {
            DownloadCancelledWalk(walk);
        } else if (name == "install-signalled") {
            InstallSignalled(walk, false);
        } else if (name == "install-signalled-twice") {
            InstallSignalled(walk, true);
        } else if (name == "earlier-run-finished") {
            EarlierRunFinishedWalk(walk);
        } else if (name == "checker-closed") {
            CheckerClosedWalk(walk);
        } else if (name == "program-stopped") {
            ProgramStoppedWalk(walk);
        } else if (name == "left-out") {
            LeftOutWalk(walk);
        } else if (name == "install-after-another") {
            InstallAfterAnotherWalk(walk);
        } else if (name == "welcome-signalled") {
            WelcomeSignalledWalk(walk);
        } else {
            walk.Fail("no walk is named \"" + name + "\"");
        }
        finished = true;
    }

    QString name;
    bool started = false;
};

} // namespace
} // namespace ZolvaInstaller::Testing

int main(int argc, char* argv[])
{
    using namespace ZolvaInstaller::Testing;
    const std::unique_ptr<QTemporaryFile> screen = WriteLargeOffscreenScreen();
    if (!screen) {
        std::fprintf(stderr, "gui walk: cannot write the offscreen screen's configuration\n");
        return WindowDriver::failureCode;
    }
    qputenv("QT_QPA_PLATFORM", QString("offscreen:configfile=%1").arg(screen->fileName()).toLocal8Bit());
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication application(argc, argv);
    WalkStarter starter(qEnvironmentVariable("ZOLVA_GUI_WALK"));
    application.installEventFilter(&starter);
    const int code = ZolvaInstaller::InstallClient::RunInstallerProgram(argc, argv);
    if (!starter.finished) {
        std::fprintf(stderr, "gui walk: the program ended with %d before the walk was done\n", code);
        return WindowDriver::failureCode;
    }
    return code;
}

#include "gui_walker.moc"
