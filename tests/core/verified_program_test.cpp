/*
 * Checks that a program file is hashed against its listed checksums and then started only while it
 * is still the file that was hashed. A test writes a script, Open() checks it and returns a shared
 * VerifiedProgram, RunIn() prepares a QProcess and returns a Launch, and after start() the Launch
 * tells why nothing ran, if so. Both start tests walk one table of changes made between Open() and
 * the start. Passed checks are remembered across calls, so the fixture forgets them before and
 * after each test.
 */
#include "core/utils/verified_program.h"

#include "core/utils/verified_files.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/temp_tree.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace verified_program_test {

using namespace ZolvaInstaller;
using Core::ChecksumAlgorithm;
using Core::Utils::VerifiedFiles;
using Core::Utils::VerifiedProgram;

// Prints its first argument and GREETING, so the output proves that both the arguments and the
// environment reached the script.
const QByteArray kProgram = "#!/bin/sh\necho \"$1 $GREETING\"\n";

// One checksum entry in the form Open() reads, with an algorithm and a hex digest behind two
// getters.
struct Sum {
    ChecksumAlgorithm algorithm;
    QString value;
    ChecksumAlgorithm GetAlgorithm() const { return algorithm; }
    QString GetValue() const { return value; }
};

QList<Sum> SumsOf(const QByteArray& content)
{
    return {{ChecksumAlgorithm::Sha256,
             QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex())}};
}

class VerifiedProgramTest : public Testing::LogLinesTest {
protected:
    void SetUp() override
    {
        LogLinesTest::SetUp();
        // Some tests count hashes and reuses by their DEBUG lines, which need this level.
        Core::Log::SetDebugLogLevel(true);
        VerifiedProgram::Forget();
    }
    void TearDown() override
    {
        VerifiedProgram::Forget();
        VerifiedFiles::Enable(false);
        LogLinesTest::TearDown();
    }

    QString WriteProgram(const QString& name, const QByteArray& content) const
    {
        const QString path = temp.WriteFile(name, content);
        // The owner may write as well, because one of the changes appends to the file. Callers do
        // this before Open(), since a chmod afterwards would itself alter the file's inode.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    struct Outcome {
        QString failure;
        // Stays -1 until the process has ended, so it cannot be taken for a real exit code.
        int exitCode = -1;
        QString output;
    };

    // Starts the checked program by its path, with one argument and an
    // environment of its own.
    static Outcome Start(const VerifiedProgram& program, const QString& path)
    {
        QProcess process;
        process.setProgram(path);
        process.setArguments({"checked"});
        // Starts out empty instead of copying this process's environment, so the script gets just
        // the two variables set here.
        QProcessEnvironment environment;
        environment.insert("PATH", qEnvironmentVariable("PATH"));
        environment.insert("GREETING", "hello");
        process.setProcessEnvironment(environment);
        // With both channels merged, an error message from the shell would land in the output too
        // and break the comparison with an empty one.
        process.setProcessChannelMode(QProcess::MergedChannels);
        // RunIn() has to come before start(), as it sets up how the process will launch. The
        // Launch is kept until Failure() has been read.
        const std::unique_ptr<VerifiedProgram::Launch> launch = program.RunIn(process, VerifiedProgram::Separation::OwnGroup);
        process.start();
        Outcome outcome;
        outcome.failure = launch->Failure();
        EXPECT_TRUE(process.waitForFinished(-1));
        outcome.exitCode = process.exitCode();
        outcome.output = QString::fromUtf8(process.readAll());
        return outcome;
    }

    Testing::TempTree temp;
};

// What happens to the program file after its check, and whether a start
// then runs it; the program at the path after a change never runs.
struct Change {
    const char* name;
    void (*apply)(const Testing::TempTree& temp, const QString& path);
    bool runs;
};

const Change kChanges[] = {
    {"nothing", [](const Testing::TempTree&, const QString&) {}, true},
    {"another program renamed over its path",
     [](const Testing::TempTree& temp, const QString& path) {
         const QString other = temp.WriteFile("other", "#!/bin/sh\necho replaced\n");
         // The replacement can be executed, so a start that wrongly ran it would print "replaced"
         // and not merely fail for want of permission.
         QFile::setPermissions(other, QFile::ReadOwner | QFile::ExeOwner);
         // The rename puts another inode at the path in one step, while a descriptor opened
         // earlier still refers to the old file.
         ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
     },
     false}, // the checked file lost its name, which changes it too
    {"written to in place",
     [](const Testing::TempTree&, const QString& path) {
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::Append));
         // Path and inode stay the same here; the file grows from 30 to 44 bytes and its times
         // move. The QFile closes at the end of the lambda, so the bytes are written before the
         // start.
         ASSERT_EQ(file.write("echo appended\n"), 14);
     },
     false},
};

