/*
 * Checks the conversion of JSON into prerequisite objects: ids, blocking processes, custom checks,
 * messages and the block that gathers them. The parts are tested on their own first and then
 * inside a whole block, with repeats, single values in place of lists, and bad input. Good input
 * goes through Convert and is checked by getters; bad input sits in tables run by
 * ExpectConversions, where the expected message also shows which key was read first. Repeats that
 * are dropped leave a log line in several lists, so many tests compare Logged() as well.
 */
#include "manifestloader/manifest_loader.h"

#include "datamodel/actions/installation_condition.h"
#include "datamodel/prerequisites/blocking_process.h"
#include "datamodel/prerequisites/custom_prerequisite.h"
#include "datamodel/prerequisites/prerequisite_id.h"
#include "datamodel/prerequisites/prerequisite_message.h"
#include "datamodel/prerequisites/prerequisites.h"
#include "tests/manifestloader/loader_test_support.h"
#include "tests/support/log_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::CoreException;
using Core::InstallMode;
using Core::LogicErrorException;
using DataModel::BlockingProcess;
using DataModel::CustomPreRequisite;
using DataModel::FileSystemType;
using DataModel::HostArchitecture;
using DataModel::IDE;
using DataModel::OperatingSystem;
using DataModel::PreRequisiteId;
using DataModel::PreRequisiteMessage;
using DataModel::PreRequisites;
using DataModel::PreRequisiteSequence;
using DataModel::PreRequisiteType;
using DataModel::SupportedOperatingSystem;

// The operating systems of a rule's supported list, in order.
QList<OperatingSystem> Supported(const SupportedOperatingSystem& rule)
{
    QList<OperatingSystem> systems;
    // Reads the supported list alone; the unsupported one has to be checked separately.
    for (const DataModel::OperatingSystemDefinition& definition : rule.GetSupportedOperatingSystems()) {
        // Versions are left behind here, so a comparison made through this helper says nothing
        // about version ranges.
        systems.append(definition.GetOperatingSystem());
    }
    return systems;
}

// Adds nothing to MainLogTest. The tests compare Logged() as a whole list, so they rely on it
// holding no lines from another test.
class PreRequisiteConverterTest : public MainLogTest {};

