/*
 * Checks that StandardErrorWriter puts each message on standard error as a line of its own and
 * copies it to the log only when asked. Standard error is redirected at descriptor level into a
 * file, the write runs, and the file's bytes are compared. A table of cases runs without a
 * translator, so text keys appear in brackets; a separate test installs a translator and expects
 * the translated text. Log checks compare against the lines present before the write.
 */
#include "stowkeeper/utils/standard_error_writer.h"

#include "stowkeeper/user_visible_strings.h"
#include "tests/support/log_test_support.h"

#include <QCoreApplication>
#include <QTranslator>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <iostream>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::Utils::StandardErrorWriter;

namespace {

// Sends the process's standard error into a file while it lives.
class StandardErrorCapture {
public:
    // The members are initialised in declaration order, so the original descriptor is duplicated
    // before anything is redirected. O_TRUNC lets captures share one file name without seeing each
    // other's text.
    explicit StandardErrorCapture(const QString& path)
        : path(path), saved(dup(STDERR_FILENO)),
          target(open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600))
    {
        // Text buffered earlier must leave through the old descriptor, or it would land in the
        // capture file.
        std::cerr.flush();
        std::fflush(stderr);
        dup2(target, STDERR_FILENO);
    }
    // Puts standard error back even when the captured code throws before Take() is reached.
    ~StandardErrorCapture() { Restore(); }

    // Restores first, since that flushes the last buffered text into the file about to be read.
    QByteArray Take()
    {
        Restore();
        return ReadFile(path);
    }

private:
    void Restore()
    {
        // A negative value marks the descriptor as already restored, so the destructor does
        // nothing after Take() and no descriptor is closed twice.
        if (saved < 0) {
            return;
        }
        // Flushed while the descriptor still leads to the file; after the dup2 this text would go
        // to the real standard error.
        std::cerr.flush();
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        close(target);
        saved = -1;
    }

    QString path;
    int saved;
    int target;
};

class StandardErrorWriterTest : public MainLogTest {
protected:
    // What the writes put on standard error.
    QByteArray Capture(const std::function<void()>& write)
    {
        StandardErrorCapture capture(logFolder.Join("stderr.txt"));
        write();
        return capture.Take();
    }
    QStringList LoggedLines() const { return LogLines(logPath); }
};

struct WriteCase {
    const char* name;
    std::function<void()> write;
    QByteArray standardError;
    const char* loggedError; // null: nothing is logged
};

// GoogleTest finds this by argument type and prints the case name in place of the raw bytes of the
// struct.
void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class StandardErrorWriterCases : public StandardErrorWriterTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(StandardErrorWriterCases, WritesOneLineAndLogsOnlyWhenAsked)
{
    const WriteCase& c = GetParam();
    const QStringList before = LoggedLines();
    EXPECT_EQ(Capture(c.write), c.standardError);
    QStringList errors;
    for (const QString& line : LoggedLines().mid(before.size())) {
        // Keeps everything after the first separator, so a line ending in " : ERROR : Error: disk
        // full" gives "Error: disk full".
        if (line.contains(" : ERROR : ")) {
            errors.append(line.section(" : ERROR : ", 1));
        }
    }
    if (c.loggedError == nullptr) {
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    } else {
        // Comparing the whole list also fails when the message is logged twice.
        EXPECT_EQ(errors, QStringList{QString::fromUtf8(c.loggedError)});
    }
}

const char* parsingKey = Stowkeeper::UserVisibleStrings::CommandLineErrorStepParsing;

// The Utf8 literals are split after \xbc because a hex escape takes in every hex digit that
// follows, and the b and e of "ber" are such digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandardErrorWriterCases,
    ::testing::Values(
        WriteCase{"TextOnly", [] { StandardErrorWriter::Message(QString("Error: disk full"), false); },
                  "Error: disk full\n", nullptr},
        WriteCase{"TextAndLog", [] { StandardErrorWriter::Message(QString("Error: disk full"), true); },
                  "Error: disk full\n", "Error: disk full"},
        WriteCase{"Utf8",
                  [] { StandardErrorWriter::MessageToStandardError(QString::fromUtf8("Fehler: \u00fcber"), true); },
                  "Fehler: \xc3\xbc"
                  "ber\n",
                  "Fehler: \xc3\xbc"
                  "ber"},
        WriteCase{"UntranslatedKeyAsItIs", [] { StandardErrorWriter::Message(parsingKey, false); },
                  "[CommandLineErrorStepParsing]\n", nullptr},
        WriteCase{"UntranslatedKeyLogged", [] { StandardErrorWriter::MessageToStandardError(parsingKey, true); },
                  "[CommandLineErrorStepParsing]\n", "[CommandLineErrorStepParsing]"},
        WriteCase{"TwoWritesTwoLines",
                  [] {
                      StandardErrorWriter::Message(QString("first"), false);
                      StandardErrorWriter::Message(QString("second"), false);
                  },
                  "first\nsecond\n", nullptr}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST_F(StandardErrorWriterTest, KeysAreTranslatedBeforeTheyAreWritten)
{
    QTranslator translator;
    ASSERT_TRUE(translator.load(QStringLiteral(TEST_TRANSLATIONS_DIR "/back_end_texts.qm")));
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    const QByteArray written = Capture([] { StandardErrorWriter::Message(parsingKey, true); });
    // Removed before the checks, so that tests running later see untranslated keys again.
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(written, "The command line cannot be read.\n");
    EXPECT_TRUE(Logged().contains("The command line cannot be read."));
}

} // namespace
