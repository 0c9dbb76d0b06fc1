/*
 * Runs CustomSearcher against real scripts and a real shared library placed in a temporary payload
 * folder. A search resolves the file name, checks the file against the listed payloads, then runs
 * it or calls a function in it, and turns the text it gives back into typed variables. The tests
 * follow that path and watch three things: the returned variables, the lines logged since a mark
 * taken just before the run, and marker files that exist only if something was executed. Hooks are
 * used to change files between the check and the start.
 */
#include "metavariables/custom_searcher.h"

#include "core/platform/memory_module.h"
#include "core/utils/bounded_process.h"
#include "core/utils/checked_library.h"
#include "tests/metavariables/payload_fixture.h"
#include "tests/support/environment_guard.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/owner_swap.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <sys/stat.h>

using namespace ZolvaInstaller;
using namespace std::chrono_literals;
using MetaVariables::CustomSearcher;
using Testing::Describe;
using Testing::PayloadFixture;

namespace {

// Prints the file named by its first argument.
const QByteArray printer = "#!/bin/sh\ncat \"$1\"\n";

// Shared base of the program and the library tests; the latter derive from it further down.
class CustomSearcherTest : public Testing::LogLinesTest {
protected:
    // Hands over the payload list of the fixture, so payloads are listed before this is called. An
    // empty function name means the file is run as a program, any other name is looked up in it as
    // a library function.
    std::shared_ptr<CustomSearcher> Make(const QString& fileName, const QList<QString>& parameters,
                                         const QString& format = "ini", const QString& function = {},
                                         const QList<QString>& ids = {"A", "B"})
    {
        return std::make_shared<CustomSearcher>(&fixture.manager, ids, fileName, function, parameters, format,
                                                fixture.payloads);
    }

    // Whether some line logged since `mark` is "LEVEL text" or starts so.
    bool LoggedSince(qsizetype mark, const QString& line, bool prefix = false) const
    {
        for (const QString& logged : LinesSince(mark)) {
            // Exact comparison is the default; the prefix form is for messages that continue with
            // text the test does not fix.
            if (prefix ? logged.startsWith(line) : logged == line) {
                return true;
            }
        }
        return false;
    }

