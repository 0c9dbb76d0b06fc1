/*
 * Holds the controller side of a pseudo-terminal, while a child prepared by Attach opens the
 * device side by its name. Read collects what the programs write in one growing buffer, and the
 * two timed loops call it until their condition, the end of the terminal or the deadline is met.
 * Once closed is set, nothing more is read.
 */
#include "tests/support/pseudo_terminal.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {

PseudoTerminal::PseudoTerminal()
{
    // O_NOCTTY keeps this from becoming the test process's own terminal; O_CLOEXEC keeps started
    // programs from inheriting the controller, which would hold the terminal open after Close().
    controller = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (controller < 0 || ::grantpt(controller) != 0 || ::unlockpt(controller) != 0) {
        // The close below may change errno, so the cause is saved first.
        const int error = errno;
        if (controller >= 0) {
            ::close(controller);
        }
        throw std::runtime_error("no pseudo-terminal: " + std::to_string(error));
    }
    const char* name = ::ptsname(controller);
    if (!name) {
        ::close(controller);
        throw std::runtime_error("the pseudo-terminal has no device name");
    }
    deviceName = name;
}

PseudoTerminal::~PseudoTerminal()
{
    Close();
}

void PseudoTerminal::Close()
{
    if (controller >= 0) {
        ::close(controller);
        controller = -1;
    }
    closed = true;
}

void PseudoTerminal::Attach(QProcess& process) const
{
    // The null device spares QProcess its pipes; the modifier then puts the terminal over all
    // three channels.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const char* device = deviceName.constData();
    // Runs in the child before the program: async-signal-safe calls only.
    process.setChildProcessModifier([device] {
        if (::setsid() < 0) {
            ::_exit(126);
        }
        // Opened by a session leader without a terminal, it becomes the
        // session's controlling terminal.
        const int terminal = ::open(device, O_RDWR);
        if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) {
            ::_exit(126);
        }
        for (const int channel : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            if (::dup2(terminal, channel) < 0) {
                ::_exit(126);
            }
        }
        // A descriptor of 2 or less is itself one of the three channels and must stay open.
        if (terminal > STDERR_FILENO) {
            ::close(terminal);
        }
    });
}

void PseudoTerminal::Read(int timeoutMs)
{
    if (closed) {
        return;
    }
    pollfd ready{controller, POLLIN, 0};
    if (::poll(&ready, 1, timeoutMs) <= 0) {
        return;
    }
    char buffer[4096];
    const ssize_t count = ::read(controller, buffer, sizeof buffer);
    if (count > 0) {
        shown.append(buffer, qsizetype(count));
    } else if (count == 0 || errno == EIO) {
        // Every program that had the terminal open has closed it.
        closed = true;
    }
}

bool PseudoTerminal::WaitFor(const QRegularExpression& pattern, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The whole text is matched each time, so a match split over two reads, or shown before the
    // call, is found.
    while (!pattern.match(ShownText()).hasMatch()) {
        if (closed || deadline.hasExpired()) {
            return false;
        }
        // At least 1, since a deadline without end reports -1, with which poll would wait without
        // limit.
        Read(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    return true;
}

void PseudoTerminal::ReadUntilClosed(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!closed && !deadline.hasExpired()) {
        Read(int(std::max<qint64>(1, deadline.remainingTime())));
    }
}

bool PseudoTerminal::TypeInterrupt()
{
    return TypeControlCharacter(VINTR);
}

bool PseudoTerminal::TypeControlCharacter(int which)
{
    // The character is read from the settings in force, so it stays right when a program has
    // changed them.
    termios settings{};
    if (controller < 0 || ::tcgetattr(controller, &settings) != 0) {
        return false;
    }
    const char character = char(settings.c_cc[which]);
    return ::write(controller, &character, 1) == 1;
}

} // namespace ZolvaInstaller::Testing
