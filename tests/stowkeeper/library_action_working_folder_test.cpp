// Where a library custom action's function works: in an empty folder of the
// action's own, not in the back end's working folder (the folder the user
// started the run from). A file it writes by a relative name never lands
// beside the user's files, and goes with the action.
#include "stowkeeper/customactions/custom_action_launcher.h"
#include "stowkeeper/customactions/library_action_helper.h"
#include "tests/stowkeeper/unit_test_support.h"
#include "tests/support/environment_guard.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::Utils::CustomActionLauncher;
using Core::Utils::LibraryActionHelper;

namespace {

TEST(LibraryActionWorkingFolder, AFileTheFunctionWritesByARelativeNameStaysOutOfTheUsersFolder)
{
    TempTree tree;
    const QString payloadFolder = tree.MakeDir("payload");
    const QString library = payloadFolder + "/libactions.so";
    ASSERT_TRUE(QFile::copy(CUSTOM_ACTION_TEST_LIBRARY, library));
    // The function appends to the file its marker variable names: here a
    // relative name, as a scratch file or a log a library writes.
    EnvironmentGuard environment;
    environment.Set("CUSTOM_ACTION_LIBRARY_MARKER", "notes.txt");
    LibraryActionHelper::SetProgram(STOWKEEPER_PROGRAM);
    const QString users = tree.MakeDir("users-folder");
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(users));
    WriteFileAt(QDir(users).filePath("notes.txt"), "the user's notes\n");

    const int result = CustomActionLauncher::LaunchDynamicLibrary(library, "RecordText", {"scratch"}, payloadFolder,
                                                                  {ListedPayload(payloadFolder, "libactions.so")});

    QDir::setCurrent(before);
    LibraryActionHelper::SetProgram(QString());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(QDir(users).filePath("notes.txt")), "the user's notes\n");
    EXPECT_EQ(QDir(users).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"notes.txt"});
}

}  // namespace