    // Holds the payload folder, the list of payloads and the manager that resolves names such as
    // [Payload].
    PayloadFixture fixture;
};

// Feeds fixed text through a printing script and checks how each format assigns types. In ini text
// "007" becomes the int 7, while "True" and "1.5" stay strings, and "A=x=y" is split at the first
// equals sign. Format names are case-sensitive, and an empty one is read as ini.
TEST_F(CustomSearcherTest, OutputFormatsBecomeTypedVariables)
{
    struct {
        const char* format;
        QByteArray output;
        // Sorted descriptions of the form name=type:value. With a repeated json key the last value
        // wins, and 3000000000 gives nothing because it exceeds the 32-bit maximum of 2147483647.
        QStringList expected;
        QString line; // logged since the run; a prefix when it ends with "'"
    } cases[] = {
        {"json",
         R"({"A": true, "B": "x", "C": 1})",
         {"A=bool:true", "B=QString:x"},
         "MESSAGE <MetaVariablesManager> Skipping parsed var 'C' as unsupported"},
        {"json", R"({"A": 3, "A": -4})", {"A=int:-4"}, ""},
        {"json",
         R"({"A": 1.5, "B": "kept"})",
         {"B=QString:kept"},
         "WARNING <MetaVariablesManager> Skipping parsed var 'A': its number is not a 32-bit integer"},
        {"json",
         R"({"A": 3000000000})",
         {},
         "WARNING <MetaVariablesManager> Skipping parsed var 'A': its number is not a 32-bit integer"},
        {"json", R"({"A": null})", {}, "WARNING <MetaVariablesManager> Unsupported json value type: 0"},
        {"json", R"({"A": {"B": 1}})", {}, "WARNING <MetaVariablesManager> Unsupported json value type: 3"},
        {"json",
         R"([{"A": 1}])",
         {},
         "WARNING <MetaVariablesManager> Error while parsing json: 'the root value is of type 4, not an object'"},
        {"json", "", {}, "WARNING <MetaVariablesManager> Error while parsing json: '"},
        {"xml",
         R"(<r><variable name="A" value="5" type="numeric"/><variable name="B" value="yes" type="bool"/></r>)",
         {"A=int:5"},
         "MESSAGE <MetaVariablesManager> Error in xml: cannot convert 'yes' to stated type 'bool'"},
        {"xml",
         R"(<r><x><variable name="A" value="v"/></x><variable type="bool" name="B" value="false"/></r>)",
         {"A=QString:v", "B=bool:false"},
         ""},
        {"xml",
         R"(<r><variable name="A" value="x1" type="numeric"/></r>)",
         {},
         "MESSAGE <MetaVariablesManager> Error in xml: cannot convert 'x1' to stated type 'numeric'"},
        {"xml",
         R"(<r><variable name="C" value="1"/></r>)",
         {},
         "MESSAGE <MetaVariablesManager> Skipping parsed var 'C=1' as unsupported"},
        {"xml",
         R"(<variable name="A" value="1"/><variable name="B" value="2"/>)",
         {},
         "MESSAGE <MetaVariablesManager> Error while parsing xml: '"},
        {"ini", "A=1\nB=true", {"A=int:1", "B=bool:true"}, ""},
        {"ini", "A=007\nB=True", {"A=int:7", "B=QString:True"}, ""},
        {"ini", "A=1.5\nB=", {"A=QString:1.5", "B=QString:"}, ""},
        {"ini", "A=x=y", {"A=QString:x=y"}, ""},
        {"ini",
         " A=1\nB=false",
         {"B=bool:false"},
         "MESSAGE <MetaVariablesManager> Skipping parsed var ' A=1' as unsupported"},
        {"ini",
         "[section]\nA=2",
         {"A=int:2"},
         "WARNING <MetaVariablesManager> Cannot parse ini: incorrect line '[section]'"},
        {"ini",
         ";comment\nB=\"q\"",
         {"B=QString:\"q\""},
         "WARNING <MetaVariablesManager> Cannot parse ini: incorrect line ';comment'"},
        {"ini", "A=1\r\n\r\n\nB=x\r\n", {"A=int:1", "B=QString:x"}, ""},
        {"", "A=1", {"A=int:1"}, ""},
        {"yaml", "A=1", {}, "WARNING <MetaVariablesManager> Cannot parse 'yaml' output format"},
        {"JSON", R"({"A": 1})", {}, "WARNING <MetaVariablesManager> Cannot parse 'JSON' output format"},
    };
    const QString program = fixture.AddPayload("print.sh", printer);
    // Lies next to the payload folder and not in it, so its content can change from case to case
    // without a matching payload entry.
    const QString outputFile = fixture.tree.Join("output.txt");
    for (const auto& test : cases) {
        // Written before each run, so one unchanged script can serve all the cases.
        Testing::WriteFileAt(outputFile, test.output);
        const qsizetype mark = Mark();
        // Only A is asked for, yet the result may also hold B, since a run returns each supported
        // name it printed.
        const QHash<QString, QVariant> result = Make(program, {outputFile}, test.format)->Execute("A");
        EXPECT_EQ(Describe(result), test.expected) << test.format << " " << test.output.constData();
        if (!test.line.isEmpty()) {
            // A closing quote marks the messages that end in quoted text; those are compared as
            // prefixes, because some parser messages go on after it.
            EXPECT_TRUE(LoggedSince(mark, test.line, test.line.endsWith('\'')))
                << test.line.toStdString() << "\n"
                << LinesSince(mark).join('\n').toStdString();
        }
    }
}

// Goes through the manager, which asks the searcher for one name and keeps the others that came
// with it.
TEST_F(CustomSearcherTest, OneRunFillsEverySupportedNameItPrinted)
{
    const QString program = fixture.AddPayload("both.sh", "#!/bin/sh\necho A=1\necho B=two\n");
    fixture.manager.AddSearcher(Make("[Payload]/both.sh", {}));
    const qsizetype mark = Mark();
    // Asking for B triggers the run; A is then already stored, as the next check shows.
    EXPECT_EQ(fixture.manager.GetValue("B"), QVariant(QString("two")));
    EXPECT_EQ(fixture.manager.GetVariables().value("A").value, QVariant(1));
    EXPECT_TRUE(LoggedSince(mark, "MESSAGE <MetaVariablesManager> Running command '" + program + "'"));
    // The output is logged unaltered, line breaks included, so this one entry spans several lines.
    EXPECT_TRUE(LoggedSince(mark, "MESSAGE <MetaVariablesManager> Output of the process: 'A=1\nB=two\n'"))
        << LinesSince(mark).join('\n').toStdString();
}

// Each case sets up a program that would create the marker file; none may run.
TEST_F(CustomSearcherTest, OnlyAnIntactPayloadOfTheComponentRuns)
{
    const QString marker = fixture.tree.Join("marker");
    const QByteArray script = "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\necho A=1\n";
    // Only the start of the message, because the file's path follows. The checks below use a
    // prefix comparison for this text alone.
    const QString notPayload = "ERROR <MetaVariablesManager> File '";
    // Given when the file is listed but its content does not fit the checksum, or when that holds
    // for a payload named in an argument.
    const QString integrity = "ERROR Failed to validate integrity of binary file required for execution of custom "
                              "searcher, checksum is incorrect or file is missing.";
    struct Case {
        const char* title;
        // Writes and lists the files of the case and returns the name to search with. It has to
        // run before the searcher is built, which takes over the payload list.
        std::function<QString(PayloadFixture&)> prepare; // returns the file name template
        QList<QString> parameters;
        QString line;
    };
    const Case cases[] = {
        {"a program outside the payload folder",
         [&](PayloadFixture& f) {
             f.List("run.sh", script);
             return f.WriteProgram("elsewhere/run.sh", script);
         },
         {},
         notPayload},
        {"a name that leaves the payload folder",
         [&](PayloadFixture& f) {
             f.WriteProgram("elsewhere/run.sh", script);
             f.List("../elsewhere/run.sh", script);
             return QString("[Payload]/../elsewhere/run.sh");
         },
         {},
         notPayload},
        {"a component without payloads",
         [&](PayloadFixture& f) {
             f.WriteProgram("payload/run.sh", script);
             return QString("[Payload]/run.sh");
         },
         {},
         notPayload},
        {"a file that is not a listed payload",
         [&](PayloadFixture& f) {
             f.AddPayload("other.sh", script);
             f.WriteProgram("payload/run.sh", script);
             return QString("[Payload]/run.sh");
         },
         {},
         notPayload},
        {"a payload listed without checksums",
         [&](PayloadFixture& f) {
             f.WriteProgram("payload/run.sh", script);
             DataModel::Payload bare;
             bare.SetFileName("run.sh");
             f.payloads.append(bare);
             return QString("[Payload]/run.sh");
         },
         {},
         notPayload},
        {"no payload folder",
         [&](PayloadFixture& f) {
             f.AddPayload("run.sh", script);
             f.manager.UnsetVariable(Core::payloadVariableName);
             return f.folder + "/run.sh";
         },
         {},
         notPayload},
        {"a tampered payload",
         [&](PayloadFixture& f) {
             const QString path = f.AddPayload("run.sh", "#!/bin/sh\necho A=1\n");
             Testing::WriteFileAt(path, script);
             return QString("[Payload]/run.sh");
         },
         {},
         integrity},
        {"an argument that names a tampered payload",
         [&](PayloadFixture& f) {
             f.AddPayload("run.sh", script);
             f.List("data.txt", "listed");
             f.tree.WriteFile("payload/data.txt", "changed");
             return QString("[Payload]/run.sh");
         },
         {"plain text", "[Payload]/data.txt"},
         integrity},
    };
    for (const Case& test : cases) {
        // A fresh folder, list and manager for each case. The marker lies outside, in the tree of
        // the test itself, so a program run by mistake in one case would also fail the later ones.
        PayloadFixture local;
        const QString fileName = test.prepare(local);
        // Built by hand, because Make() is tied to the shared fixture and not to the local one.
        auto searcher = std::make_shared<CustomSearcher>(&local.manager, QList<QString>{"A"}, fileName, QString(),
                                                         test.parameters, "ini", local.payloads);
        const qsizetype mark = Mark();
        EXPECT_TRUE(searcher->Execute("A").isEmpty()) << test.title;
        EXPECT_FALSE(Testing::IsPresent(marker)) << test.title;
        EXPECT_TRUE(LoggedSince(mark, test.line, test.line == notPayload)) << test.title << "\n"
                                                                           << LinesSince(mark).join('\n').toStdString();
    }

    // The same program, intact and listed, runs; a plain-text argument and an
    // intact payload argument pass.
    fixture.AddPayload("run.sh", script);
    fixture.AddPayload("data.txt", "listed");
    // "plain text" names no file and passes as it is, while the data file is checked like the
    // program and passes because it is intact.
    EXPECT_EQ(Describe(Make("[Payload]/run.sh", {"plain text", "[Payload]/data.txt"}, "ini", {}, {"A"})->Execute("A")),
              QStringList{"A=int:1"});
    // Gives the earlier checks their meaning: the script does create the marker when it runs, so a
    // missing marker shows that nothing ran.
    EXPECT_TRUE(Testing::IsPresent(marker));
}

// The program runs what was checked, whatever is put at its name once it
// passed and before it starts: a file renamed over it (as whoever may change
// its folder can), or, where others may write the program itself, new content
// written into it.
TEST_F(CustomSearcherTest, TheProgramRunsWhatWasCheckedWhateverIsPutAtItsNameBeforeItStarts)
{
    const QByteArray swapped = "#!/bin/sh\necho A=2\n";
    for (const bool othersMayWrite : {false, true}) {
        // The flag becomes part of the name, answer-0.sh and answer-1.sh, so the second pass does
        // not meet the file swapped in the first.
        const QString program =
            fixture.AddPayload(QString("answer-%1.sh").arg(othersMayWrite), "#!/bin/sh\necho A=1\n");
        if (othersMayWrite) {
            // Opens the file to group and others on top of its present rights, which is the second
            // situation this test covers.
            ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(program) | QFile::WriteGroup |
                                                           QFile::WriteOther));
        }
        // Called once the program has passed its check and before it starts, which is the moment
        // when a change at its name could matter.
        Core::Utils::SetBoundedRunStartHook([&](const QString&) {
            if (othersMayWrite) {
                Testing::WriteFileAt(program, swapped);
                return;
            }
            const QString other = program + ".new";
            Testing::WriteFileAt(other, swapped);
            // The replacement gets the same rights as the original, so it could run just as well
            // and would print A=2.
            QFile::setPermissions(other, QFile::permissions(program));
            // The system call is used because it replaces an existing file in one step, whereas
            // QFile::rename refuses when the target exists.
            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(program).constData()), 0);
        });
        // The hook is global and refers to variables of this pass, so it has to be removed before
        // they go out of scope.
        const auto unhook = qScopeGuard([] { Core::Utils::SetBoundedRunStartHook(nullptr); });

        EXPECT_EQ(Describe(Make(program, {}, "ini", {}, {"A"})->Execute("A")), QStringList{"A=int:1"})
            << othersMayWrite;
        // Without this check the test would also pass if the swap had never happened.
        EXPECT_EQ(Testing::ReadFile(program), swapped) << "the hook ran";
    }
}