TEST_F(PreRequisiteConverterTest, PreRequisiteIdTypeIsLowerCasedAndAnUnknownOneKeepsWarning)
{
    // A type that is absent, empty or unknown ends as warning. Known names are recognised in any
    // letter case, so "Critical-Retry" gives criticalRetry.
    const struct {
        const char* json;
        PreRequisiteType type;
    } cases[] = {
        {R"({"id": "a"})", PreRequisiteType::warning},
        {R"({"id": "a", "type": "critical"})", PreRequisiteType::critical},
        {R"({"id": "a", "type": "CRITICAL"})", PreRequisiteType::critical},
        {R"({"id": "a", "type": "Critical-Retry"})", PreRequisiteType::criticalRetry},
        {R"({"id": "a", "type": "warning-retry"})", PreRequisiteType::warningRetry},
        {R"({"id": "a", "type": "fatal"})", PreRequisiteType::warning},
        {R"({"id": "a", "type": ""})", PreRequisiteType::warning},
    };
    for (const auto& c : cases) {
        const PreRequisiteId id = Convert(&ManifestLoader::JsonObjectToPreRequisiteId, c.json);
        EXPECT_EQ(id.GetId(), "a");
        EXPECT_EQ(id.GetType(), c.type) << c.json;
    }
    // The fallback for "fatal" is silent: a misspelled type in a manifest leaves no trace in the
    // log.
    EXPECT_TRUE(Logged().isEmpty());

    // The tolerance for unknown types covers texts alone. A type of another JSON kind, such as 0,
    // still throws, and so does a missing id.
    const ConversionCase failures[] = {
        {R"({"type": "critical"})", Thrown<ManifestSchemaException>(MissingField("id"))},
        {R"({"id": 1})", Thrown<LogicErrorException>("JSON value 'id' is not string")},
        {R"({"id": "a", "type": 0})", Thrown<LogicErrorException>("JSON value 'type' is not string")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToPreRequisiteId, failures);
}

TEST_F(PreRequisiteConverterTest, BlockingProcessReadsExactModesOnce)
{
    // "install" stands twice in the list, once before and once after "remove", to show that the
    // first place is the one that stays.
    const BlockingProcess process = Convert(&ManifestLoader::JsonObjectToBlockingProcess, R"({
        "name": "Tool", "path": "/opt/tool/bin/tool", "executeAtMode": ["install", "remove", "install"]
    })");
    EXPECT_EQ(process.GetName(), "Tool");
    EXPECT_EQ(process.GetPath(), "/opt/tool/bin/tool");
    EXPECT_EQ(process.GetExecuteAtModes(), QList({InstallMode::Install, InstallMode::Remove}));
    // The mode is logged as its number, so the 1 stands for Install; the process is identified by
    // its name. Renumbering InstallMode would change this text.
    EXPECT_EQ(Logged(), QStringList({"<BlockingProcess::PushBackExecuteAtMode>. BlockingProcess with name [Tool] "
                                     "already has InstallMode [1]"}));

    // Without modes the process blocks every mode.
    const BlockingProcess any = Convert(&ManifestLoader::JsonObjectToBlockingProcess, R"({"executeAtMode": []})");
    // This differs from a custom prerequisite, whose GetExecuteAtModes returns an empty list when
    // no modes are given.
    EXPECT_EQ(any.GetExecuteAtModes(),
              QList({InstallMode::Install, InstallMode::Modify, InstallMode::Repair, InstallMode::Remove}));

    // Mode names must match in letter case, unlike the type of a prerequisite id, and an unknown
    // one throws instead of falling back. A lone mode has to be written as an array too. When an
    // element is of the wrong kind the message has an empty name, because elements have no key.
    const ConversionCase failures[] = {
        {R"({"executeAtMode": ["Install"]})", Thrown<ManifestSchemaException>("Unknown Install Mode!")},
        {R"({"executeAtMode": ["download"]})", Thrown<ManifestSchemaException>("Unknown Install Mode!")},
        {R"({"executeAtMode": "install"})", Thrown<LogicErrorException>("JSON value 'executeAtMode' is not array")},
        {R"({"executeAtMode": ["install", 1]})", Thrown<LogicErrorException>("JSON value '' is not string")},
        {R"({"name": ["Tool"]})", Thrown<LogicErrorException>("JSON value 'name' is not string")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToBlockingProcess, failures);
}

TEST_F(PreRequisiteConverterTest, CustomPreRequisiteReadsEveryKey)
{
    // Mixes the shapes the converter accepts: certificateFileNames is a plain text instead of an
    // array, parameters holds the same text twice, and the id "disk" comes back with another type.
    const CustomPreRequisite check = Convert(&ManifestLoader::JsonObjectToCustomPreRequisite, R"({
        "expression": "[Free] > 10", "fileName": "check.so", "function": "Check",
        "certificateFileNames": "a.pem", "parameters": ["-x", "-x"],
        "executeAtMode": ["modify", "repair"], "executeAtSequence": ["before-install", "after-loading"],
        "ids": [{"id": "disk", "type": "critical"}, {"id": "net"}, {"id": "disk", "type": "warning-retry"}]
    })");
    EXPECT_EQ(check.GetExpression(), "[Free] > 10");
    EXPECT_EQ(check.GetFileName(), "check.so");
    EXPECT_EQ(check.GetFunction(), "Check");
    // The single text became a list of one element.
    EXPECT_EQ(check.GetCertificateFileNames(), QList<QString>({"a.pem"}));
    // Parameters are arguments in order, so a repeat is kept and, as the log check below shows,
    // not reported.
    EXPECT_EQ(check.GetParameters(), QList<QString>({"-x", "-x"}));
    EXPECT_EQ(check.GetExecuteAtModes(), QList({InstallMode::Modify, InstallMode::Repair}));
    // The sequences stay in the order written, not sorted by when they take place.
    EXPECT_EQ(check.GetExecuteAtSequences(),
              QList({PreRequisiteSequence::beforeInstall, PreRequisiteSequence::afterLoading}));
    const QList<PreRequisiteId> ids = check.GetPreRequisiteIds();
    // Ids are compared without their type: "disk" as critical and "disk" as warning-retry count as
    // one, which leaves two of three.
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids[0].GetId(), "disk");
    EXPECT_EQ(ids[0].GetType(), PreRequisiteType::critical); // the first entry and its type stay
    EXPECT_EQ(ids[1].GetId(), "net");
    EXPECT_EQ(ids[1].GetType(), PreRequisiteType::warning);
    // The one line for the second "disk". It names the id but not the type that was lost with it.
    EXPECT_EQ(Logged(), QStringList({"<CustomPreRequisite::PushBackPreRequisiteId>. CustomPreRequisite already has "
                                     "PreRequisiteId [disk]"}));

    // No key is required, so even an object without an expression, file name or function converts.
    const CustomPreRequisite empty = Convert(&ManifestLoader::JsonObjectToCustomPreRequisite, "{}");
    EXPECT_TRUE(empty.GetPreRequisiteIds().isEmpty());
    EXPECT_TRUE(empty.GetExecuteAtSequences().isEmpty());
    EXPECT_TRUE(empty.GetExecuteAtModes().isEmpty());
    EXPECT_EQ(empty.GetExpression(), "");
}

