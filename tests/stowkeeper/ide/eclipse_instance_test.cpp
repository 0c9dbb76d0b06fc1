/*
 * Runs EclipseInstance against a scripted director program and checks how it reads, looks up and
 * refreshes the installed components, and what is left after a failure. SetPath already starts the
 * program with -listInstalledRoots, so a test prepares the director's answer before that call.
 * Lookups use the list read last, and UpdateComponentsList starts the program again to replace it.
 */
#include "stowkeeper/ide/eclipse_instance.h"

#include "tests/stowkeeper/ide/fake_director.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::Utils::EclipseComponent;
using Core::Utils::EclipseInstance;

namespace {

// Flattens components to "id version" texts, so that one comparison covers ids, versions and
// order, and a mismatch prints readably.
QStringList Described(const QList<EclipseComponent>& components)
{
    QStringList texts;
    for (const EclipseComponent& component : components) {
        texts.append(component.GetId() + " " + component.GetVersion());
    }
    return texts;
}

class EclipseInstanceTest : public LogLinesTest {
protected:
    FakeDirector director;
};

struct ListingCase {
    const char* name;
    QByteArray output;
    QStringList components;
};

TEST_F(EclipseInstanceTest, ReadsTheListingExceptItsLastLine)
{
    // In the third case "x/1.0/extra" yields its first two pieces, "//y//3.1" loses its empty
    // pieces and becomes y 3.1, the line without a slash is skipped, and "end" is dropped as the
    // last line.
    const QList<ListingCase> cases = {
        {"summary line closes the list", "a/1.0\nb/2.0\nOperation completed.\n", {"a 1.0", "b 2.0"}},
        {"the last line is never a component", "a/1.0\nb/2.0\n", {"a 1.0"}},
        {"extra pieces and lines without a slash", "x/1.0/extra\nno slash here\n//y//3.1\nend\n", {"x 1.0", "y 3.1"}},
        {"blank lines do not count as the last line", "a/1.0\n\n\nb/2.0\n\nend\n\n\n", {"a 1.0", "b 2.0"}},
        {"empty output", "", {}},
    };
    for (const ListingCase& c : cases) {
        SCOPED_TRACE(c.name);
        director.SetListing(c.output);
        // A new instance for each case keeps components of the previous case out of the
        // comparison; the director is shared.
        EclipseInstance instance;
        // Holds for the empty output too: a listing without components is a success, not a
        // failure.
        ASSERT_TRUE(instance.SetPath(director.Executable()));
        EXPECT_EQ(Described(instance.GetComponents()), c.components);
        EXPECT_EQ(instance.GetPath(), director.Executable());
    }
    EXPECT_EQ(director.CallLines().value(0), "-listInstalledRoots");
}

// The listing is asked for in an empty folder of its own, not in the folder
// the run was started from (the user's, as root): what the program writes
// by a relative name does not land beside the user's files.
TEST_F(EclipseInstanceTest, TheListingRunsInAnEmptyFolderOfItsOwnThatGoesWithIt)
{
    const TempTree tree;
    const QString where = tree.Join("where");
    // The script records its working folder and then each entry it finds there, one per line. Its
    // scratch file has the same name as the user's file, so a run in the user's folder would
    // overwrite the notes.
    const QString executable = tree.WriteFile(
        "ide/eclipse", QString("#!/bin/sh\npwd > '%1'\nls -A >> '%1'\necho scratch > notes.txt\necho a/1.0\necho end\n")
                           .arg(where)
                           .toUtf8());
    QFile::setPermissions(executable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString users = tree.MakeDir("users-folder");
    WriteFileAt(QDir(users).filePath("notes.txt"), "the user's notes\n");
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(users));
    // The working folder belongs to the whole process, so it is restored even when an ASSERT
    // leaves the test early. Being declared after the tree, the guard also acts before the tree is
    // destroyed.
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });

    EclipseInstance instance;
    ASSERT_TRUE(instance.SetPath(executable));

    EXPECT_EQ(Described(instance.GetComponents()), QStringList{"a 1.0"});
    const QStringList lines = QString::fromUtf8(ReadFile(where)).split('\n', Qt::SkipEmptyParts);
    // The single line is the output of pwd; anything lying in the folder would have added a line
    // through ls.
    ASSERT_EQ(lines.size(), 1) << "the folder was not empty: " << lines.join(' ').toStdString();
    EXPECT_NE(lines[0], QDir(users).canonicalPath());
    // The instance is still alive here, so the folder has to go with the run and not with the
    // object.
    EXPECT_FALSE(QFileInfo::exists(lines[0])) << "the program's own folder is left";
    EXPECT_EQ(ReadFile(QDir(users).filePath("notes.txt")), "the user's notes\n");
    // Hidden entries are listed as well, so a stray dot file would also fail the comparison.
    EXPECT_EQ(QDir(users).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"notes.txt"});
}