// The first argument holds shell syntax that would create the marker if a shell read it. It has to
// arrive as one argument, with only the reference [Word] replaced.
TEST_F(CustomSearcherTest, ArgumentsReachTheProgramAsTheyAreWithoutAShell)
{
    const QString marker = fixture.tree.Join("marker");
    fixture.manager.SetVariable("Word", QString("a"));
    // Prints the argument count as A and the first argument as B. A count of 2 shows that the
    // blanks and semicolons did not split anything.
    const QString program = fixture.AddPayload("args.sh", "#!/bin/sh\nprintf 'A=%s\\nB=%s\\n' \"$#\" \"$1\"\n");
    const QString first = "[Word] b; touch '" + marker + "' $(touch '" + marker + "')";
    const QHash<QString, QVariant> result = Make(program, {first, "second"})->Execute("A");
    EXPECT_EQ(Describe(result),
              (QStringList{"A=int:2", "B=QString:a b; touch '" + marker + "' $(touch '" + marker + "')"}));
    EXPECT_FALSE(Testing::IsPresent(marker));
}

// Standard error alone does not spoil a result, but a non-zero exit code discards what was
// printed. The script that prints A=1 and then exits with 3 yields nothing, and one killed by
// signal 9 is reported with code 9.
TEST_F(CustomSearcherTest, ProgramOutcomes)
{
    struct {
        const char* title;
        QByteArray body;
        QStringList expected;
        // "%1" is the program path. The blank behind it belongs to the logged command, which has
        // no parameters to put there.
        QString line; // a prefix of a line logged since the run
    } cases[] = {
        {"standard error is logged, the exit code decides",
         "printf oops >&2\necho A=1\n",
         {"A=int:1"},
         "WARNING <MetaVariablesManager> Error reading output: 'oops'"},
        {"a program that reads its input gets its end at once", "cat >/dev/null\necho A=1\n", {"A=int:1"}, ""},
        {"a failing exit code",
         "echo A=1\nexit 3\n",
         {},
         "WARNING <MetaVariablesManager> Process with command '%1 ' returned exit code 3"},
        {"a crash",
         "echo A=1\nkill -9 $$\n",
         {},
         "WARNING <MetaVariablesManager> Process with command '%1 ' returned exit code 9"},
    };
    int index = 0;
    for (const auto& test : cases) {
        const QString program = fixture.AddPayload(QString("p%1.sh").arg(index++), "#!/bin/sh\n" + test.body);
        auto searcher = Make(program, {});
        // A program that waits for input would otherwise hold the run until the limit.
        searcher->SetTimeLimit(20s);
        const qsizetype mark = Mark();
        EXPECT_EQ(Describe(searcher->Execute("A")), test.expected) << test.title;
        if (!test.line.isEmpty()) {
            EXPECT_TRUE(LoggedSince(mark, test.line.arg(program), true)) << test.title << "\n"
                                                                         << LinesSince(mark).join('\n').toStdString();
        }
    }
}

