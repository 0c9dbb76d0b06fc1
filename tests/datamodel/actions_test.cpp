/*
 * Exercises the data classes that describe custom actions, exit codes and installation conditions,
 * then the checks on relative path names. The tests fill an object through its setters and adders
 * and read it back through its getters, so they pin down defaults, copying and the order of list
 * entries. Refused input shows up in two ways: a malformed id or path throws a logic error whose
 * exact text is compared, while a repeated list entry is dropped and leaves a warning in the
 * captured log. The path tests run tables of names through a yes/no function and its throwing
 * counterpart.
 */
#include "datamodel/actions/custom_action.h"
#include "datamodel/actions/deferred_custom_action.h"
#include "datamodel/actions/execute_parameters.h"
#include "datamodel/actions/exit_codes.h"
#include "datamodel/actions/installation_condition.h"
#include "datamodel/relative_path.h"

#include "tests/datamodel/exception_matchers.h"
#include "tests/datamodel/log_capture.h"

#include <memory>

using namespace ZolvaInstaller::DataModel;
using namespace ZolvaInstaller::Testing;

namespace {

TEST(CustomActionTest, DefaultsRunAfterInstallWithoutFlags)
{
    // Being const, the object also makes the compiler check that these getters can be called on a
    // const action.
    const CustomAction action;
    EXPECT_EQ(action.GetExecutionType(), ExecutionType::postInstall);
    EXPECT_TRUE(action.GetExecutionCondition().GetExpression().isEmpty());
    EXPECT_FALSE(action.GetIgnoreFailure());
    EXPECT_FALSE(action.GetDeferredFlag());
    EXPECT_TRUE(action.GetCertificateFileNames().isEmpty());
}

// Only the setter validates: the space in "post setup" makes SetId throw, and the id set before it
// stays in place. The constructor stores the same text unchecked, so code that builds an action
// from an id cannot rely on its format.
TEST(CustomActionTest, SetIdChecksButTheIdConstructorDoesNot)
{
    CustomAction action;
    action.SetId("post.setup");
    EXPECT_TRUE(ThrowsLogicError([&] { action.SetId("post setup"); }, "Incorrect id format: post setup"));
    EXPECT_EQ(action.GetId(), "post.setup");
    EXPECT_EQ(CustomAction("post setup").GetId(), "post setup");
}

TEST(CustomActionTest, HoldsWhatTheBackEndRuns)
{
    CustomAction action;
    ExecutionCondition condition;
    condition.SetExpression("[OS] == \"macos\"");
    action.SetExecutionType(ExecutionType::preRemove);
    action.SetExecutionCondition(condition);
    action.SetFileName("bin/setup-tool");
    action.PushBackParameter("--quiet");
    // The second "--quiet" is deliberate. Parameters form a command line, where repeats and order
    // count, so the list keeps both, unlike the exit code lists, which refuse a repeat.
    action.PushBackParameter("--quiet");
    action.SetFunction("Configure");
    action.SetWorkingDirectory("bin");
    action.SetIgnoreFailure(true);
    action.SetDeferredFlag(true);
    action.PushBackCertificateFileName("signer.pem");
    // Changing the local condition after it was handed over proves that the action holds its own
    // copy: the getter must still return the macos expression.
    condition.SetExpression("changed later");

    EXPECT_EQ(action.GetExecutionType(), ExecutionType::preRemove);
    EXPECT_EQ(action.GetExecutionCondition().GetExpression(), "[OS] == \"macos\"");
    EXPECT_EQ(action.GetFileName(), "bin/setup-tool");
    EXPECT_EQ(action.GetParameters(), QStringList({"--quiet", "--quiet"}));
    EXPECT_EQ(action.GetFunction(), "Configure");
    EXPECT_EQ(action.GetWorkingDirectory(), "bin");
    EXPECT_TRUE(action.GetIgnoreFailure());
    EXPECT_TRUE(action.GetDeferredFlag());
    EXPECT_EQ(action.GetCertificateFileNames(), QStringList({"signer.pem"}));
}

// Here the constructor validates as well, in contrast to CustomAction. After the refused ".." the
// id is still "post.setup", which also shows that a dot within an id is accepted.
TEST(DeferredCustomActionTest, IdIsCheckedAlsoByTheConstructor)
{
    EXPECT_TRUE(ThrowsLogicError([] { DeferredCustomAction action("bad id"); }, "Incorrect id format: bad id"));
    DeferredCustomAction action("post.setup");
    EXPECT_TRUE(ThrowsLogicError([&] { action.SetId(".."); }, "Incorrect id format: .."));
    EXPECT_EQ(action.GetId(), "post.setup");

    action.SetFileName("tool");
    action.PushBackParameter("a");
    action.SetFunction("Run");
    action.SetWorkingDirectory("work");
    action.SetIgnoreFailure(true);
    action.SetManifestPath("/cache/pkg/manifest.json");
    EXPECT_EQ(action.GetFileName(), "tool");
    EXPECT_EQ(action.GetParameters(), QStringList({"a"}));
    EXPECT_EQ(action.GetFunction(), "Run");
    EXPECT_EQ(action.GetWorkingDirectory(), "work");
    EXPECT_TRUE(action.GetIgnoreFailure());
    EXPECT_EQ(action.GetManifestPath(), "/cache/pkg/manifest.json");
    EXPECT_FALSE(DeferredCustomAction().GetIgnoreFailure());
}

// The list given to the constructor is the start of the parameters and the adder appends to it, so
// {"-a"} followed by "-b" gives {"-a", "-b"}. The bracketed [InstallDir] comes back as written;
// nothing is expanded at this level.
TEST(ExecuteParametersTest, ConstructorAndAdders)
{
    ExecuteParameters parameters("[InstallDir]/setup", {"-a"});
    parameters.PushBackParameter("-b");
    parameters.PushBackCertificateFileName("cert.pem");
    ExecuteParameters copy;
    // Assigning to an existing object exercises the assignment operator; initialising in the
    // declaration would use the copy constructor instead.
    copy = parameters;
    EXPECT_EQ(copy.GetFileName(), "[InstallDir]/setup");
    EXPECT_EQ(copy.GetParameters(), QStringList({"-a", "-b"}));
    EXPECT_EQ(copy.GetCertificateFileNames(), QStringList({"cert.pem"}));
}

TEST(ConditionTest, KindsDifferOnlyInType)
{
    DetectionCondition detection;
    ExecutionCondition execution;
    detection.SetExpression("[A] == 1");
    execution.SetExpression("[A] == 1");
    EXPECT_EQ(detection.GetExpression(), execution.GetExpression());

    // Deleting through the base destroys the derived part too: the list it
    // shares with a copy taken here is let go.
    std::unique_ptr<Condition> condition = std::make_unique<InstallationCondition>();
    condition->SetExpression("[B]");
    EXPECT_EQ(condition->GetExpression(), "[B]");
    // The cast is valid because the object was created as an InstallationCondition. The reference
    // dangles once condition is reset, so it must not be used after that.
    auto& installation = static_cast<InstallationCondition&>(*condition);
    installation.PushBackSupportedHostArchitecture(HostArchitecture::x64);
    // QList shares its data between copies, so this copy and the member point at one block and
    // isDetached() is false. When the object dies the copy is the sole owner and isDetached()
    // turns true. One entry is pushed first because sharing needs an allocated block to count.
    const QList<HostArchitecture> architectures = installation.GetSupportedHostArchitectures();
    EXPECT_FALSE(architectures.isDetached());
    condition.reset();
    EXPECT_TRUE(architectures.isDetached());
}

class ExitCodesTest : public LoggedTest {};

// With an empty success list, 0 counts as success. The first listed code replaces that default:
// after 3010 is added, 0 is a failure unless it is listed too. The reboot list has no such
// default, so 0 does not ask for a reboot while that list is empty.
TEST_F(ExitCodesTest, SuccessIsZeroUntilCodesAreListed)
{
    ExitCodes codes;
    EXPECT_TRUE(codes.IsItSuccessExitCode(0));
    EXPECT_FALSE(codes.IsItSuccessExitCode(1));
    EXPECT_FALSE(codes.IsItRebootRequiredExitCode(0));

    codes.PushBackSuccessExitCode(3010);
    EXPECT_FALSE(codes.IsItSuccessExitCode(0));
    EXPECT_TRUE(codes.IsItSuccessExitCode(3010));

    codes.PushBackRebootRequiredExitCode(3010); // the lists are independent
    EXPECT_TRUE(codes.IsItRebootRequiredExitCode(3010));
    EXPECT_FALSE(codes.IsItRebootRequiredExitCode(0));
}

// A repeat is dropped and the earlier entry keeps its place: pushing 1, 0, 1 leaves {1, 0}, in
// order of insertion and not sorted. Negative codes are accepted, as -1 shows.
TEST_F(ExitCodesTest, RepeatedCodesAreRefusedWithAWarning)
{
    ExitCodes codes;
    codes.PushBackSuccessExitCode(1);
    codes.PushBackSuccessExitCode(0);
    codes.PushBackSuccessExitCode(1);
    codes.PushBackRebootRequiredExitCode(-1);
    codes.PushBackRebootRequiredExitCode(-1);
    EXPECT_EQ(codes.GetSuccessExitCodes(), QList<qint32>({1, 0}));
    EXPECT_EQ(codes.GetRebootRequiredExitCodes(), QList<qint32>({-1}));
    // The list is compared in order and word for word, so there must be exactly one warning for
    // each refused push, and rewording a message breaks this test.
    EXPECT_EQ(Warnings(),
              QStringList({"<ExitCodes::PushBackSuccessExitCode> SuccessExitCode [1] already exists in success vector",
                           "<ExitCodes::PushBackRebootRequiredExitCode> RebootRequired [-1] already exists in "
                           "rebootRequired vector"}));
}

class InstallationConditionTest : public LoggedTest {};

TEST_F(InstallationConditionTest, FreshConditionRequiresNothing)
{
    const InstallationCondition condition;
    EXPECT_TRUE(condition.GetExpression().isEmpty());
    EXPECT_EQ(condition.GetSupportedOperatingSystem().GetType(), PreRequisiteType::warning);
    EXPECT_TRUE(condition.GetSupportedOperatingSystem().GetSupportedOperatingSystems().isEmpty());
    EXPECT_TRUE(condition.GetSupportedHostArchitectures().isEmpty());
    EXPECT_TRUE(condition.GetSupportedIDEs().isEmpty());
    EXPECT_FALSE(condition.GetRequireAdminRights());
}

// Two IDE entries count as the same only if both name and version range agree. Of the three
// pushes, [4.20,) and [4.30,) are kept and the second [4.20,) is refused, which leaves 2.
TEST_F(InstallationConditionTest, ArchitecturesAndIdesAreRefusedTwice)
{
    SupportedIDE eclipse;
    eclipse.SetIDE("eclipse");
    eclipse.SetVersion("[4.20,)");
    SupportedIDE newerEclipse = eclipse;
    newerEclipse.SetVersion("[4.30,)");

    InstallationCondition condition;
    condition.PushBackSupportedHostArchitecture(HostArchitecture::x64);
    condition.PushBackSupportedHostArchitecture(HostArchitecture::x86);
    condition.PushBackSupportedHostArchitecture(HostArchitecture::x64);
    condition.PushBackSupportedIDE(eclipse);
    condition.PushBackSupportedIDE(newerEclipse);
    condition.PushBackSupportedIDE(eclipse);
    condition.SetRequireAdminRights(true);

    EXPECT_EQ(condition.GetSupportedHostArchitectures(),
              QList<HostArchitecture>({HostArchitecture::x64, HostArchitecture::x86}));
    EXPECT_EQ(condition.GetSupportedIDEs().size(), 2);
    EXPECT_TRUE(condition.GetRequireAdminRights());
    // The messages show numbers, not names: x64 appears as 1, and eclipse as 1 followed by its
    // range.
    EXPECT_EQ(Warnings(), QStringList({"<InstallationCondition::PushBackSupportedHostArchitecture>. "
                                       "InstallationCondition already has supportedHostArchitecture [1]",
                                       "<InstallationCondition::PushBackSupportedIDE>. InstallationCondition already "
                                       "has SupportedIDE [1,[4.20,)]"}));

    InstallationCondition copy;
    copy = condition;
    EXPECT_EQ(copy.GetSupportedIDEs().size(), 2);
}

// A ".." segment is refused wherever it stands, even if the path would resolve inside the folder,
// as in "bin/../tool". Only a whole segment counts, so "a/..b/c" passes. Backslashes separate
// segments too, and rooted names and drive prefixes are refused, including "c:tool" without a
// slash. The empty name is accepted here and stands for the folder itself.
TEST(RelativePathTest, NamesMustStayInsideTheirFolder)
{
    const struct {
        QString name;
        bool contained;
    } cases[] = {
        {"bin/tool", true},
        {"tool", true},
        {"", true},
        {"./bin/../../x", false},
        {"a/..b/c", true},
        {"..", false},
        {"../tool", false},
        {"bin/../tool", false},
        {"bin\\..\\tool", false},
        {"/usr/bin/tool", false},
        {"\\\\server\\share", false},
        {"C:\\tool.exe", false},
        {"c:tool", false},
        {"bin/..", false},
    };
    for (const auto& c : cases) {
        // The name is streamed into the failure message because the loop would otherwise not tell
        // which row failed.
        EXPECT_EQ(IsContainedRelativePath(c.name), c.contained) << c.name.toStdString();
        if (!c.contained) {
            EXPECT_TRUE(
                ThrowsLogicError([&] { CheckContainedRelativePath(c.name); }, "Incorrect relative path: " + c.name));
        }
    }
}

// A payload file name names a file below the package folder: the folder
// itself ("", ".", "a/.", "a/") is refused like a name that leaves it.
TEST(RelativePathTest, AFileNameNamesAFileBelowTheFolder)
{
    const struct {
        QString name;
        bool file;
    } cases[] = {
        {"tool", true},     {"bin/tool", true}, {"./tool", true}, {"bin\\tool", true}, {"", false},
        {".", false},       {"./.", false},     {"bin/.", false}, {"bin/", false},      {"bin\\", false},
        {"..", false},      {"../tool", false}, {"/tool", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsContainedFileName(c.name), c.file) << c.name.toStdString();
        if (!c.file) {
            // The expected text depends on which rule is broken. The empty name is contained but
            // names no file, so it gives "Incorrect file name: ", while "../tool" leaves the
            // folder and gives "Incorrect relative path: ../tool".
            const QString text = IsContainedRelativePath(c.name) ? "Incorrect file name: " : "Incorrect relative path: ";
            EXPECT_TRUE(ThrowsLogicError([&] { CheckContainedFileName(c.name); }, text + c.name));
        }
    }
}

} // namespace