TEST_F(PreRequisiteConverterTest, CustomPreRequisiteRefusals)
{
    // A valid first element does not save a list with a bad second one. Sequence names match in
    // exact letter case, as modes do. The ids must be an array even for a single id, although the
    // block that holds custom checks takes a lone object for "custom".
    const ConversionCase failures[] = {
        {R"({"executeAtSequence": ["before-install", "Before-Install"]})",
         Thrown<ManifestSchemaException>("Unknown PreRequisite Sequence!")},
        {R"({"executeAtSequence": "after-loading"})",
         Thrown<LogicErrorException>("JSON value 'executeAtSequence' is not array")},
        {R"({"executeAtMode": ["repair", "REPAIR"]})", Thrown<ManifestSchemaException>("Unknown Install Mode!")},
        {R"({"ids": {"id": "a"}})", Thrown<LogicErrorException>("JSON value 'ids' is not array")},
        {R"({"ids": ["a"]})", Thrown<LogicErrorException>("JSON value '' is not object")},
        {R"({"ids": [{"type": "critical"}]})", Thrown<ManifestSchemaException>(MissingField("id"))},
        {R"({"parameters": [true]})", Thrown<LogicErrorException>("JSON value '' is not string")},
        {R"({"function": null})", Thrown<LogicErrorException>("JSON value 'function' is not string")},
        // Keys are read in order: the expression fails before the ids.
        {R"({"ids": ["a"], "expression": 1})", Thrown<LogicErrorException>("JSON value 'expression' is not string")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToCustomPreRequisite, failures);
}

TEST_F(PreRequisiteConverterTest, AnEmptyBlockHoldsTheDefaults)
{
    // An empty object is valid, so each key of the block is optional and a missing one must leave
    // its default.
    const PreRequisites block = Convert(&ManifestLoader::JsonObjectToPreRequisites, "{}");
    EXPECT_FALSE(block.GetRequireAdminRights());
    EXPECT_FALSE(block.GetRequireTempFolder());
    EXPECT_TRUE(block.GetBlockingProcesses().isEmpty());
    EXPECT_TRUE(block.GetCustomPreRequisites().isEmpty());
    EXPECT_TRUE(block.GetDisableChildPreRequisites().isEmpty());
    EXPECT_TRUE(block.GetMessages().isEmpty());
    EXPECT_TRUE(block.GetSupportedIDEs().isEmpty());
    EXPECT_TRUE(block.GetNativeDependencies().isEmpty());
    EXPECT_TRUE(block.GetUnsupportedFileSystems().isEmpty());
    EXPECT_TRUE(block.GetSupportedHostArchitectures().isEmpty());
    EXPECT_TRUE(block.GetVisualStudioRunning().isEmpty());
    // The supported systems form one rule, not a list, so the getter has something to return even
    // when the key is missing: a rule of type warning with both its lists empty.
    EXPECT_EQ(block.GetSupportedOperatingSystem().GetType(), PreRequisiteType::warning);
    EXPECT_TRUE(block.GetSupportedOperatingSystem().GetSupportedOperatingSystems().isEmpty());
    EXPECT_TRUE(block.GetSupportedOperatingSystem().GetUnSupportedOperatingSystems().isEmpty());
}

TEST_F(PreRequisiteConverterTest, ABlockReadsEveryKey)
{
    // The raw string needs the delimiter j because version ranges such as "[4.20,)" contain a
    // bracket followed by a quote, which would end a plain raw string there. Several keys are
    // given a lone value in place of an array: blockingProcesses, localized, supported and
    // nativeDependencies as an object, disableChildPreRequisites as a text.
    const PreRequisites block = Convert(&ManifestLoader::JsonObjectToPreRequisites, R"j({
        "requireAdminRights": true, "requireTempFolder": true,
        "blockingProcesses": {"name": "ide", "path": "/opt/ide"},
        "custom": [{"expression": "true", "ids": [{"id": "c1"}]}, {"fileName": "check"}],
        "disableChildPreRequisites": "require-no-other-install",
        "messages": [{"id": "c1", "localized": {"language": "en_US", "title": "Check failed"}}],
        "supportedIDE": [{"type": "eclipse", "version": "[4.20,)"}, {"type": "VisualStudio2019"}],
        "supportedOS": {"type": "CRITICAL", "supported": {"type": "ubuntu", "version": "[20.04,)"},
                        "unsupported": [{"type": "macos"}]},
        "nativeDependencies": {"type": "required", "debName": "libfoo1"},
        "unsupportedFileSystems": ["NTFS", "exfat"],
        "supportedHostArchitecture": ["x64", "x86"],
        "visualStudioRunning": ["2019", "2022"]
    })j");
    EXPECT_TRUE(block.GetRequireAdminRights());
    EXPECT_TRUE(block.GetRequireTempFolder());
    // The lone object counts as a list of one. The size is asserted first because the next line
    // indexes the list.
    ASSERT_EQ(block.GetBlockingProcesses().size(), 1);
    EXPECT_EQ(block.GetBlockingProcesses()[0].GetPath(), "/opt/ide");
    ASSERT_EQ(block.GetCustomPreRequisites().size(), 2);
    EXPECT_EQ(block.GetCustomPreRequisites()[0].GetPreRequisiteIds().size(), 1);
    EXPECT_EQ(block.GetCustomPreRequisites()[1].GetFileName(), "check");
    EXPECT_EQ(block.GetDisableChildPreRequisites(), QList<QString>({"require-no-other-install"}));
    ASSERT_EQ(block.GetMessages().size(), 1);
    // The map is keyed by message id. The language was written "en_US" but is looked up as
    // "en-us", so both the separator and the letter case are brought to one form on reading.
    EXPECT_EQ(block.GetMessagesMap().value("c1").GetLocalizedResource("en-us").GetTitle(), "Check failed");
    ASSERT_EQ(block.GetSupportedIDEs().size(), 2);
    EXPECT_EQ(block.GetSupportedIDEs()[0].GetIDE(), IDE::eclipse);
    // The same IDE has two spellings depending on the key: "VisualStudio2019" here and plain
    // "2019" under visualStudioRunning.
    EXPECT_EQ(block.GetSupportedIDEs()[1].GetIDE(), IDE::vs2019);
    const SupportedOperatingSystem rule = block.GetSupportedOperatingSystem();
    // The type of the rule is accepted in capitals, as it is for a prerequisite id.
    EXPECT_EQ(rule.GetType(), PreRequisiteType::critical);
    EXPECT_EQ(Supported(rule), QList({OperatingSystem::ubuntu}));
    ASSERT_EQ(rule.GetUnSupportedOperatingSystems().size(), 1);
    EXPECT_EQ(rule.GetUnSupportedOperatingSystems()[0].GetOperatingSystem(), OperatingSystem::macos);
    ASSERT_EQ(block.GetNativeDependencies().size(), 1);
    EXPECT_EQ(block.GetNativeDependencies()[0].GetDebName(), "libfoo1");
    // File system names are accepted in either letter case, "NTFS" as well as "exfat". Host
    // architectures are not: "X64" is refused in the last test.
    EXPECT_EQ(block.GetUnsupportedFileSystems(), QList({FileSystemType::ntfs, FileSystemType::exfat}));
    EXPECT_EQ(block.GetSupportedHostArchitectures(), QList({HostArchitecture::x64, HostArchitecture::x86}));
    EXPECT_EQ(block.GetVisualStudioRunning(), QList({IDE::vs2019, IDE::vs2022}));
    // Nothing in this block is repeated, so there is no line to expect. One here would mean that
    // distinct entries were taken for equal.
    EXPECT_TRUE(Logged().isEmpty());
}