TEST_F(VerifiedProgramTest, AStartRunsTheCheckedBytesOrNothing)
{
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        VerifiedProgram::Forget();
        const QString path = WriteProgram("program", kProgram);
        const std::shared_ptr<const VerifiedProgram> program = VerifiedProgram::Open(path, SumsOf(kProgram));
        ASSERT_TRUE(program);
        change.apply(temp, path);
        const Outcome outcome = Start(*program, path);
        if (change.runs) {
            EXPECT_EQ(outcome.failure, QString());
            EXPECT_EQ(outcome.exitCode, 0);
            EXPECT_EQ(outcome.output, "checked hello\n");
        } else {
            EXPECT_EQ(outcome.failure, "the program file changed after its check");
            // The process itself does start and then ends with 127 without running the script,
            // which would have ended with 0.
            EXPECT_EQ(outcome.exitCode, 127);
            EXPECT_EQ(outcome.output, QString());
        }
        // Without this the next row would write into the file this one left behind, and not into a
        // new one.
        QFile::remove(path);
    }
}

// A detached start: the process started ends at once with code 0, and the
// checked program runs on as no child of this process; a file changed after
// its check still never runs, and the launch says why.
TEST_F(VerifiedProgramTest, ADetachedStartRunsTheCheckedBytesApartFromThisProcess)
{
    // It writes into a named pipe, which this test reads to its end.
    const QByteArray detached = "#!/bin/sh\necho \"$1 $GREETING $PPID\" > \"$2\"\n";
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        VerifiedProgram::Forget();
        const QString path = WriteProgram("program", detached);
        // The row's index, 0 to 2, makes each name new. The pipes are not removed between rows,
        // and mkfifo fails on a name that exists.
        const QString marker = temp.Join(QString("marker-%1").arg(&change - kChanges));
        ASSERT_EQ(::mkfifo(QFile::encodeName(marker).constData(), 0600), 0);
        const std::shared_ptr<const VerifiedProgram> program = VerifiedProgram::Open(path, SumsOf(detached));
        ASSERT_TRUE(program);
        change.apply(temp, path);
        QProcess process;
        process.setProgram(path);
        process.setArguments({"checked", marker});
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("GREETING", "hello");
        process.setProcessEnvironment(environment);
        const std::unique_ptr<VerifiedProgram::Launch> launch =
            program->RunIn(process, VerifiedProgram::Separation::Detached);
        process.start();
        const QString failure = launch->Failure();
        ASSERT_TRUE(process.waitForFinished(-1));
        // The code is 0 even when the file was refused, so for a detached start only Failure()
        // tells the two apart.
        EXPECT_EQ(process.exitCode(), 0) << "the started process only hands the file on";
        if (change.runs) {
            EXPECT_EQ(failure, QString());
            // Opened only when the program runs: a refused one never opens the pipe for writing,
            // and this open would then wait for ever.
            QFile written(marker);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly)); // returns once the program opens it
            const QStringList words = QString::fromUtf8(written.readAll()).trimmed().split(' ');
            ASSERT_EQ(words.size(), 3) << words.join(' ').toStdString();
            EXPECT_EQ(words.mid(0, 2), (QStringList{"checked", "hello"}));
            // The third word is the script's $PPID, its parent's process id.
            EXPECT_NE(words[2].toLongLong(), qint64(::getpid())) << "not a child of this process";
        } else {
            EXPECT_EQ(failure, "the program file changed after its check");
        }
        QFile::remove(path);
    }
}

TEST_F(VerifiedProgramTest, AnUnchangedFileIsHashedOncePerValueAndABadOneNever)
{
    // No settling margin: the files of this test count as old at once.
    VerifiedFiles::Enable(false, std::chrono::nanoseconds(0), std::chrono::nanoseconds(0));
    const QString path = WriteProgram("program", kProgram);
    // Counts the digests computed since the mark by the debug line that goes with each.
    const auto hashes = [this](qsizetype mark) {
        return LevelSince(mark, "DEBUG").filter("checksum is").size();
    };

    qsizetype mark = Mark();
    const std::shared_ptr<const VerifiedProgram> first = VerifiedProgram::Open(path, SumsOf(kProgram));
    const std::shared_ptr<const VerifiedProgram> second = VerifiedProgram::Open(path, SumsOf(kProgram));
    ASSERT_TRUE(first);
    // The same object comes back, not an equal one: the two calls together make one hash and one
    // reuse.
    EXPECT_EQ(second, first);
    EXPECT_EQ(hashes(mark), 1);
    EXPECT_EQ(LevelSince(mark, "DEBUG").filter("passed this check earlier in this run").size(), 1);

    mark = Mark();
    // The file is unchanged, but what is remembered is a file together with the value it passed
    // against, so a new value means a new hash and here a refusal.
    EXPECT_FALSE(VerifiedProgram::Open(path, SumsOf("another program")));
    EXPECT_EQ(hashes(mark), 1) << "a pass against one value says nothing about another";

    const QString other = WriteProgram("other", "#!/bin/sh\necho replaced\n");
    ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    mark = Mark();
    EXPECT_FALSE(VerifiedProgram::Open(path, SumsOf(kProgram))) << "the path names another file now";
    // The new file behind the old path is hashed once and fails, although the program opened first
    // is still held.
    EXPECT_EQ(hashes(mark), 1);

    EXPECT_FALSE(VerifiedProgram::Open(temp.Path() + "/missing", SumsOf(kProgram)));
    EXPECT_FALSE(VerifiedProgram::Open(path, QList<Sum>())) << "a program listed without checksum never runs";
}

} // namespace verified_program_test