// The search has to give up at the limit and also leave no process behind.
TEST_F(CustomSearcherTest, ProgramOverTheTimeLimitIsKilled)
{
    const QString pidFile = fixture.tree.Join("pid");
    // exec keeps the process id, so the id written by the shell is also that of the sleep
    // replacing it.
    const QString program =
        fixture.AddPayload("slow.sh", "#!/bin/sh\necho $$ > '" + pidFile.toUtf8() + "'\nexec sleep 60\n");
    auto searcher = Make(program, {"x"});
    searcher->SetTimeLimit(1500ms);
    const qsizetype mark = Mark();
    EXPECT_TRUE(searcher->Execute("A").isEmpty());
    EXPECT_TRUE(LoggedSince(mark, "WARNING <MetaVariablesManager> Process with command '" + program +
                                      " x' has not finished in 30 seconds"));
    const pid_t pid = Testing::ReadFile(pidFile).trimmed().toInt();
    // An id of 0 would make kill() address the test's own process group, and the check below would
    // say nothing about the program.
    ASSERT_GT(pid, 0);
    // Signal 0 only asks whether the process exists. A zombie still counts as existing, so the
    // program must have been reaped as well as killed.
    EXPECT_EQ(::kill(pid, 0), -1) << "the program still runs";
    EXPECT_EQ(errno, ESRCH);
}