TEST_F(PreRequisiteConverterTest, RepeatsAreDroppedOrKeptAsTheirListsSay)
{
    // Each list gets a repeat, and the lists do not treat it alike: some keep both entries, others
    // drop the second and log it. The two messages without an id are there to show how a missing
    // id is compared.
    const PreRequisites block = Convert(&ManifestLoader::JsonObjectToPreRequisites, R"j({
        "blockingProcesses": [{"name": "a"}, {"name": "a"}],
        "disableChildPreRequisites": ["x", "x", "X"],
        "messages": [{"id": "m", "localized": {"language": "en", "title": "first"}},
                     {"id": "m", "localized": {"language": "en", "title": "second"}},
                     {"localized": []}, {"localized": []}],
        "unsupportedFileSystems": ["APFS", "apfs"],
        "supportedHostArchitecture": ["x64", "x64"],
        "visualStudioRunning": ["2019", "2019"]
    })j");
    // Blocking processes are not compared with each other, so equal ones both stay and nothing is
    // logged for them.
    EXPECT_EQ(block.GetBlockingProcesses().size(), 2);
    // The comparison minds letter case: the second "x" goes, "X" is another entry.
    EXPECT_EQ(block.GetDisableChildPreRequisites(), QList<QString>({"x", "X"}));
    // Four messages become two. Those without an id both have the empty id and so count as repeats
    // of each other, just like the two named "m".
    ASSERT_EQ(block.GetMessages().size(), 2);
    // The repeated message is dropped as a whole, so its title does not reach the first one. A
    // bare "en" is found under "en-us".
    EXPECT_EQ(block.GetMessagesMap().value("m").GetLocalizedResource("en-us").GetTitle(), "first");
    EXPECT_EQ(block.GetMessages()[1].GetId(), "");
    // "APFS" and "apfs" read as the same value, yet both are kept, since this list takes repeats.
    EXPECT_EQ(block.GetUnsupportedFileSystems(), QList({FileSystemType::apfs, FileSystemType::apfs}));
    EXPECT_EQ(block.GetSupportedHostArchitectures(), QList({HostArchitecture::x64}));
    EXPECT_EQ(block.GetVisualStudioRunning(), QList({IDE::vs2019}));
    // The lines follow the order in which the converter reads the keys, so a change of that order
    // breaks this check. Enumerators appear as numbers: 1 is x64 and 6 is vs2019. The empty
    // brackets belong to the messages without an id.
    EXPECT_EQ(Logged(), QStringList({
                            "<PreRequisites::PushBackDisableChildPreRequisite>. PreRequisites already has "
                            "DisableChildPreRequisite [x]",
                            "<PreRequisites::PushBackMessage>. PreRequisites already has PreRequisiteMessage [m]",
                            "<PreRequisites::PushBackMessage>. PreRequisites already has PreRequisiteMessage []",
                            "<PreRequisites::PushBackSupportedHostArchitecture>. PreRequisites already has "
                            "supportedHostArchitecture [1]",
                            "<PreRequisites::PushBackVisualStudioRunning>. PreRequisites already has IDE [6]",
                        }));
}

