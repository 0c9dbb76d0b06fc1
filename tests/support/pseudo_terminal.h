#pragma once

#include <QByteArray>
#include <QRegularExpression>

class QProcess;

namespace ZolvaInstaller::Testing {

// A terminal for a program under test, as a user's terminal window is: the
// program started on it (Attach) has it as its controlling terminal and as
// its three standard channels, and leads a session of its own, so that the
// terminal's Ctrl-C reaches it as SIGINT from the terminal itself. What the
// program writes is read back as the terminal shows it (with "\r\n" line
// ends).
class PseudoTerminal {
public:
    // Throws std::runtime_error when no pseudo-terminal can be opened.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // To be called before the process is started; the terminal must
    // outlive it.
    void Attach(QProcess& process) const;

    // Reads what the program shows until `pattern` matches it, the program
    // closed the terminal or `timeoutMs` passed; tells whether it matched.
    bool WaitFor(const QRegularExpression& pattern, int timeoutMs);
    // Reads what is there now and waits at most `timeoutMs` for more.
    void Read(int timeoutMs);
    // Reads until every program closed the terminal, at most `timeoutMs`.
    void ReadUntilClosed(int timeoutMs);
    // Everything shown so far.
    const QByteArray& Shown() const { return shown; }
    QString ShownText() const { return QString::fromUtf8(shown); }

    // Types the interrupt character (Ctrl-C): the terminal sends SIGINT to
    // its foreground process group.
    bool TypeInterrupt();
    // Closes the terminal, as when its window is closed: the kernel hangs
    // it up (SIGHUP to the program that leads its session and to the
    // foreground group), and what the programs write to it fails.
    void Close();

private:
    // The character the terminal's settings give `which` (VINTR, say).
    bool TypeControlCharacter(int which);

    int controller = -1;
    QByteArray deviceName;
    QByteArray shown;
    bool closed = false;
};

} // namespace ZolvaInstaller::Testing