// Each case has to stop with its own warning before the script starts. Names are compared with
// case, so "a" is refused by a searcher that supplies "A".
TEST_F(CustomSearcherTest, ChecksBeforeAnythingRuns)
{
    const QString marker = fixture.tree.Join("marker");
    const QString program = fixture.AddPayload("run.sh", "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\necho A=1\n");
    struct {
        const char* title;
        // A function and not a ready result, so that the run happens after the log mark is taken.
        std::function<QHash<QString, QVariant>()> run;
        QString line;
    } cases[] = {
        {"no manager",
         [&] { return CustomSearcher(nullptr, {"A"}, program, {}, {}, "ini", fixture.payloads).Execute("A"); },
         "WARNING <MetaVariablesManager> Environment is not set for 'CustomSearcher' searcher"},
        {"a name it does not supply", [&] { return Make(program, {})->Execute("a"); },
         "WARNING <MetaVariablesManager> Var 'a' is not supported by this 'CustomSearcher' searcher"},
        {"a file name that does not resolve", [&] { return Make("[Nope]/run.sh", {})->Execute("A"); },
         "WARNING <MetaVariablesManager> customFileName '[Nope]/run.sh' is not resolved."},
        {"a missing file", [&] { return Make(fixture.folder + "/gone.sh", {})->Execute("A"); },
         "WARNING <MetaVariablesManager> file '" + fixture.folder + "/gone.sh' does not exist"},
        {"a function in a file that is no library", [&] { return Make(program, {}, "ini", "Search")->Execute("A"); },
         "WARNING <MetaVariablesManager> Cannot use this 'CustomSearcher' searcher for file '" + program + "'"},
        {"a parameter that does not resolve",
         [&] {
             return Make(program, {"x", "[Nope]"})->Execute("A");
         },
         "WARNING <MetaVariablesManager> Not all metavariables are resolved in 'x [Nope]'"},
    };
    for (const auto& test : cases) {
        const qsizetype mark = Mark();
        EXPECT_TRUE(test.run().isEmpty()) << test.title;
        EXPECT_TRUE(LoggedSince(mark, test.line)) << test.title << "\n" << LinesSince(mark).join('\n').toStdString();
        EXPECT_FALSE(Testing::IsPresent(marker)) << test.title;
    }
}

