// Custom-searcher programs that misbehave: processes they leave behind,
// floods of output, and payloads listed twice.
#include "metavariables/custom_searcher.h"

#include "tests/metavariables/payload_fixture.h"
#include "tests/support/log_lines_test.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace std::chrono_literals;
using MetaVariables::CustomSearcher;
using Testing::Describe;
using Testing::PayloadFixture;

namespace {

// Builds on the log-capturing base, since a search that goes wrong shows itself in the log as well
// as in its result.
class CustomSearcherBoundsTest : public Testing::LogLinesTest {
protected:
    // A searcher for the single name A that runs a program without parameters and reads its output
    // as ini. The payload list is passed along here, so tests list their payloads first.
    std::shared_ptr<CustomSearcher> Make(const QString& fileName)
    {
        return std::make_shared<CustomSearcher>(&fixture.manager, QList<QString>{"A"}, fileName, QString(),
                                                QList<QString>{}, "ini", fixture.payloads);
    }

    // Sums the characters of the captured lines without their line ends. For the ASCII floods used
    // here one character is one byte.
    qsizetype LoggedBytesSince(qsizetype mark) const
    {
        qsizetype bytes = 0;
        for (const QString& line : LinesSince(mark)) {
            bytes += line.size();
        }
        return bytes;
    }