TEST_F(PreRequisiteConverterTest, SupportedOperatingSystemsTakeTheShapeOfTheirPlace)
{
    // In a prerequisites block each element replaces the one before.
    const PreRequisites block = Convert(&ManifestLoader::JsonObjectToPreRequisites, R"j({"supportedOS": [
        {"type": "critical", "supported": {"type": "macos"}},
        {"supported": [{"type": "debian"}, {"type": "fedora"}]}
    ]})j");
    // The second element has no type, so the result is back at warning instead of keeping critical
    // from the first. The rule is replaced as a whole, not merged.
    EXPECT_EQ(block.GetSupportedOperatingSystem().GetType(), PreRequisiteType::warning);
    // For the same reason macos, named by the first element alone, is gone.
    EXPECT_EQ(Supported(block.GetSupportedOperatingSystem()),
              QList({OperatingSystem::debian, OperatingSystem::fedora}));
    // An empty array is accepted and leaves the default rule with nothing in it.
    const PreRequisites none = Convert(&ManifestLoader::JsonObjectToPreRequisites, R"j({"supportedOS": []})j");
    EXPECT_TRUE(none.GetSupportedOperatingSystem().GetSupportedOperatingSystems().isEmpty());

    // An installation condition holds exactly one rule, as an object.
    const DataModel::InstallationCondition condition = Convert(
        &ManifestLoader::JsonObjectToInstallationCondition, R"j({"supportedOS": {"supported": {"type": "macos"}}})j");
    EXPECT_EQ(Supported(condition.GetSupportedOperatingSystem()), QList({OperatingSystem::macos}));
    // The array that the prerequisites block accepts is refused here, even with a single element.
    // The two places read the same key in different ways and must be kept apart.
    EXPECT_EQ(Converting(&ManifestLoader::JsonObjectToInstallationCondition,
                         R"j({"supportedOS": [{"supported": {"type": "macos"}}]})j"),
              Thrown<LogicErrorException>("JSON value 'supportedOS' is not object"));
}