// First a relative name is used with a changed working directory, then a name whose variable gets
// its value only after a failed attempt.
TEST_F(CustomSearcherTest, FileNameIsResolvedOnceAndMadeAbsolute)
{
    fixture.AddPayload("run.sh", "#!/bin/sh\necho A=1\n");
    const QString before = QDir::currentPath();
    // The working directory belongs to the whole process, so it is restored right after the search
    // and before any result is compared.
    ASSERT_TRUE(QDir::setCurrent(fixture.tree.Path()));
    auto relative = Make("payload/run.sh", {});
    const QStringList found = Describe(relative->Execute("A"));
    QDir::setCurrent(before);
    EXPECT_EQ(found, QStringList{"A=int:1"});

    // A reference without value stays in the stored text for the next try.
    auto later = Make("[Tools]/run.sh", {});
    // Fails because [Tools] has no value yet. The same searcher object is used again once the
    // variable is set, so the failed attempt must not be remembered.
    EXPECT_TRUE(later->Execute("A").isEmpty());
    fixture.manager.SetVariable("Tools", fixture.folder);
    EXPECT_EQ(Describe(later->Execute("A")), QStringList{"A=int:1"});
}

// Repeats the setup of the program tests with a shared library as payload, whose functions fill a
// buffer instead of printing.
class CustomSearcherLibraryTest : public CustomSearcherTest {
protected:
    void SetUp() override
    {
        CustomSearcherTest::SetUp();
        // A copy is listed as payload, so the build's own library is never the one the searcher
        // names.
        library = fixture.AddPayload("functions.so", Testing::ReadFile(SEARCH_FUNCTIONS_LIBRARY));
    }

