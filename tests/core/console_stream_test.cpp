/*
 * Drives ConsoleStream over an output whose reader goes away. ClosingBuffer sits under a
 * std::ostream, accepts bytes up to a limit and then fails with EPIPE, while ThreadLogCapture
 * collects what the failure logs.
 */
#include "core/utils/console_stream.h"

#include "tests/core/thread_log_capture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <streambuf>
#include <string>

using ZolvaInstaller::Core::Utils::ConsoleStream;
using ZolvaInstaller::Testing::ThreadLogCapture;

namespace {

// Takes `room` bytes, then fails every write as a pipe without a reader does.
class ClosingBuffer : public std::streambuf {
public:
    explicit ClosingBuffer(std::size_t room) : room(room) {}

    std::string taken;
    int tries = 0;

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        ++tries;
        // A write that does not fit is refused whole, so `taken` never ends in half a line. errno
        // must be set here because the expected log line ends its reason with the text for EPIPE,
        // "Broken pipe".
        if (taken.size() + std::size_t(count) > room) {
            errno = EPIPE;
            return 0;
        }
        taken.append(bytes, std::size_t(count));
        return count;
    }
    int_type overflow(int_type) override { return traits_type::eof(); }

private:
    std::size_t room;
};

} // namespace

TEST(ConsoleStream, TheFirstFailedWriteClosesTheStreamAndTheLogSaysSoOnce)
{
    ThreadLogCapture log;
    ClosingBuffer buffer(12);
    std::ostream target(&buffer);
    ConsoleStream stream(target, "standard output");
    EXPECT_TRUE(stream.Write("first line\n"));
    EXPECT_FALSE(stream.IsClosed());
    EXPECT_FALSE(stream.Write("second line\n"));
    EXPECT_TRUE(stream.IsClosed());
    // Closed for good: no more tries, however much room there would be.
    const int tries = buffer.tries;
    // 11 bytes are taken and the room is 12, so this one byte would fit; the false result comes
    // from the closed state and not from the buffer.
    EXPECT_FALSE(stream.Write("x"));
    EXPECT_FALSE(stream.Write("third line\n"));
    EXPECT_EQ(buffer.tries, tries);
    EXPECT_EQ(buffer.taken, "first line\n");
    // The stream is left usable by others.
    EXPECT_TRUE(target.good());
    EXPECT_EQ(log.Lines(), QStringList({"WARNING : <Console> The console's standard output was closed (Broken pipe): the "
                                        "run goes on; from here on its lines meant for the log are only in the log."}));
}