    // gtest creates the test object anew for each test, so files, manager and payload list do not
    // carry over.
    PayloadFixture fixture;
};

// The state letters `ps` shows for a process; empty once it is gone.
QString ProcessState(const QString& pid)
{
    QProcess ps;
    // The equals sign after "stat" gives the column an empty heading, so a process that is gone
    // leaves no output at all.
    ps.start("ps", {"-o", "stat=", "-p", pid});
    ps.waitForFinished(-1);
    return QString::fromUtf8(ps.readAllStandardOutput()).trimmed();
}

// Waits until the process is gone or a zombie waiting for its parent; false
// when it still runs after a long while.
bool EndsSoon(const QString& pid)
{
    const QDeadlineTimer deadline(30s);
    while (!deadline.hasExpired()) {
        const QString state = ProcessState(pid);
        // Letters may follow the state, as in "Z+", hence the prefix comparison.
        if (state.isEmpty() || state.startsWith('Z')) {
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

// The script starts a background sleep of 300 seconds and stores its process id, then either runs
// past the limit or ends normally. In both cases that sleep has to end with the search and not run
// out its time.
TEST_F(CustomSearcherBoundsTest, NoProcessOfTheProgramOutlivesTheSearch)
{
    const QString pidFile = fixture.tree.Join("grandchild");
    // "$!" is the id of the job just put in the background. The quotes let the path contain
    // blanks.
    const QByteArray startGrandchild = "sleep 300 &\necho $! > '" + pidFile.toUtf8() + "'\n";
    struct {
        const char* title;
        QByteArray rest; // after the grandchild has started
        QStringList expected;
    } cases[] = {
        {"program killed at the time limit", "exec sleep 300\n", {}},
        {"program that ends on its own", "echo A=done\n", {"A=QString:done"}},
    };
    int index = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        // Removes the id left by the previous case, which would otherwise be read if the new
        // script failed to write its own.
        QFile::remove(pidFile);
        const QString program =
            fixture.AddPayload(QString("forks%1.sh").arg(index++), "#!/bin/sh\n" + startGrandchild + test.rest);
        auto searcher = Make(program);
        // Far below the 300 seconds the first program would take, and ample for the second, which
        // only prints a line.
        searcher->SetTimeLimit(2s);
        EXPECT_EQ(Describe(searcher->Execute("A")), test.expected);
        const QString pid = QString::fromUtf8(Testing::ReadFile(pidFile)).trimmed();
        // An empty id must stop the test: ps would print no state for it, and EndsSoon would count
        // that as a process that has ended.
        ASSERT_FALSE(pid.isEmpty());
        EXPECT_TRUE(EndsSoon(pid)) << "the grandchild " << pid.toStdString() << " still runs";
    }
}

// Covers output one byte over the limit, output well under it, and a flood on standard error
// beside a valid result. Whatever the outcome, the log has to stay small.
TEST_F(CustomSearcherBoundsTest, FloodsOfOutputAreCutAndLoggedBriefly)
{
    // The smallest amount that must be refused; the warning below states the limit as 16777216
    // bytes.
    const QByteArray overLimit = QByteArray::number(CustomSearcher::MaxOutputSize + 1);
    struct {
        const char* title;
        QByteArray body;
        // The value of A, or empty for no result.
        qsizetype valueSize;
        // A "%1" in it stands for the program path. When empty, no warning is looked for.
        QString warning; // a prefix of a warning logged
    } cases[] = {
        {"output over the limit",
         "head -c " + overLimit + " /dev/zero | tr '\\0' 'x'\n",
         -1,
         "<MetaVariablesManager> Process with command '%1 ' wrote more than 16777216 bytes of output; it was "
         "stopped and its output is not used"},
        {"large output under the limit",
         "printf 'A='; head -c 1048576 /dev/zero | tr '\\0' 'x'\n",
         1048576,
         {}},
        {"flood of errors", "head -c 5242880 /dev/zero | tr '\\0' 'e' >&2\necho A=1\n", 1,
         "<MetaVariablesManager> Error reading output: 'eeee"},
    };
    int index = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        const QString program =
            fixture.AddPayload(QString("flood%1.sh").arg(index++), "#!/bin/sh\n" + test.body);
        auto searcher = Make(program);
        const qsizetype mark = Mark();
        const QHash<QString, QVariant> found = searcher->Execute("A");
        if (test.valueSize < 0) {
            EXPECT_TRUE(found.isEmpty());
        } else {
            ASSERT_TRUE(found.contains("A"));
            EXPECT_EQ(found.value("A").toString().size(), test.valueSize);
        }
        if (!test.warning.isEmpty()) {
            // arg() is used only where a marker exists, because Qt prints a complaint of its own
            // when there is none to fill.
            const QString expected = test.warning.contains("%1") ? test.warning.arg(program) : test.warning;
            const QStringList warnings = LevelSince(mark, "WARNING");
            EXPECT_TRUE(std::any_of(warnings.cbegin(), warnings.cend(),
                                    [&](const QString& line) { return line.startsWith(expected); }))
                << warnings.join('\n').left(2000).toStdString();
        }
        // 32768 characters are far less than the 1048576 or 5242880 bytes the later programs
        // write, so the log can only hold an excerpt.
        EXPECT_LT(LoggedBytesSince(mark), 32 * 1024) << "the log holds the flood";
    }
}

// A path listed twice must pass every listed checksum: an entry without
// checksums does not let a program with a wrong one run.
TEST_F(CustomSearcherBoundsTest, APayloadListedTwiceMustPassEveryEntry)
{
    const QByteArray content = "#!/bin/sh\necho A=ran\n";
    const QByteArray other = "#!/bin/sh\necho A=other\n";
    // A payload entry with nothing but a name, so it carries no checksum to compare with.
    const auto unchecked = [](const QString& name) {
        DataModel::Payload payload;
        payload.SetFileName(name);
        return payload;
    };
    struct {
        const char* title;
        // Entries are spelled both "dup.sh" and "./dup.sh". Both mean the one program, so the
        // lookup must match files and not spellings, and the order of the entries must not matter.
        std::function<void(PayloadFixture&)> list;
        QStringList expected;
    } cases[] = {
        {"right checksum, then an entry without",
         [&](PayloadFixture& f) {
             f.List("dup.sh", content);
             f.payloads.append(unchecked("./dup.sh"));
         },
         {"A=QString:ran"}},
        {"wrong checksum, then an entry without",
         [&](PayloadFixture& f) {
             f.List("dup.sh", other);
             f.payloads.append(unchecked("./dup.sh"));
         },
         {}},
        {"entry without, then a wrong checksum",
         [&](PayloadFixture& f) {
             f.payloads.append(unchecked("./dup.sh"));
             f.List("dup.sh", other);
         },
         {}},
        {"right and wrong checksums", [&](PayloadFixture& f) {
             f.List("dup.sh", content);
             f.List("./dup.sh", other);
         },
         {}},
        {"entries without checksums only",
         [&](PayloadFixture& f) {
             f.payloads.append(unchecked("dup.sh"));
             f.payloads.append(unchecked("./dup.sh"));
         },
         {}},
    };
    // The program is written once and not listed; each case decides what the list says about it.
    const QString program = fixture.WriteProgram("payload/dup.sh", content);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        // Drops the entries of the case before, which would otherwise take part in the check.
        fixture.payloads.clear();
        test.list(fixture);
        EXPECT_EQ(Describe(Make(program)->Execute("A")), test.expected);
    }
}

} // namespace