TEST_F(EclipseInstanceTest, LooksComponentsUpCaseSensitively)
{
    director.SetRoots({"Org.X/1.0", "b/2.0", "b/3.0"});
    EclipseInstance instance;
    ASSERT_TRUE(instance.SetPath(director.Executable()));
    EXPECT_TRUE(instance.IsComponentInstalled("Org.X"));
    EXPECT_FALSE(instance.IsComponentInstalled("org.x"));
    EXPECT_EQ(instance.GetComponentVersion("org.x"), "");
    // With an id listed twice, the first entry in listing order wins: 2.0, not 3.0.
    EXPECT_EQ(instance.GetComponentVersion("b"), "2.0");
}

TEST_F(EclipseInstanceTest, UpdateSeesChangesOfTheInstallation)
{
    director.SetRoots({"a/1.0", "b/2.0"});
    EclipseInstance instance;
    ASSERT_TRUE(instance.SetPath(director.Executable()));
    director.SetRoots({"b/2.0"});
    ASSERT_TRUE(instance.UpdateComponentsList());
    EXPECT_FALSE(instance.IsComponentInstalled("a"));
    // One call comes from SetPath and one from UpdateComponentsList; the lookup in between starts
    // none.
    EXPECT_EQ(director.Calls().size(), 2);
}

TEST_F(EclipseInstanceTest, AMissingExecutableKeepsTheOldPath)
{
    director.SetRoots({"a/1.0"});
    EclipseInstance instance;
    ASSERT_TRUE(instance.SetPath(director.Executable()));
    const qsizetype mark = Mark();
    const QString missing = director.Folder("nowhere/eclipse");
    EXPECT_FALSE(instance.SetPath(missing));
    EXPECT_EQ(instance.GetPath(), director.Executable());
    // Exactly one error is expected, unlike the two that a director run ending with a failure
    // logs.
    EXPECT_EQ(LevelSince(mark, "ERROR"), QStringList{QString("Eclipse executable file '%1' does not exist").arg(missing)});
}

TEST_F(EclipseInstanceTest, AFailedListingEmptiesPathAndList)
{
    director.SetRoots({"a/1.0"});
    EclipseInstance instance;
    ASSERT_TRUE(instance.SetPath(director.Executable()));
    // Set only after a successful SetPath, so that the instance holds a path and a list which the
    // second call has to clear.
    director.FailWhenContains({"-listInstalledRoots"});
    const qsizetype mark = Mark();
    EXPECT_FALSE(instance.SetPath(director.Executable()));
    EXPECT_EQ(instance.GetPath(), "");
    EXPECT_TRUE(instance.GetComponents().isEmpty());
    const QStringList errors = LevelSince(mark, "ERROR");
    // The run's failure is logged first and the failed listing second; the assertion also guards
    // the indexing below.
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith(QString("Failed to execute %1 with arguments: -nosplash -application "
                                             "org.eclipse.equinox.p2.director -listInstalledRoots. Exit code: 13.")
                                         .arg(director.Executable())))
        << errors[0].toStdString();
    EXPECT_EQ(errors[1], "Failed to fetch plugins installed into Eclipse instance " + director.Executable());
}

TEST_F(EclipseInstanceTest, AHungDirectorIsKilledAndTheListingFails)
{
    director.SetRoots({"a/1.0"});
    director.Hang();
    EclipseInstance instance;
    // Has to precede SetPath, which already waits for the director; the hanging program does not
    // end by itself, so this limit ends the wait.
    instance.SetTimeout(300);
    EXPECT_FALSE(instance.SetPath(director.Executable()));
    EXPECT_TRUE(instance.GetComponents().isEmpty());
    EXPECT_EQ(instance.GetPath(), "");
}

} // namespace