TEST_F(PreRequisiteConverterTest, MessagesRequireTheirLocalizedTexts)
{
    // "en_US" and "en-US" name the same language once they are brought to one form, so the second
    // English text is a repeat and its title is not used.
    const PreRequisiteMessage message = Convert(&ManifestLoader::JsonObjectToPreRequisiteMessage, R"j({
        "id": "disk", "localized": [{"language": "en_US", "title": "first"}, {"language": "en-US", "title": "second"},
                                    {"language": "de_DE", "title": "erste"}]
    })j");
    EXPECT_EQ(message.GetId(), "disk");
    EXPECT_EQ(message.GetLocalizedResource("en-us").GetTitle(), "first");
    EXPECT_EQ(message.GetLocalizedResource("de-de").GetTitle(), "erste");
    // Unlike a repeated message in a block, a repeated language is dropped without a log line.
    EXPECT_TRUE(Logged().isEmpty());

    // The key localized has to be present but may hold an empty array, and the id may be missing.
    // This is how a message without an id or a text can come into a block.
    const PreRequisiteMessage empty =
        Convert(&ManifestLoader::JsonObjectToPreRequisiteMessage, R"j({"localized": []})j");
    EXPECT_EQ(empty.GetId(), "");
    // Asking for a language the message lacks gives a resource with an empty title; nothing is
    // thrown.
    EXPECT_EQ(empty.GetLocalizedResource("en-us").GetTitle(), "");

    // "Localized" with a capital is not the required key and counts as missing. Since a lone
    // object is allowed, a text is reported as "not object" instead of "not array". The third row
    // has that lone object but no language, which every localized text must name.
    const ConversionCase failures[] = {
        {R"j({"id": "disk"})j", Thrown<ManifestSchemaException>(MissingField("localized"))},
        {R"j({"id": "disk", "Localized": []})j", Thrown<ManifestSchemaException>(MissingField("localized"))},
        {R"j({"localized": {"title": "t"}})j", Thrown<ManifestSchemaException>(MissingField("language"))},
        {R"j({"localized": "t"})j", Thrown<LogicErrorException>("JSON value 'localized' is not object")},
        {R"j({"id": 1, "localized": []})j", Thrown<LogicErrorException>("JSON value 'id' is not string")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToPreRequisiteMessage, failures);
}

