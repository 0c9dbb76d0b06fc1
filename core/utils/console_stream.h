#pragma once

#include <QByteArray>

#include <atomic>
#include <ostream>

namespace ZolvaInstaller::Core::Utils {

// The standard output or the standard error as a program's console lines
// reach it. The reader of a pipe may go away before the run ends (the
// output piped into "head", a pager that was quit, a log collector that
// died): the first write that fails closes the stream for the rest of the
// run, the log notes it once, and every later write is dropped without a
// try. The run itself goes on as it would have (the programs catch SIGPIPE,
// Platform::CatchBrokenPipeSignal). Safe from any thread.
class ConsoleStream {
public:
    // `stream` (std::cout or std::cerr, say) is named `name` in the note.
    ConsoleStream(std::ostream& stream, const char* name) : stream(stream), name(name) {}
    ConsoleStream(const ConsoleStream&) = delete;
    ConsoleStream& operator=(const ConsoleStream&) = delete;

    // Writes all the bytes and flushes them; false once the stream is closed.
    bool Write(const QByteArray& bytes);
    bool IsClosed() const { return closed.load(); }

private:
    void Close(int error);

    std::ostream& stream;
    const char* const name;
    std::atomic<bool> closed{false};
};

} // namespace ZolvaInstaller::Core::Utils
