// Administrator rights, the temporary folder and directory permissions,
// with real rights: the negative cases run as an unprivileged user.
#include "prerequisites/permission.h"
#include "prerequisites/require_admin_rights.h"
#include "prerequisites/require_temp_folder.h"

#include "prerequisite_test_support.h"
#include "tests/support/privileges.h"
#include "tests/support/temp_tree.h"

#include <QDir>
#include <QFile>

#include <array>
#include <sys/stat.h>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::PreRequisiteManager;
using namespace ZolvaInstaller::Testing;

namespace {

// The identity for the negative cases. It must not be root's, because root is not held back by the
// permission bits those cases set.
constexpr unsigned unprivileged = 65534;

// The complete log of a passing check in order, level first. The same three lines are expected
// whether or not the rights are required.
const QStringList adminPassLines{
    "MESSAGE PreRequisite for admin rights begin [PreRequisiteRequireAdminRights]",
    "MESSAGE PreRequisite for admin rights successfully checked",
    "MESSAGE PreRequisite for admin rights end [PreRequisiteRequireAdminRights]",
};

// Adds nothing to the base but a suite name. The process test below has another name because
// GoogleTest does not allow TEST and TEST_F in one suite.
class AdminRightsTest : public PrerequisiteTest {};

TEST_F(AdminRightsTest, RootPassesAndAFlagThatAsksNothingAlwaysPasses)
{
    // Required rights can pass only under root, so that round is skipped for a plain user; the
    // round with the flag off runs for everyone and must give the same entry and log.
    for (const bool required : {true, false}) {
        if (required && !IsRoot()) {
            continue; // the unprivileged case below covers a plain user
        }
        PreRequisiteRequireAdminRights kind({}, required);
        const qsizetype mark = Mark();
        const ExecutedPrerequisites results =
            kind.Execute(variables, InstallMode::Repair, PreRequisiteSequence::installCondition, {});
        EXPECT_EQ(Describe(results), QStringList{"require-admin-rights: pass"}) << required;
        EXPECT_EQ(CheckLines(mark), adminPassLines) << required;
    }
    EXPECT_TRUE(UserLines().contains("PreRequisite for admin rights successfully checked"));
}

// The rights answer is kept per process and a fork inherits it, so the
// unprivileged case runs the check in a fresh program started as that user.
TEST(AdminRightsProcessTest, AnUnprivilegedProgramFailsCritically)
{
    const ReachableProgram probe(PREREQUISITE_PROBE_PROGRAM);
    // The callback reports through its return value, 0 for the exact output and 1 for anything
    // else, and the assertion is made on that number outside it.
    const int result = RunAsUser(unprivileged, unprivileged, [&] {
        const QString output = OutputOf(probe, {"admin-rights"});
        return output == "require-admin-rights 0 [FixedPrereqErrorBriefNoAdminRights]\ndone\n" ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    // The passing half needs root; started by a plain user the probe would rightly report the
    // failure.
    if (IsRoot()) {
        EXPECT_EQ(OutputOf(PREREQUISITE_PROBE_PROGRAM, {"admin-rights"}), "require-admin-rights pass\ndone\n");
    }
}

class TempFolderTest : public PrerequisiteTest {
protected:
    // Builds a new check for each call and reads the folder from the TempFolder variable, so the
    // variable has to be set or unset before calling.
    ExecutedPrerequisites Run()
    {
        PreRequisiteRequireTempFolder kind({}, true);
        return kind.Execute(variables, InstallMode::Install, PreRequisiteSequence::afterLoading, {});
    }
    TempTree temp;
};

TEST_F(TempFolderTest, TheNearestExistingFolderOfTheVariableIsTested)
{
    struct Case {
        const char* name;
        // Null and "" are separate cases: null takes the variable out of the store, "" leaves it
        // there with no text. Both must fail.
        QString value; // the meta-variable, null for unset
        bool passes;
    };
    const QString file = temp.WriteFile("file.txt", "x");
    // The check climbs to the nearest folder that exists. For "missing/deeper" neither level
    // exists, so the writable root of the tree is judged and passes; for file.txt it is the folder
    // holding the file.
    const std::array cases{
        Case{"existing folder", temp.Path(), true},
        Case{"missing folder below a writable one", temp.Join("missing/deeper"), true},
        Case{"a regular file: its folder", file, true},
        Case{"unset", QString(), false},
        Case{"empty", "", false},
    };
    for (const Case& c : cases) {
        if (c.value.isNull()) {
            variables.UnsetVariable("TempFolder");
        } else {
            variables.SetVariable("TempFolder", c.value);
        }
        const qsizetype mark = Mark();
        const ExecutedPrerequisites results = Run();
        const QStringList lines = CheckLines(mark);
        EXPECT_EQ(lines.value(1), "MESSAGE Temp Folder = [" + c.value + "]") << c.name;
        if (c.passes) {
            EXPECT_EQ(Describe(results), QStringList{"require-temp-folder: pass"}) << c.name;
        } else {
            // The 0 after the slash is the critical type. Texts show as bracketed keys because no
            // translations are loaded.
            EXPECT_EQ(Describe(results), QStringList{"require-temp-folder: require-temp-folder/0 "
                                                     "[FixedPrereqErrorBriefTempFolder] | "
                                                     "[FixedPrereqErrorDescrTempFolder]"})
                << c.name;
            // The double brackets are the log's own pair around an untranslated key that already
            // has one.
            EXPECT_EQ(lines.mid(2), (QStringList{
                                        "WARNING Temp folder is required",
                                        "MESSAGE Title [[FixedPrereqErrorBriefTempFolder]]",
                                        "MESSAGE Description [[FixedPrereqErrorDescrTempFolder]]",
                                        "MESSAGE PreRequisite for temporary folder end [PreRequisiteRequireTempFolder]",
                                    }))
                << c.name;
        }
    }
    EXPECT_TRUE(UserLines().contains("Temp folder is required"));
}

TEST_F(TempFolderTest, AReadOnlyFolderFailsForAUserWithoutRights)
{
    const QString folder = temp.MakeDir("read-only");
    // Opens the way to the inner folder for the other user, so that a failure comes from the
    // read-only folder and not from an unreachable parent.
    MakeWorldUsable(qPrintable(temp.Path()));
    ASSERT_EQ(chmod(qPrintable(folder), 0555), 0);
    // The last part does not exist, so the check has to climb to the read-only folder and judge
    // that.
    variables.SetVariable("TempFolder", folder + "/not-yet");
    // Under root the folder would be writable: the check runs as a user.
    const int result = RunAsUser(unprivileged, unprivileged, [this] {
        const ExecutedPrerequisites results = Run();
        // value() returns a default result when the key is missing. Such a result is empty and of
        // type warning, so a missing entry cannot count as the expected failure.
        return results.value("require-temp-folder").GetId().GetType() == PreRequisiteType::critical &&
                       !results.value("require-temp-folder").IsEmpty()
                   ? 0
                   : 1;
    });
    EXPECT_EQ(result, 0);
}

class PermissionTest : public PrerequisiteTest {
protected:
    TempTree temp;
};

TEST_F(PermissionTest, EachUnusableFolderIsReportedOnceInListOrder)
{
    MakeWorldUsable(qPrintable(temp.Path()));
    const QString readOnly = temp.MakeDir("read-only");
    const QString unreadable = temp.MakeDir("write-only");
    const QString usable = temp.MakeDir("usable");
    // Mode 0555 gives reading and entering without writing, 0333 writing and entering without
    // reading. Each folder thus lacks exactly one right, and lacking either one must fail.
    ASSERT_EQ(chmod(qPrintable(readOnly), 0555), 0);
    ASSERT_EQ(chmod(qPrintable(unreadable), 0333), 0);
    ASSERT_EQ(chmod(qPrintable(usable), 0777), 0);
    const QStringList directories{
        readOnly + "/a/b", // not created yet: judged by the read-only folder
        readOnly + "/c",   // the same existing folder: not reported again
        usable + "/new",   // a usable parent passes
        unreadable,        // writable but unreadable fails
    };
    // Taken before the switch of user, so the lines logged inside the callback are among those
    // read afterwards.
    const qsizetype mark = Mark();
    const int result = RunAsUser(unprivileged, unprivileged, [&] {
        PreRequisitePermission kind({}, directories);
        const ExecutedPrerequisites results =
            kind.Execute(variables, InstallMode::Install, PreRequisiteSequence::beforeInstall, {});
        const PreRequisiteResult failure = results.value("permissions");
        // One such line is expected per failing folder, joined by a line break in list order:
        // first read-only, then write-only. All folders share the single "permissions" entry.
        const QString line("[FixedPrereqErrorDescrNoPermission|DirectoryName[%1]]");
        const bool expected = results.size() == 1 && failure.GetId().GetType() == PreRequisiteType::criticalRetry &&
                              failure.GetTitle() == "[FixedPrereqErrorBriefNoPermission]" &&
                              failure.GetDescription() == line.arg(readOnly) + "\n" + line.arg(unreadable);
        return expected ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(LevelSince(mark, "WARNING").filter("Not enough permissions"),
              (QStringList{"Not enough permissions for directory " + readOnly,
                           "Not enough permissions for directory " + unreadable}));
    // Four paths lead to three existing folders: read-only, usable and write-only. The second path
    // below read-only reaches a folder already judged and logs no further "Path exists".
    EXPECT_EQ(LevelSince(mark, "MESSAGE").filter("Path exists").size(), 3);
}

TEST_F(PermissionTest, UsableAndMissingFoldersPass)
{
    // Both missing paths climb to the root of the tree, which the first entry has already covered.
    // That is why the log below has three "Check path" lines but a single "Path exists".
    const QStringList directories{temp.Path(), temp.Join("not/yet/created"), temp.Join("not/other")};
    PreRequisitePermission kind({}, directories);
    const qsizetype mark = Mark();
    const ExecutedPrerequisites results =
        kind.Execute(variables, InstallMode::Remove, PreRequisiteSequence::afterLoading, {});
    EXPECT_EQ(Describe(results), QStringList{"permissions: pass"});
    EXPECT_EQ(CheckLines(mark), (QStringList{
                                    "MESSAGE PreRequisite for permissions begin [PreRequisitePermission]",
                                    "MESSAGE Check path [" + directories[0] + "]",
                                    "MESSAGE Path exists",
                                    "MESSAGE Check path [" + directories[1] + "]",
                                    "MESSAGE Check path [" + directories[2] + "]",
                                    "MESSAGE PreRequisite for permissions passed",
                                    "MESSAGE PreRequisite for permissions end [PreRequisitePermission]",
                                }));
}

} // namespace