    // The calls counted by the library the searchers load: the one loaded
    // from the same bytes.
    int Calls() const
    {
        const std::shared_ptr<Core::Platform::MemoryModule> loaded =
            Core::Platform::MemoryModule::Shared(Testing::ReadFile(library));
        const auto calls = reinterpret_cast<int (*)()>(loaded->Symbol("SearchCalls"));
        // The value -1 tells a library without the counter apart from one that has not been
        // called.
        return calls ? calls() : -1;
    }

    QString library;
};

// A function gets a buffer of 1024 bytes per supported name and may ask for a larger one, which
// leads to one more call and no further ones. A request outside 0 to 1048576 ends the search after
// the first call, so 67108864 and -1 are both refused.
TEST_F(CustomSearcherLibraryTest, FunctionOutputAndBufferRequests)
{
    fixture.manager.SetVariable("Word", QString("y"));
    struct {
        const char* function;
        QList<QString> ids;
        QStringList expected;
        // Calls made for this case: 2 where a larger buffer was granted, 0 where the function does
        // not exist.
        int calls;
        QString line;
    } cases[] = {
        // 1024 bytes per supported name; the parameters joined by blanks.
        {"SearchEcho", {"A", "B"}, {"A=int:2048", "B=QString:x y"}, 1, ""},
        {"SearchLarger", {"A", "B"}, {"A=QString:" + QString(3000, 'x')}, 2, ""},
        // Asks again on the second call: the text is cut at the second buffer.
        {"SearchGreedy", {"A"}, {"A=QString:" + QString(2022, 'x')}, 2, ""},
        {"SearchHuge",
         {"A"},
         {},
         1,
         "ERROR <MetaVariablesManager> Function 'SearchHuge' asked for a buffer of 67108864 bytes; it may ask for 0 "
         "to 1048576 bytes"},
        {"SearchNegative",
         {"A"},
         {},
         1,
         "ERROR <MetaVariablesManager> Function 'SearchNegative' asked for a buffer of -1 bytes; it may ask for 0 "
         "to 1048576 bytes"},
        {"SearchFails", {"A"}, {}, 1, "ERROR <MetaVariablesManager> Function 'SearchFails' returned code 7"},
        {"NoSuchFunction",
         {"A"},
         {},
         0,
         "ERROR <MetaVariablesManager> Cannot get address of function 'NoSuchFunction'"},
    };
    for (const auto& test : cases) {
        // The library stays loaded and its counter runs on across the cases, so only the
        // difference is meaningful.
        const int before = Calls();
        const qsizetype mark = Mark();
        auto searcher = Make("[Payload]/functions.so", {"x", "[Word]"}, "", test.function, test.ids);
        EXPECT_EQ(Describe(searcher->Execute("A")), test.expected) << test.function;
        EXPECT_EQ(Calls() - before, test.calls) << test.function;
        if (!test.line.isEmpty()) {
            EXPECT_TRUE(LoggedSince(mark, test.line)) << test.function << "\n"
                                                      << LinesSince(mark).join('\n').toStdString();
        }
    }
}

