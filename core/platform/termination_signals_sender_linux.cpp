#include "core/platform/termination_signals_sender.h"

#include <QRegularExpression>

#include <atomic>
#include <cerrno>

#include <signal.h>
#include <unistd.h>

namespace ZolvaInstaller::Core::Platform {

namespace {

constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The process that installed the handler: a child that shares its memory
// until it runs its program (vfork) only takes the default action.
std::atomic<pid_t> noteOwner{0};

// Appends the decimal digits of `number` to `line` at `at`.
void AppendNumber(char* line, std::size_t& at, unsigned long number)
{
    char digits[24];
    int count = 0;
    do {
        digits[count++] = char('0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (count > 0) {
        line[at++] = digits[--count];
    }
}

void AppendText(char* line, std::size_t& at, const char* text)
{
    for (; *text != '\0'; ++text) {
        line[at++] = *text;
    }
}

// Whether the signal tells who sent it: one from the kernel (a terminal's
// hang-up, a timer) carries no sender.
bool NamesItsSender(const siginfo_t& info)
{
    return (info.si_code == SI_USER || info.si_code == SI_QUEUE || info.si_code == SI_TKILL) && info.si_pid > 0;
}

// Only system calls and plain memory: it runs in a signal handler.
void NoteAndEnd(int number, siginfo_t* info, void*)
{
    const int saved = errno;
    static std::atomic<bool> noted{false};
    if (::getpid() == noteOwner.load() && info != nullptr && NamesItsSender(*info) && !noted.exchange(true)) {
        // "The back end (process 12) got signal 15 from process 34 of user 0."
        char line[160];
        std::size_t at = 0;
        AppendText(line, at, "\nThe back end (process ");
        AppendNumber(line, at, static_cast<unsigned long>(::getpid()));
        AppendText(line, at, ") got signal ");
        AppendNumber(line, at, static_cast<unsigned long>(number));
        AppendText(line, at, " from process ");
        AppendNumber(line, at, static_cast<unsigned long>(info->si_pid));
        AppendText(line, at, " of user ");
        AppendNumber(line, at, static_cast<unsigned long>(info->si_uid));
        AppendText(line, at, ".\n");
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, at);
    }
    // The signal is blocked while this runs: it ends the process by its
    // default action as soon as this returns.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(number, &standard, nullptr);
    ::raise(number);
    errno = saved;
}

} // namespace

void NoteSendersOfEndingSignals()
{
    noteOwner.store(::getpid());
    struct sigaction action {};
    action.sa_sigaction = NoteAndEnd;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int number : endingSignals) {
        struct sigaction earlier {};
        if (::sigaction(number, nullptr, &earlier) != 0 ||
            ((earlier.sa_flags & SA_SIGINFO) == 0 && earlier.sa_handler == SIG_IGN)) {
            continue;
        }
        ::sigaction(number, &action, nullptr);
    }
}

SignalSender SenderNamedIn(const QByteArray& output, qint64 receiver, int signalNumber)
{
    const QRegularExpression line(QString("^The back end \\(process %1\\) got signal %2 from process (\\d+) of user "
                                          "(\\d+)\\.$")
                                      .arg(receiver)
                                      .arg(signalNumber),
                                  QRegularExpression::MultilineOption);
    SignalSender sender;
    for (QRegularExpressionMatchIterator found = line.globalMatch(QString::fromUtf8(output)); found.hasNext();) {
        const QRegularExpressionMatch match = found.next();
        sender = {match.captured(1).toLongLong(), match.captured(2).toLongLong()};
    }
    return sender;
}

} // namespace ZolvaInstaller::Core::Platform
