// Every check kind against every install mode and prerequisite sequence: the
// ids it offers, and that a kind which is not admitted, whose gate is
// closed or whose id is known runs nothing and logs nothing.
#include "core/utils/single_instance.h"
#include "core/version.h"
#include "datamodel/platforms/supported_operating_system.h"
#include "prerequisites/blocking_process.h"
#include "prerequisites/custom.h"
#include "prerequisites/disabled_by_downgrade.h"
#include "prerequisites/free_disk_space.h"
#include "prerequisites/permission.h"
#include "prerequisites/require_admin_rights.h"
#include "prerequisites/require_no_other_install.h"
#include "prerequisites/require_temp_folder.h"
#include "prerequisites/supported_host_architecture.h"
#include "prerequisites/supported_os.h"
#include "prerequisites/unsupported_file_systems.h"

#include "prerequisite_test_support.h"
#include "tests/support/environment_guard.h"
#include "tests/support/temp_tree.h"

#include <functional>
#include <memory>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::PreRequisiteManager;
using namespace ZolvaInstaller::Testing;

namespace {

// What the kinds of a case are made with.
struct Context {
    // Declared first and so destroyed last: the folder outlives the lock that is made while the
    // runtime directory points into it.
    TempTree temp;
    EnvironmentGuard environment;
    // A pointer and not a plain member, because a member would be built before the constructor
    // body has redirected the runtime directory.
    std::unique_ptr<Core::Utils::SingleInstance> lock;