TEST_F(PreRequisiteConverterTest, ABlockRefusesBadValuesInKeyOrder)
{
    // The message for a wrong shape shows what a key takes: "not object" where a lone object may
    // stand for a list, "not array" where it may not. An unknown file system is quoted as written,
    // "ZFS" in capitals, although letter case plays no part in the lookup. In the last two rows
    // the faulty keys are written in the reverse of their reading order: custom is read before
    // visualStudioRunning, and unsupportedFileSystems before supportedHostArchitecture.
    const ConversionCase failures[] = {
        {R"j({"requireAdminRights": "true"})j",
         Thrown<LogicErrorException>("JSON value 'requireAdminRights' is not bool")},
        {R"j({"requireTempFolder": null})j", Thrown<LogicErrorException>("JSON value 'requireTempFolder' is not bool")},
        {R"j({"blockingProcesses": "ide"})j",
         Thrown<LogicErrorException>("JSON value 'blockingProcesses' is not object")},
        {R"j({"blockingProcesses": [{"name": "a"}, 1]})j", Thrown<LogicErrorException>("JSON value '' is not object")},
        {R"j({"custom": {"executeAtMode": ["Install"]}})j", Thrown<ManifestSchemaException>("Unknown Install Mode!")},
        {R"j({"disableChildPreRequisites": [1]})j", Thrown<LogicErrorException>("JSON value '' is not string")},
        {R"j({"messages": {"id": "m"}})j", Thrown<ManifestSchemaException>(MissingField("localized"))},
        {R"j({"supportedIDE": {"type": "vs2012"}})j", Thrown<LogicErrorException>("Incorrect IDE: vs2012")},
        {R"j({"supportedOS": "macos"})j", Thrown<LogicErrorException>("JSON value 'supportedOS' is not object")},
        {R"j({"nativeDependencies": true})j",
         Thrown<LogicErrorException>("JSON value 'nativeDependencies' is not object")},
        {R"j({"unsupportedFileSystems": ["apfs", "zfs"]})j",
         Thrown<CoreException>("'zfs' is unknown file system type. Conversion to file system type is failed.")},
        {R"j({"unsupportedFileSystems": ["ZFS"]})j",
         Thrown<CoreException>("'ZFS' is unknown file system type. Conversion to file system type is failed.")},
        {R"j({"unsupportedFileSystems": "apfs"})j",
         Thrown<LogicErrorException>("JSON value 'unsupportedFileSystems' is not array")},
        {R"j({"supportedHostArchitecture": "x64"})j",
         Thrown<LogicErrorException>("JSON value 'supportedHostArchitecture' is not array")},
        {R"j({"supportedHostArchitecture": ["X64"]})j", Thrown<ManifestSchemaException>("Unknown Host Architecture!")},
        {R"j({"supportedHostArchitecture": ["x64", null]})j",
         Thrown<LogicErrorException>("JSON value '' is not string")},
        {R"j({"visualStudioRunning": ["vs2019"]})j", Thrown<ManifestSchemaException>("Unknown VisualStudio!")},
        {R"j({"visualStudioRunning": {"2019": true}})j",
         Thrown<LogicErrorException>("JSON value 'visualStudioRunning' is not array")},
        // Of two faults, the one of the key read first is reported.
        {R"j({"visualStudioRunning": ["vs2019"], "custom": {"ids": "a"}})j",
         Thrown<LogicErrorException>("JSON value 'ids' is not array")},
        {R"j({"supportedHostArchitecture": "x64", "unsupportedFileSystems": ["zfs"]})j",
         Thrown<CoreException>("'zfs' is unknown file system type. Conversion to file system type is failed.")},
    };
    ExpectConversions(&ManifestLoader::JsonObjectToPreRequisites, failures);
}

} // namespace
