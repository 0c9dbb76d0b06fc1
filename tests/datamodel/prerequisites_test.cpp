/*
 * Checks the block of prerequisites and the parts it is built from: messages, supported systems
 * and IDEs, blocking processes, custom checks and native dependencies. Some lists refuse repeats
 * and others keep them. A refused repeat leaves the first entry in place and does not throw, so
 * most of these tests compare both the list and the warnings in the log, which come back in the
 * order of the calls. The small helpers build parts with just the fields that the duplicate checks
 * and their messages show.
 */
#include "datamodel/language.h"
#include "datamodel/prerequisites/prerequisites.h"
#include "datamodel/prerequisites/prerequisites_base.h"

#include "tests/datamodel/log_capture.h"

#include <QVariant>

#include <memory>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::DataModel;
using namespace ZolvaInstaller::Testing;

namespace {

// Sets nothing but the id, under which the block's message map files the message.
PreRequisiteMessage Message(const QString& id)
{
    PreRequisiteMessage message;
    message.SetId(id);
    return message;
}

// The IDE is given as a text and kept as an enumeration value, which is why the log shows "vs2019"
// as 6. The range stays readable there.
SupportedIDE Ide(const QString& name, const QString& range)
{
    SupportedIDE ide;
    ide.SetIDE(name);
    ide.SetVersion(range);
    return ide;
}

// The name is given in lower case, but a warning prints it in display form: "ubuntu" appears as
// "Ubuntu".
OperatingSystemDefinition System(const QString& name, const QString& range)
{
    OperatingSystemDefinition definition;
    definition.SetOperatingSystem(name);
    definition.SetVersion(range);
    return definition;
}

class PreRequisitesTest : public LoggedTest {};

TEST_F(PreRequisitesTest, FreshBlockAsksForNothing)
{
    const PreRequisites block;
    // The system check has a type even when nothing was set, and it starts as a warning and not as
    // critical.
    EXPECT_EQ(block.GetSupportedOperatingSystem().GetType(), PreRequisiteType::warning);
    EXPECT_FALSE(block.GetRequireAdminRights());
    EXPECT_FALSE(block.GetRequireTempFolder());
    EXPECT_TRUE(block.GetSupportedHostArchitectures().isEmpty());
    EXPECT_TRUE(block.GetSupportedIDEs().isEmpty());
    EXPECT_TRUE(block.GetVisualStudioRunning().isEmpty());
    EXPECT_TRUE(block.GetBlockingProcesses().isEmpty());
    EXPECT_TRUE(block.GetMessages().isEmpty());
    EXPECT_TRUE(block.GetMessagesMap().isEmpty());
    EXPECT_TRUE(block.GetDisableChildPreRequisites().isEmpty());
    EXPECT_TRUE(block.GetCustomPreRequisites().isEmpty());
    EXPECT_TRUE(block.GetUnsupportedFileSystems().isEmpty());
    EXPECT_TRUE(block.GetNativeDependencies().isEmpty());
}

TEST_F(PreRequisitesTest, DuplicateRulesOfEachList)
{
    PreRequisites block;
    block.PushBackSupportedHostArchitecture(HostArchitecture::x64);
    block.PushBackSupportedHostArchitecture(HostArchitecture::x64);
    block.PushBackSupportedIDE(Ide("vs2019", "[16.0,17.0)"));
    // An IDE entry counts as a repeat when both name and range match. "[16.5,17.0)" lies inside
    // "[16.0,17.0)" but is kept as an entry of its own; ranges are not merged. The third push
    // repeats the first exactly and is refused.
    block.PushBackSupportedIDE(Ide("vs2019", "[16.5,17.0)"));
    block.PushBackSupportedIDE(Ide("vs2019", "[16.0,17.0)"));
    block.PushBackVisualStudioRunning(IDE::vs2022);
    block.PushBackVisualStudioRunning(IDE::vs2022);
    // "b" goes in before "a" to tell two orders apart: the message list keeps the order of the
    // calls, while the keys of the map come out sorted.
    block.PushBackMessage(Message("b"));
    block.PushBackMessage(Message("a"));
    block.PushBackMessage(Message("b"));
    block.PushBackDisableChildPreRequisite("child");
    // Letter case counts, so "Child" is a new entry, while the next push repeats the first one.
    block.PushBackDisableChildPreRequisite("Child");
    block.PushBackDisableChildPreRequisite("child");
    // These lists keep repeats.
    block.PushBackUnsupportedFileSystem(FileSystemType::fat);
    block.PushBackUnsupportedFileSystem(FileSystemType::fat);
    // Default objects have nothing to tell them apart, so a list that compared its entries would
    // refuse the second one.
    block.PushBackBlockingProcess(BlockingProcess());
    block.PushBackBlockingProcess(BlockingProcess());
    block.PushBackCustomPreRequisite(CustomPreRequisite());
    block.PushBackCustomPreRequisite(CustomPreRequisite());
    block.PushBackNativeDependency(NativeDependency());
    block.PushBackNativeDependency(NativeDependency());

    EXPECT_EQ(block.GetSupportedHostArchitectures(), QList<HostArchitecture>({HostArchitecture::x64}));
    EXPECT_EQ(block.GetSupportedIDEs().size(), 2);
    EXPECT_EQ(block.GetVisualStudioRunning(), QList<IDE>({IDE::vs2022}));
    ASSERT_EQ(block.GetMessages().size(), 2);
    EXPECT_EQ(block.GetMessages()[0].GetId(), "b");
    EXPECT_EQ(block.GetMessagesMap().keys(), QStringList({"a", "b"}));
    EXPECT_EQ(block.GetDisableChildPreRequisites(), QStringList({"child", "Child"}));
    EXPECT_EQ(block.GetUnsupportedFileSystems().size(), 2);
    EXPECT_EQ(block.GetBlockingProcesses().size(), 2);
    EXPECT_EQ(block.GetCustomPreRequisites().size(), 2);
    EXPECT_EQ(block.GetNativeDependencies().size(), 2);
    // Five pushes were refused and each left one line, in the order of the calls; the lists that
    // keep repeats logged nothing. Enumeration values appear as their numbers, so renumbering one
    // of these enumerations changes the expected texts.
    EXPECT_EQ(Warnings(),
              QStringList({
                  "<PreRequisites::PushBackSupportedHostArchitecture>. PreRequisites already has "
                  "supportedHostArchitecture [1]",
                  "<PreRequisites::PushBackSupportedIDE>. PreRequisites already has SupportedIDE [6,[16.0,17.0)]",
                  "<PreRequisites::PushBackVisualStudioRunning>. PreRequisites already has IDE [7]",
                  "<PreRequisites::PushBackMessage>. PreRequisites already has PreRequisiteMessage [b]",
                  "<PreRequisites::PushBackDisableChildPreRequisite>. PreRequisites already has "
                  "DisableChildPreRequisite [child]",
              }));
}

TEST_F(PreRequisitesTest, TravelsInAVariantAndThroughTheBase)
{
    PreRequisites block;
    block.SetRequireAdminRights(true);
    block.SetRequireTempFolder(true);
    SupportedOperatingSystem systems;
    // Critical is chosen because warning is the default: a type lost on the way would otherwise go
    // unnoticed.
    systems.SetType(PreRequisiteType::critical);
    block.SetSupportedOperatingSystem(systems);

    const QVariant variant = QVariant::fromValue(block);
    // QVariant::value returns a default-constructed object when the stored type does not match.
    // Admin rights are off by default, so true can only come from the block that was put in.
    EXPECT_TRUE(variant.value<PreRequisites>().GetRequireAdminRights());

    std::unique_ptr<PreRequisitesBase> holder = std::make_unique<PreRequisitesBase>();
    // The block goes in and comes out through a pointer to the base, and the nested system check
    // has to travel with it.
    holder->SetPreRequisites(block);
    EXPECT_TRUE(holder->GetPreRequisites().GetRequireTempFolder());
    EXPECT_EQ(holder->GetPreRequisites().GetSupportedOperatingSystem().GetType(), PreRequisiteType::critical);
}

TEST(PreRequisiteIdTest, EqualByIdTextAlone)
{
    // The type takes no part in the comparison, but letter case does. A list that looks for
    // repeats with this operator therefore treats the same id with another type as already
    // present.
    EXPECT_EQ(PreRequisiteId("a", PreRequisiteType::critical), PreRequisiteId("a", PreRequisiteType::warning));
    EXPECT_NE(PreRequisiteId("a", PreRequisiteType::warning), PreRequisiteId("A", PreRequisiteType::warning));
    const PreRequisiteId passed;
    EXPECT_TRUE(passed.GetId().isEmpty());
    // Even an id without text has a type, so the type cannot show whether an id was set.
    EXPECT_EQ(passed.GetType(), PreRequisiteType::warning);
}

TEST(PreRequisiteMessageTest, LanguagesAreFiledOnceAndLookedUpExactly)
{
    PreRequisiteMessage message;
    LocalizedResource first;
    first.SetLanguage("fr_FR");
    first.SetTitle("premier");
    // Copying keeps the language, so both resources fall under the same tag and the title alone
    // shows which of them was stored.
    LocalizedResource second = first;
    second.SetTitle("second");
    message.PushBackLocalizedResource(first);
    message.PushBackLocalizedResource(second);
    // The setter turned "fr_FR" into "fr-fr", and the lookup does not do the same with its
    // argument. Asking for "fr_FR" finds nothing and gives a resource with an empty title, so
    // callers have to pass a finished tag.
    EXPECT_EQ(message.GetLocalizedResource("fr-fr").GetTitle(), "premier");
    EXPECT_TRUE(message.GetLocalizedResource("fr_FR").GetTitle().isEmpty());
    // On a machine set to French the lookup would find "premier", so the check is skipped there.
    // Elsewhere the French text must not stand in for the missing one: the result is an empty
    // resource in the neutral language.
    if (CurrentLanguage != "fr-fr") {
        EXPECT_TRUE(message.GetCurrentLocalizedResource().GetTitle().isEmpty());
        EXPECT_EQ(message.GetCurrentLocalizedResource().GetLanguage(), NeutralLanguage);
    }
}

class BlockingProcessTest : public LoggedTest {};

TEST_F(BlockingProcessTest, ModesDefaultToEveryChangeAndRefuseRepeats)
{
    using Core::InstallMode;
    BlockingProcess process;
    process.SetName("Sample Studio");
    process.SetPath("/Applications/Sample Studio.app");
    // No mode has been pushed yet, and the getter answers with all four.
    EXPECT_EQ(process.GetExecuteAtModes(), QList<InstallMode>({InstallMode::Install, InstallMode::Modify,
                                                               InstallMode::Repair, InstallMode::Remove}));
    // The first push replaces that default and does not add to it, so the process now counts for
    // removal alone. The second push is compared with the pushed modes and refused.
    process.PushBackExecuteAtMode(InstallMode::Remove);
    process.PushBackExecuteAtMode(InstallMode::Remove);
    EXPECT_EQ(process.GetExecuteAtModes(), QList<InstallMode>({InstallMode::Remove}));
    EXPECT_EQ(process.GetPath(), "/Applications/Sample Studio.app");
    // The mode is logged as its number, 4 for Remove, and the process by its name.
    EXPECT_EQ(Warnings(), QStringList({"<BlockingProcess::PushBackExecuteAtMode>. BlockingProcess with name [Sample "
                                       "Studio] already has InstallMode [4]"}));
}

class CustomPreRequisiteTest : public LoggedTest {};

TEST_F(CustomPreRequisiteTest, IdsSequencesAndModesAreRefusedTwice)
{
    using Core::InstallMode;
    CustomPreRequisite check;
    check.PushBackPreRequisiteId("disk", PreRequisiteType::critical);
    // Both overloads work on the same list. The id "disk" is already there, so this one is refused
    // despite its other type, and the critical type of the first entry stays.
    check.PushBackPreRequisiteId(PreRequisiteId("disk", PreRequisiteType::warning));
    // Differs from "disk" in letter case and is therefore a second id.
    check.PushBackPreRequisiteId("Disk", PreRequisiteType::warning);
    check.PushBackExecuteAtSequence(PreRequisiteSequence::beforeInstall);
    check.PushBackExecuteAtSequence(PreRequisiteSequence::beforeInstall);
    check.PushBackExecuteAtMode(InstallMode::Install);
    check.PushBackExecuteAtMode(InstallMode::Install);
    check.PushBackParameter("-x");
    // Parameters keep repeats and log nothing, so the order and number of arguments stay as given.
    check.PushBackParameter("-x");
    // The text is read back unchanged below: the bracketed name is not replaced when the
    // expression is stored.
    check.SetExpression("[FreeSpace] > 10");
    check.SetFileName("check.dylib");
    check.SetFunction("Check");

    const QList<PreRequisiteId> ids = check.GetPreRequisiteIds();
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(ids[0].GetType(), PreRequisiteType::critical);
    EXPECT_EQ(check.GetExecuteAtSequences(), QList<PreRequisiteSequence>({PreRequisiteSequence::beforeInstall}));
    EXPECT_EQ(check.GetExecuteAtModes(), QList<InstallMode>({InstallMode::Install}));
    EXPECT_EQ(check.GetParameters(), QStringList({"-x", "-x"}));
    EXPECT_EQ(check.GetExpression(), "[FreeSpace] > 10");
    EXPECT_EQ(check.GetFileName(), "check.dylib");
    EXPECT_EQ(check.GetFunction(), "Check");
    // One line for each of the three refused pushes. Neither "Disk" nor the repeated parameter
    // appears.
    EXPECT_EQ(Warnings(), QStringList({
                              "<CustomPreRequisite::PushBackPreRequisiteId>. CustomPreRequisite already has "
                              "PreRequisiteId [disk]",
                              "<CustomPreRequisite::PushBackExecuteAtSequence>. CustomPreRequisite already has "
                              "PreRequisiteSequence [2]",
                              "<CustomPreRequisite::PushBackExecuteAtMode>. CustomPreRequisite already has "
                              "InstallMode [1]",
                          }));
    // A check without modes reports an empty list, unlike a blocking process, which then reports
    // all four. Code that handles both must not treat an empty list and the default alike.
    EXPECT_TRUE(CustomPreRequisite().GetExecuteAtModes().isEmpty());
}

class NativeDependencyTest : public LoggedTest {};

TEST_F(NativeDependencyTest, TypeIsRequiredOrRecommended)
{
    NativeDependency dependency;
    EXPECT_EQ(dependency.GetType(), DependencyType::recommended);
    // The order of the cases matters because they all act on one object. Required comes before
    // optional so that the stored value has to change; starting from the default, recommended, a
    // setter that ignored optional would pass unnoticed. The value cast from 5 must leave required
    // in place.
    const struct {
        DependencyType given;
        DependencyType stored;
    } cases[] = {{DependencyType::required, DependencyType::required},
                 {DependencyType::optional, DependencyType::recommended},
                 {DependencyType::required, DependencyType::required},
                 {static_cast<DependencyType>(5), DependencyType::required},
                 {DependencyType::recommended, DependencyType::recommended}};
    for (const auto& c : cases) {
        dependency.SetType(c.given);
        // Adds the given value to the failure message, since the stored values alone would not
        // show which case failed.
        EXPECT_EQ(dependency.GetType(), c.stored) << ValueOf(c.given);
    }
}

TEST_F(NativeDependencyTest, SystemsAreRefusedTwiceAndBothBasesWork)
{
    auto dependency = std::make_unique<NativeDependency>();
    dependency->PushBackSupportedOperatingSystem(System("ubuntu", "[22.04,)"));
    dependency->PushBackSupportedOperatingSystem(System("ubuntu", "[22.04,)"));
    // The range is the same as for Ubuntu but the name is not, so this is no repeat. Name and
    // range both have to match, as in the second push.
    dependency->PushBackSupportedOperatingSystem(System("debian", "[22.04,)"));
    dependency->SetDebName("libssl3");
    dependency->SetRpmName("openssl-libs");
    EXPECT_EQ(dependency->GetSupportedOperatingSystems().size(), 2);
    EXPECT_EQ(Warnings(), QStringList({"<NativeDependency::PushBackSupportedOperatingSystem>. NativeDependency "
                                       "already has OperatingSystemDefinition [Ubuntu-[22.04,)] in supported list"}));

    // Deleting through the second base destroys the whole object.
    std::unique_ptr<RpmSearcher> asRpm = std::move(dependency);
    // The move left dependency null, so the object is now reached and owned through asRpm. The
    // name was set on the whole object and has to be visible through this base.
    EXPECT_EQ(asRpm->GetRpmName(), "openssl-libs");
    // Setting the RPM name was enough to activate this searcher; the DEB name set beside it does
    // not get in the way.
    EXPECT_TRUE(asRpm->IsRpmSearcherActivated());
}

} // namespace