// Loading a library already runs its initialisers, so the refusal has to come before the load and
// not just before the function call.
TEST_F(CustomSearcherLibraryTest, TamperedOrUnlistedLibraryIsNeverLoaded)
{
    const QByteArray bytes = Testing::ReadFile(SEARCH_FUNCTIONS_LIBRARY);
    const QString tampered = fixture.AddPayload("tampered.so", bytes);
    // One added byte is enough to change the checksum while the library's own bytes stay in place.
    Testing::WriteFileAt(tampered, bytes + QByteArray(1, '\0'));
    // Written into the payload folder with good content but without an entry in the list.
    const QString unlisted = fixture.WriteProgram("payload/unlisted.so", bytes);
    for (const QString& path : {tampered, unlisted}) {
        const qsizetype mark = Mark();
        EXPECT_TRUE(Make(path, {}, "ini", "SearchEcho")->Execute("A").isEmpty()) << path.toStdString();
        // With RTLD_NOLOAD dlopen returns a handle only for a library that is already in the
        // process, so null shows that this path was not loaded.
        EXPECT_EQ(::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD), nullptr) << path.toStdString();
        EXPECT_FALSE(LevelSince(mark, "ERROR").isEmpty()) << path.toStdString();
    }
}

// Root searches with a library in a package folder another user owns, and
// that user puts another library at its name once it passed its check and
// before it is loaded, renamed over it or written into it: the value found
// is the checked library's, and the other library is never loaded.
TEST_F(CustomSearcherLibraryTest, ALibraryOfAnotherUsersFolderIsLoadedFromWhatWasChecked)
{
    // Changing the owner of files and acting as another user need root; elsewhere the test is
    // skipped and does not fail.
    if (!Testing::IsRoot()) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    constexpr unsigned owner = 47033;
    // A tree of its own, so the mark is not part of the folder that changes hands below.
    const Testing::TempTree marks;
    const QString loadedMark = marks.Join("swapped-library-loaded");
    Testing::EnvironmentGuard environment;
    // Tells the swapped library where to leave its mark. The guard limits the setting to this
    // test.
    environment.Set("ZOLVA_TEST_SWAPPED_MARK", QFile::encodeName(loadedMark));
    const QByteArray swapped = Testing::ReadFile(SWAPPED_LIBRARY);
    // Empty content would make the swap pointless, as nothing loadable would be put in place.
    ASSERT_FALSE(swapped.isEmpty());
    struct Case {
        const char* name;
        Testing::OwnerSwap how;
    };
    for (const Case& c : {Case{"renamed-over", Testing::OwnerSwap::RenamedOver},
                          Case{"written-into", Testing::OwnerSwap::WrittenInto}}) {
        const QString path = fixture.AddPayload(QString("%1.so").arg(c.name), Testing::ReadFile(SEARCH_FUNCTIONS_LIBRARY));
        // Lets other users pass through the top folder, so that the new owner can reach the
        // payload folder below it.
        ASSERT_EQ(::chmod(QFile::encodeName(fixture.tree.Path()).constData(), 0755), 0);
        // Repeated in each pass, because the payload just added was created by root.
        ASSERT_EQ(QProcess::execute("chown", {"-R", QString("%1:%1").arg(owner), fixture.folder}), 0);
        // Records that the hook ran and the swap worked; otherwise a good result would prove
        // nothing.
        bool swappedIn = false;
        // Runs between the check of the library and its loading, and makes the change with the
        // rights of the folder's owner.
        Core::Utils::SetLibraryCheckedHook(
            [&](const QString& checked) { swappedIn = Testing::SwapAsOwner(owner, checked, swapped, c.how); });
        const auto unhook = qScopeGuard([] { Core::Utils::SetLibraryCheckedHook(nullptr); });

        // The checked library answers with its buffer size, 1024 for the single name A.
        EXPECT_EQ(Describe(Make(path, {}, "ini", "SearchEcho", {"A"})->Execute("A")), QStringList{"A=int:1024"})
            << c.name;
        EXPECT_TRUE(swappedIn) << c.name;
        EXPECT_EQ(Testing::ReadFile(path), swapped) << c.name << ": the owner's library is at the name";
        // The mark would appear even if the swapped library were loaded without any of its
        // functions giving the result.
        EXPECT_FALSE(QFileInfo::exists(loadedMark)) << c.name << ": the owner's library was loaded";
    }
}

} // namespace