    Context()
    {
        // Must come before the lock is made, so that code looking up the runtime directory finds
        // this case's own folder and not the one of the user running the tests.
        environment.Set("XDG_RUNTIME_DIR", temp.Path().toUtf8());
        lock = std::make_unique<Core::Utils::SingleInstance>(".installer_lock_file");
    }
};

// One row of the table. A kind is expected to be admitted in each pairing of a listed mode with a
// listed sequence, so two modes and two sequences make four admitted pairs. Empty lists mean that
// it is admitted nowhere.
struct KindCase {
    const char* name;
    // Called anew for each pair of mode and sequence, so nothing a kind remembers from one pair
    // can reach the next. The context is handed in by reference because some kinds need its folder
    // or its lock.
    std::function<std::unique_ptr<IPreRequisite>(Context&)> make;
    QList<InstallMode> modes;
    QList<PreRequisiteSequence> sequences;
    // A function and not a string, since the id of the supported system check changes with the
    // sequence. It is also called for pairs that are not admitted, so it has to return something
    // for each sequence; rows that offer no id return a null string.
    std::function<QString(PreRequisiteSequence)> id;
    // The one line a kind writes on calls that run nothing; null for none.
    const char* lineWhenNothingRuns = nullptr;
};

// Download is left out: the rows using this list expect the kind not to be admitted in that mode.
// The Custom row is the one that covers it.
const QList<InstallMode> installToRemove{InstallMode::Install, InstallMode::Modify, InstallMode::Repair,
                                         InstallMode::Remove};
// For kinds that are expected to offer nothing on repair and remove.
const QList<InstallMode> installAndModify{InstallMode::Install, InstallMode::Modify};

// Captures the id by value, because the returned function lives on in the table after the
// argument, a temporary in the rows below, is gone.
std::function<QString(PreRequisiteSequence)> Fixed(const QString& id)
{
    return [id](PreRequisiteSequence) { return id; };
}

// Used both to make the kind and to work out the id expected from it, so the two cannot drift
// apart. Only the system name is set, no version.
DataModel::SupportedOperatingSystem DebianRule()
{
    DataModel::OperatingSystemDefinition debian;
    debian.SetOperatingSystem("debian");
    DataModel::SupportedOperatingSystem rule;
    rule.PushBackSupportedOperatingSystem(debian);
    return rule;
}

// Compared as a whole line. The same line also closes the log of a run that is admitted, so on its
// own it does not show that the check ran.
const char* downgradeEndLine =
    "MESSAGE PreRequisite for product node is disabled by downgrade end [PreRequisiteDisabledByDowngrade]";

// An empty list leaves the entry without modes of its own, and the table then expects it in all
// four modes of installToRemove. Tool({InstallMode::Repair}) narrows it to repair alone.
DataModel::BlockingProcess Tool(const QList<InstallMode>& modes)
{
    DataModel::BlockingProcess entry;
    // Name and path both end up in the id: "/opt" and this name give
    // "blocking-process-/opt-zolva-absent-tool". Changing either one means changing the two rows
    // that spell the id out.
    entry.SetName("zolva-absent-tool");
    entry.SetPath("/opt");
    for (const InstallMode mode : modes) {
        entry.PushBackExecuteAtMode(mode);
    }
    return entry;
}

// A custom check whose expression always fails its one id.
DataModel::CustomPreRequisite AlwaysFailing(const QList<InstallMode>& modes,
                                            const QList<PreRequisiteSequence>& sequences, bool withId = true)
{
    DataModel::CustomPreRequisite check;
    // Without an id there is nothing to report, so CustomWithoutIds expects no run even though its
    // modes and sequences are filled in.
    if (withId) {
        check.PushBackPreRequisiteId("custom-id", PreRequisiteType::warning);
    }
    for (const InstallMode mode : modes) {
        check.PushBackExecuteAtMode(mode);
    }
    for (const PreRequisiteSequence sequence : sequences) {
        check.PushBackExecuteAtSequence(sequence);
    }
    check.SetExpression("true");
    return check;
}

// Most kinds with an optional input have a second row where it is empty or off. The two do not
// always differ: admin rights that are not required are still offered in the same places, while a
// temp folder that is not required is offered nowhere.
std::vector<KindCase> Cases()
{
    using S = PreRequisiteSequence;
    // Fields go by position. A row that stops after the id keeps lineWhenNothingRuns null and so
    // demands a silent log whenever nothing runs.
    return {
        {"AdminRights",
         [](Context&) { return std::make_unique<PreRequisiteRequireAdminRights>(PreRequisiteMessages(), true); },
         installToRemove,
         {S::afterLoading, S::installCondition},
         Fixed("require-admin-rights")},
        {"AdminRightsNotRequired",
         [](Context&) { return std::make_unique<PreRequisiteRequireAdminRights>(PreRequisiteMessages(), false); },
         installToRemove,
         {S::afterLoading, S::installCondition},
         Fixed("require-admin-rights")},
        {"TempFolder",
         [](Context&) { return std::make_unique<PreRequisiteRequireTempFolder>(PreRequisiteMessages(), true); },
         installToRemove,
         {S::afterLoading},
         Fixed("require-temp-folder")},
        {"TempFolderNotRequired",
         [](Context&) { return std::make_unique<PreRequisiteRequireTempFolder>(PreRequisiteMessages(), false); },
         {},
         {},
         Fixed("require-temp-folder")},
        {"NoOtherInstall",
         [](Context&) { return std::make_unique<PreRequisiteRequireNoOtherInstall>(PreRequisiteMessages()); },
         installToRemove,
         {S::beforeInstall, S::afterLoading},
         Fixed("require-no-other-install")},
        {"NoOtherZolvaInstall",
         [](Context& context) {
             // The kind gets a bare pointer; the context keeps ownership and outlives each kind,
             // which is gone at the end of its loop pass.
             return std::make_unique<PreRequisiteRequireNoOtherZolvaInstall>(PreRequisiteMessages(),
                                                                             context.lock.get());
         },
         installToRemove,
         {S::beforeInstall, S::afterLoading},
         Fixed("require-no-other-zolva-install")},
        {"SupportedOS",
         [](Context&) { return std::make_unique<PreRequisiteSupportedOS>(PreRequisiteMessages(), DebianRule()); },
         installAndModify,
         {S::afterLoading, S::installCondition},
         [](S sequence) {
             // Gives "critical.Supported." for installCondition and "warning.Supported." for every
             // other sequence, followed by the text of the rule's first system. For sequences that
             // are not admitted the result serves only as a known id.
             return QString(sequence == S::installCondition ? "critical" : "warning") + ".Supported." +
                    DebianRule().GetSupportedOperatingSystems().first().ToString();
         }},
        {"SupportedOSEmptyRule",
         [](Context&) {
             // A rule without systems offers nothing, even on install after loading, where the
             // Debian rule above is admitted.
             return std::make_unique<PreRequisiteSupportedOS>(PreRequisiteMessages(),
                                                              DataModel::SupportedOperatingSystem());
         },
         {},
         {},
         Fixed(QString())},
        {"HostArchitecture",
         [](Context&) {
             return std::make_unique<PreRequisiteSupportedHostArchitecture>(
                 PreRequisiteMessages(), QList<DataModel::HostArchitecture>{DataModel::HostArchitecture::x64});
         },
         installAndModify,
         {S::afterLoading, S::installCondition},
         Fixed("supportedHostArchitecture.x64")},
        {"HostArchitectureEmptyList",
         [](Context&) {
             return std::make_unique<PreRequisiteSupportedHostArchitecture>(PreRequisiteMessages(),
                                                                            QList<DataModel::HostArchitecture>{});
         },
         {},
         {},
         Fixed(QString())},
        {"DisabledByDowngrade",
         [](Context&) {
             // The one row with a line for idle calls. Install after loading is its single
             // admitted pair; in all others, and when its id is already known, exactly the end
             // line is expected.
             return std::make_unique<PreRequisiteDisabledByDowngrade>(PreRequisiteMessages(), "Product",
                                                                      Core::Version("2.1"));
         },
         {InstallMode::Install},
         {S::afterLoading},
         Fixed("disabled-by-downgrade"),
         downgradeEndLine},
        {"FreeDiskSpace",
         [](Context& context) {
             // The folder is the case's own, so the path exists on whatever machine the test runs.
             return std::make_unique<PreRequisiteFreeDiskSpace>(PreRequisiteMessages(),
                                                                QHash<QString, qint64>{{context.temp.Path(), 1}});
         },
         installToRemove,
         {S::beforeInstall, S::afterLoading},
         Fixed("free-disk-space")},
        {"FreeDiskSpaceNoSizes",
         [](Context&) {
             return std::make_unique<PreRequisiteFreeDiskSpace>(PreRequisiteMessages(), QHash<QString, qint64>{});
         },
         {},
         {},
         Fixed(QString())},
        {"Permission",
         [](Context& context) {
             return std::make_unique<PreRequisitePermission>(PreRequisiteMessages(), QStringList{context.temp.Path()});
         },
         installToRemove,
         {S::beforeInstall, S::afterLoading},
         Fixed("permissions")},
        {"BlockingProcess",
         [](Context&) { return std::make_unique<PreRequisiteBlockingProcess>(PreRequisiteMessages(), Tool({})); },
         installToRemove,
         {S::beforeInstall},
         Fixed("blocking-process-/opt-zolva-absent-tool")},
        {"BlockingProcessForRepairOnly",
         [](Context&) {
             // The entry's own modes narrow the admission, while the sequence stays beforeInstall.
             return std::make_unique<PreRequisiteBlockingProcess>(PreRequisiteMessages(), Tool({InstallMode::Repair}));
         },
         {InstallMode::Repair},
         {S::beforeInstall},
         Fixed("blocking-process-/opt-zolva-absent-tool")},
        {"Custom",
         [](Context&) {
             // Both lists come from the check itself, which makes four admitted pairs: modify and
             // download, each after component selection and after loading.
             return std::make_unique<PreRequisiteCustom>(PreRequisiteMessages(),
                                                         AlwaysFailing({InstallMode::Modify, InstallMode::Download},
                                                                       {S::afterComponentSelection, S::afterLoading}),
                                                         QList<DataModel::Payload>{});
         },
         {InstallMode::Modify, InstallMode::Download},
         {S::afterComponentSelection, S::afterLoading},
         Fixed("custom-id")},
        {"CustomWithoutIds",
         [](Context&) {
             return std::make_unique<PreRequisiteCustom>(PreRequisiteMessages(),
                                                         AlwaysFailing(installToRemove, {S::afterLoading}, false),
                                                         QList<DataModel::Payload>{});
         },
         {},
         {},
         Fixed(QString())},
        {"UnsupportedFileSystems",
         [](Context& context) {
             return std::make_unique<PreRequisiteUnsupportedFileSystems>(
                 PreRequisiteMessages(), context.temp.Path(),
                 QList<DataModel::FileSystemType>{DataModel::FileSystemType::ntfs});
         },
         installAndModify,
         {S::beforeInstall},
         Fixed("unsupported-file-systems ntfs")},
        {"PermissionNoDirectories",
         [](Context&) { return std::make_unique<PreRequisitePermission>(PreRequisiteMessages(), QStringList{}); },
         {},
         {},
         Fixed(QString())},
    };
}

// The fixture is built anew for each row, so each kind has its own folder, lock and variables.
class AdmissionTest : public PrerequisiteTest, public ::testing::WithParamInterface<KindCase> {
protected:
    void SetUp() override
    {
        // Only the most derived SetUp is called by the framework, so the base one has to be called
        // here. It goes first so that nothing it does can overwrite the variables below.
        PrerequisiteTest::SetUp();
        variables.SetVariable("TempFolder", context.temp.Path());
        variables.SetVariable("OperatingSystemType", "Linux");
        variables.SetVariable("OperatingSystemFamily", "Debian GNU/Linux");
        variables.SetVariable("OperatingSystemVersion", "12");
        variables.SetVariable("HostArchitecture", "x64");
    }

