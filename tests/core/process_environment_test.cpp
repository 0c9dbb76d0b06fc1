#include "core/platform/process_tree.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace ZolvaInstaller::Core;

namespace {

// The value of one entry of another process's environment: only the entry
// of that exact name, whatever comes before it (a name it begins, one that
// begins it, a long entry), and nothing once the process is gone.
TEST(EnvironmentValue, FindsTheEntryOfThatExactNameOnly)
{
    QProcessEnvironment environment;
    environment.insert("ZOLVA_PROGRAM_FILEX", "/a/longer/name");
    environment.insert("ZOLVA_PROGRAM", "/a/shorter/name");
    environment.insert("BIG", QString(100 * 1024, QChar('x')));
    environment.insert("ZOLVA_PROGRAM_FILE", "/package/after.sh");
    environment.insert("EMPTY", "");
    QProcess process;
    process.setProcessEnvironment(environment);
    // Read once the program given that environment runs: "started" may
    // come before the exec, while the child still has the test's.
    process.start("/bin/sh", {"-c", "echo ready; read line"});
    ASSERT_TRUE(process.waitForStarted());
    while (!process.canReadLine()) {
        ASSERT_TRUE(process.waitForReadyRead(-1)) << "the shell ended before it said it runs";
    }
    ASSERT_EQ(process.readLine(), "ready\n");
    const int pid = int(process.processId());

    const struct {
        const char* name;
        QByteArray value;
    } cases[] = {
        {"ZOLVA_PROGRAM_FILE", "/package/after.sh"},
        {"ZOLVA_PROGRAM_FILEX", "/a/longer/name"},
        {"ZOLVA_PROGRAM", "/a/shorter/name"},
        {"ZOLVA_PROG", ""},
        {"EMPTY", ""},
        {"BIG", ""}, // longer than what is read of one entry
        {"ABSENT", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Platform::EnvironmentValue(pid, c.name), c.value) << c.name;
    }
    process.kill();
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_EQ(Platform::EnvironmentValue(pid, "ZOLVA_PROGRAM_FILE"), QByteArray());
}

} // namespace