    // Turns the optional line into a list, so that one comparison covers both silence and the
    // single permitted line, and any extra line fails it.
    QStringList NothingRunLines() const
    {
        const char* line = GetParam().lineWhenNothingRuns;
        return line ? QStringList{line} : QStringList{};
    }

    // Built with the fixture and so before SetUp: the runtime directory is already redirected when
    // that runs.
    Context context;
};

// For each pair a fresh kind is asked for its ids, then executed with its own id known, then
// executed with only a foreign id known. The first execution must stay idle everywhere, the second
// only where the kind is not admitted.
TEST_P(AdmissionTest, OffersAndRunsItsIdsOnlyWhereAdmitted)
{
    const KindCase& c = GetParam();
    for (const InstallMode mode : allModes) {
        for (const PreRequisiteSequence sequence : allSequences) {
            const std::string where =
                "mode " + std::to_string(int(mode)) + ", sequence " + std::to_string(int(sequence));
            // Both lists have to match. Install is in the SupportedOS list, but install with
            // beforeInstall is not admitted because the sequence is missing there.
            const bool admitted = c.modes.contains(mode) && c.sequences.contains(sequence);
            const QString id = c.id(sequence);
            const std::unique_ptr<IPreRequisite> kind = c.make(context);
            // Compares the whole set, so an additional id fails as much as a missing one.
            EXPECT_EQ(kind->GetPreRequisiteIds(mode, sequence), admitted ? QSet<QString>{id} : QSet<QString>{})
                << where;

            // Known ids hold the kind's own id, which stops nothing that is
            // not admitted anyway.
            qsizetype mark = Mark();
            const ExecutedPrerequisites withKnown = kind->Execute(variables, mode, sequence, {id, "other"});
            EXPECT_TRUE(withKnown.isEmpty()) << where;
            EXPECT_EQ(CheckLines(mark), NothingRunLines()) << where;

            // Taken again, so that lines of the first execution do not count for the second.
            mark = Mark();
            // The foreign id shows that only a kind's own id holds it back, not the mere presence
            // of known ids.
            const ExecutedPrerequisites results = kind->Execute(variables, mode, sequence, {"other"});
            if (admitted) {
                // Only the key is compared, not the outcome: whether admin rights or disk space
                // are there depends on the machine, but a result under the id has to exist either
                // way.
                EXPECT_EQ(results.keys(), QList<QString>{id}) << where;
                EXPECT_FALSE(CheckLines(mark).isEmpty()) << where;
            } else {
                EXPECT_TRUE(results.isEmpty()) << where;
                EXPECT_EQ(CheckLines(mark), NothingRunLines()) << where;
            }
        }
    }
}

// Names each test after its row instead of its index. Row names must therefore be unique and
// consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, AdmissionTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

} // namespace
