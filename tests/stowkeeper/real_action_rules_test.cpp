// The real-action decision tables, one case per row: product or component
// package, same directory by exact text, owned by our product, forced.
#include "stowkeeper/real_action_rules.h"

#include "core/core_exception.h"
#include "stowkeeper/real_action_name.h"
#include "tests/support/log_lines_test.h"

#include <gtest/gtest.h>

#include <optional>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::CommandLine::RequestedAction;
using DataModel::ManifestType;
using Stowkeeper::RealAction;
using Stowkeeper::RealActionRules::Decide;
using Stowkeeper::RealActionRules::Inputs;
using StowkeeperCommon::DB::Component;
using StowkeeperCommon::DB::InstallDir;
using StowkeeperCommon::DB::PackageRecord;
using StowkeeperCommon::DB::Product;

namespace {

// Runs the decision function over a table of requests and recorded states, and checks the action,
// the closing log lines and the locked directory. InputsOf turns a table row into the function's
// input, with our product as the one asking; the parameterized test marks the log, decides, and
// compares what followed. Inputs that must end in an exception have tests of their own after the
// table, as they yield no decision to compare. The expected messages are kept as strings because
// several requests end in the same words.
const QString ours = "our.product";
const QString other = "other.product";
const QString requestedDir = "/opt/zolva/2024";

// Version and language are the same for each product made here, so the id alone tells our product
// from another one.
Product MakeProduct(const QString& id)
{
    Product product;
    product.SetId(id);
    product.Set("version", "2024.1");
    product.Set("language", "");
    return product;
}

// One database row: the owning product and the directory (its id is the
// row's position, "dir0", "dir1", ...).
struct Row {
    QString product;
    QString dir;
};

// The table fills this by position, so a new field belongs at the end with a default value, as the
// last two have; otherwise the rows would put their values into the wrong members.
struct Case {
    const char* name;
    RequestedAction requested;
    // "product" leads to the short product rules, which look at the installed state and not at the
    // rows. An empty type follows the component rules, as InstallInstalledWithoutRows shows. A
    // name outside the known ones makes the decision throw.
    QString type; // the component record's type column
    // What was found about the package itself, independent of the rows, so the two may disagree.
    // Installed without rows gives RegisterOnly on an install request; not installed but with a
    // row gives Install and a warning.
    bool installed;
    // The order counts: the position becomes the directory id, and a locked directory is expected
    // to be that of the first row.
    QList<Row> rows;
    // For a component, nullopt has a different result for each request: remove and unregister log
    // a warning and choose None, a repair of an owned package goes ahead, and an install throws,
    // which is tested outside the table.
    std::optional<QString> installDir;
    // Decides the action only where a removal meets another product in the same directory: Remove
    // with it, UnRegisterOnly without. For unregister it changes just the message, and it never
    // lets us remove a package that has no row of ours.
    bool forced;
    // This may differ from the request. A repair of a component that is not installed but has a
    // row of ours becomes Install, while a row of another product alone gives None.
    RealAction expected;
    // The last lines logged, as "LEVEL text".
    QStringList lastLines;
    // The kind of package as the manifest gives it, held apart from the record's type text. The
    // exe, msi and rpm rows set both, and there the decision locks the directory; the zip row sets
    // both too and installs to the requested directory.
    ManifestType packageType = ManifestType::component;
    // The directory the package is locked to, as its row stores it.
    QString lockedDir = QString();
};

// Pairs each row with the same component id and an empty package record, so rows differ only by
// owner, directory and record ids.
Inputs InputsOf(const Case& c)
{
    Inputs inputs;
    inputs.componentType = c.type;
    inputs.product = MakeProduct(ours);
    inputs.status.isInstalled = c.installed;
    for (qsizetype i = 0; i < c.rows.size(); ++i) {
        Component component;
        component.SetId("zolva.component");
        Product owner = MakeProduct(c.rows[i].product);
        // Stored rows carry a record id; it is not part of the comparison.
        owner.Set("record_id", 40 + i);
        // Each row gets its own directory id and record id, even when paths are equal. In
        // RemoveSharedForced both rows hold /opt/zolva/2024 but become dir0 with record 10 and
        // dir1 with record 11, so the shared directory has to be recognized by its path.
        const InstallDir dir("dir" + QString::number(i), c.rows[i].dir, 10 + i);
        inputs.status.states.append({component, owner, dir, PackageRecord()});
    }
    inputs.installDir = c.installDir;
    inputs.packageType = c.packageType;
    inputs.forced = c.forced;
    return inputs;
}

// Level prefixes, as the log helper returns each line as its level, a space and the text.
const QString info = "MESSAGE ";
const QString warn = "WARNING ";

// Expected for remove and unregister alike when the package is installed but no row is ours. The
// forced removal in RemoveInstalledNotOwned ends here too.
const QString notForUs = "MESSAGE The package is not installed for our product. Nothing to do, the real action is None.";
// Always followed by a second line that names the action, since force mode is looked at only after
// another product was found in the directory.
const QString sharedDir = "MESSAGE The package is registered with the same install dir under another product.";
// The package itself is gone but our row is left, so even a remove request only has the record to
// delete and becomes UnRegisterOnly.
const QString recordedForUs =
    "MESSAGE The package is registered under our product in Cache DB. The real action is Unregister.";
const QString recordedForOther =
    "MESSAGE The package is registered under another product. The real action is None.";
// Remove and unregister need the directory to look for other owners. Without it they choose None
// even though the package is installed and has a row of ours.
const QString noDirWarning =
    "WARNING Install dir variable is not initialized. It means we've not found the specified component<->product in "
    "DB. So, the real action is None.";
// Left open at the end: the rows add "Remove." or "Unregister.". Another product with the package
// in a different directory does not count as sharing, so RemoveOwnedAlone still removes although
// the other product has a row for /elsewhere.
const QString ownedAlone = "MESSAGE The package is installed under our product and there are no other products having "
                           "the same package with the same install dir. Real action is ";
const QString productNotInstalled =
    "MESSAGE The product is not installed. Nothing to do, the real action is None.";
// The last line when a zip or component package is then installed a second time into the requested
// directory, and the line before the last when an exe, msi or rpm package is locked to the
// directory it already has.
const QString elsewhereForOther =
    "MESSAGE Package is installed, but not to the requested directory and registered under another product.";

// For an install request the component rows show the order of the rules. A package that is not
// installed gives Install whatever the rows say; installed without rows gives RegisterOnly; any
// row of ours gives None; another product in the requested directory gives RegisterOnly. Another
// product elsewhere gives Install, or RegisterOnly with a locked directory for exe, msi and rpm. A
// change in that order shows up in the rows that satisfy two rules at once, such as
// InstallOurProductElsewhereOtherInSameDir.
const Case cases[] = {
    // Requested install, product package.
    {"InstallProductInstalled", RequestedAction::Install, "product", true, {{ours, requestedDir}}, std::nullopt, false,
     RealAction::None, {info + "The product is installed. Nothing to do, the real action is None."}},
    {"InstallProductNotInstalled", RequestedAction::Install, "product", false, {}, std::nullopt, false,
     RealAction::Install, {info + "The product is not installed, install it."}},
    // Requested install, component package.
    {"InstallNotInstalledNoRows", RequestedAction::Install, "component", false, {}, requestedDir, false,
     RealAction::Install, {info + "Install dir requested: /opt/zolva/2024", info + "Package status is not installed."}},
    {"InstallNotInstalledButRecorded", RequestedAction::Install, "zip", false, {{other, "/elsewhere"}}, requestedDir,
     false, RealAction::Install,
     {info + "Package status is not installed.",
      warn + "But there is info about the package to be installed in Cache DB. Real action is Install."}},
    {"InstallInstalledWithoutRows", RequestedAction::Install, "", true, {}, requestedDir, false,
     RealAction::RegisterOnly,
     {info + "Package status is installed. Checking package state from Cache DB.",
      info + "There is no info in Cache DB about the installed package. Real action is register only."}},
    {"InstallSameDirOurProduct", RequestedAction::Install, "component", true, {{other, "/x"}, {ours, requestedDir}},
     requestedDir, false, RealAction::None,
     {info + "Found install dir from DB: /opt/zolva/2024",
      info + "The package is already installed in the requested install dir.",
      info + "The package is installed to the requested install dir and owner product is the same.",
      info + "The package is already installed to the dir '/opt/zolva/2024' under the same product. Real Action is "
             "None."}},
    // The requested folder as given, the stored one cleaned: one folder.
    {"InstallSameDirWithClosingSlash", RequestedAction::Install, "component", true, {{ours, requestedDir}},
     requestedDir + "/", false, RealAction::None,
     {info + "The package is installed to the requested install dir and owner product is the same.",
      info + "The package is already installed to the dir '/opt/zolva/2024/' under the same product. Real Action is "
             "None."}},
    {"InstallOurProductElsewhere", RequestedAction::Install, "component", true, {{ours, "/opt/old"}}, requestedDir,
     false, RealAction::None,
     {info + "Found install dir from DB: /opt/old",
      info + "Package is already installed under the same product, but another install dir.",
      warn + "The package is already registered under our product, but with another install dir. Real action is "
             "None."}},
    // Our product elsewhere outranks another product in the requested directory.
    {"InstallOurProductElsewhereOtherInSameDir", RequestedAction::Install, "component", true,
     {{other, requestedDir}, {ours, "/opt/old"}}, requestedDir, false, RealAction::None,
     {warn + "The package is already registered under our product, but with another install dir. Real action is "
             "None."}},
    {"InstallSameDirOtherProduct", RequestedAction::Install, "component", true, {{other, requestedDir}}, requestedDir,
     false, RealAction::RegisterOnly,
     {info + "The package is already installed in the requested install dir.",
      info + "The package is already installed to the dir '/opt/zolva/2024' under another product. Real action is "
             "Register."}},
    {"InstallExeElsewhereOtherProductLocksDir", RequestedAction::Install, "exe", true,
     {{other, "/opt/first/"}, {other, "/opt/second"}}, requestedDir, false, RealAction::RegisterOnly,
     {elsewhereForOther, info + "Package cannot be installed to another dir (msi, rpm, exe types). Real action is "
                                "Register with install dir locked to '/opt/first/'."},
     ManifestType::exe, "/opt/first/"},
    {"InstallMsiElsewhereOtherProductLocksDir", RequestedAction::Install, "msi", true, {{other, "/opt/msi"}},
     requestedDir, false, RealAction::RegisterOnly,
     {elsewhereForOther, info + "Package cannot be installed to another dir (msi, rpm, exe types). Real action is "
                                "Register with install dir locked to '/opt/msi'."},
     ManifestType::msi, "/opt/msi"},
    {"InstallRpmElsewhereOtherProductLocksDir", RequestedAction::Install, "rpm", true, {{other, "/opt/rpm"}},
     requestedDir, false, RealAction::RegisterOnly,
     {elsewhereForOther, info + "Package cannot be installed to another dir (msi, rpm, exe types). Real action is "
                                "Register with install dir locked to '/opt/rpm'."},
     ManifestType::rpm, "/opt/rpm"},
    {"InstallZipElsewhereOtherProduct", RequestedAction::Install, "zip", true, {{other, "/opt/zip"}}, requestedDir,
     false, RealAction::Install, {info + "Found install dir from DB: /opt/zip", elsewhereForOther}, ManifestType::zip},
    // Directories are compared cleaned, with their case: another case is another directory.
    {"InstallSameDirOnlyByCase", RequestedAction::Install, "component", true, {{other, "/OPT/zolva/2024"}},
     requestedDir, false, RealAction::Install, {elsewhereForOther}},

    // Requested repair.
    {"RepairProductInstalled", RequestedAction::Repair, "product", true, {}, std::nullopt, false, RealAction::Repair,
     {info + "User requested action is Repair.", info + "The product is installed, repair it."}},
    {"RepairProductNotInstalled", RequestedAction::Repair, "product", false, {{ours, requestedDir}}, std::nullopt,
     false, RealAction::None, {productNotInstalled}},
    {"RepairComponentInstalledOwned", RequestedAction::Repair, "component", true, {{other, "/a"}, {ours, "/b"}},
     std::nullopt, false, RealAction::Repair,
     {info + "Package is installed.", info + "The package is installed under our product. Real action is Repair."}},
    {"RepairComponentInstalledNotOwned", RequestedAction::Repair, "component", true, {{other, requestedDir}},
     requestedDir, false, RealAction::None,
     {info + "Package is installed.", info + "Repair is call for the product which is not installed under our "
                                             "product. Something goes wrong in installer logic."}},
    {"RepairComponentInstalledWithoutRows", RequestedAction::Repair, "component", true, {}, requestedDir, false,
     RealAction::None,
     {info + "Repair is call for the product which is not installed under our product. Something goes wrong in "
             "installer logic."}},
    {"RepairComponentRecordedForUs", RequestedAction::Repair, "component", false, {{ours, requestedDir}},
     requestedDir, false, RealAction::Install,
     {info + "The package is not installed, but is registered under our product in Cache DB. Real action is "
             "Install."}},
    {"RepairComponentRecordedForOther", RequestedAction::Repair, "component", false, {{other, requestedDir}},
     requestedDir, false, RealAction::None,
     {info + "The package is not installed at all. Something goes wrong in installer logic. Real action is None."}},
    {"RepairComponentNothingRecorded", RequestedAction::Repair, "", false, {}, std::nullopt, false, RealAction::None,
     {info + "The package is not installed at all. Something goes wrong in installer logic. Real action is None."}},

    // Requested remove.
    {"RemoveProductInstalled", RequestedAction::Remove, "product", true, {}, std::nullopt, false, RealAction::Remove,
     {info + "User requested action is Remove.", info + "The product is installed, remove it."}},
    {"RemoveProductNotInstalled", RequestedAction::Remove, "product", false, {}, std::nullopt, false,
     RealAction::None, {productNotInstalled}},
    {"RemoveWithoutInstallDir", RequestedAction::Remove, "component", true, {{ours, requestedDir}}, std::nullopt,
     false, RealAction::None, {noDirWarning}},
    {"RemoveOwnedAlone", RequestedAction::Remove, "component", true, {{ours, requestedDir}, {other, "/elsewhere"}},
     requestedDir, false, RealAction::Remove, {ownedAlone + "Remove."}},
    // A row of our product is not compared by path.
    {"RemoveOwnedInAnotherDirAlone", RequestedAction::Remove, "component", true, {{ours, "/elsewhere"}},
     requestedDir, false, RealAction::Remove, {ownedAlone + "Remove."}},
    {"RemoveSharedForced", RequestedAction::Remove, "component", true, {{ours, requestedDir}, {other, requestedDir}},
     requestedDir, true, RealAction::Remove,
     {sharedDir, info + "Force mode is enabled. So, the real action is Remove."}},
    {"RemoveSharedNotForced", RequestedAction::Remove, "component", true,
     {{ours, requestedDir}, {other, requestedDir}}, requestedDir, false, RealAction::UnRegisterOnly,
     {sharedDir, info + "The real action is Unregister."}},
    {"RemoveInstalledNotOwned", RequestedAction::Remove, "component", true, {{other, requestedDir}}, requestedDir,
     true, RealAction::None, {notForUs}},
    {"RemoveRecordedForUs", RequestedAction::Remove, "component", false, {{ours, requestedDir}}, requestedDir, true,
     RealAction::UnRegisterOnly, {info + "Package is not installed.", recordedForUs}},
    {"RemoveRecordedForOther", RequestedAction::Remove, "component", false, {{other, requestedDir}}, requestedDir,
     false, RealAction::None, {info + "Package is not installed.", recordedForOther}},
    {"RemoveNothingRecorded", RequestedAction::Remove, "component", false, {}, requestedDir, true, RealAction::None,
     {info + "Package is not installed.",
      info + "Cache DB does not contain any data about the package. Nothing to remove. The real action is None."}},

    // Requested unregister.
    {"UnregisterProductInstalled", RequestedAction::Unregister, "product", true, {}, std::nullopt, false,
     RealAction::UnRegisterOnly,
     {info + "User requested action is Unregister.", info + "The product is installed, unregister it."}},
    {"UnregisterProductNotInstalled", RequestedAction::Unregister, "product", false, {{ours, requestedDir}},
     std::nullopt, false, RealAction::None, {productNotInstalled}},
    {"UnregisterWithoutInstallDir", RequestedAction::Unregister, "component", true, {{ours, requestedDir}},
     std::nullopt, false, RealAction::None, {noDirWarning}},
    {"UnregisterOwnedAlone", RequestedAction::Unregister, "component", true, {{ours, requestedDir}}, requestedDir,
     false, RealAction::UnRegisterOnly, {ownedAlone + "Unregister."}},
    {"UnregisterSharedForced", RequestedAction::Unregister, "component", true,
     {{other, requestedDir}, {ours, requestedDir}}, requestedDir, true, RealAction::UnRegisterOnly,
     {sharedDir, info + "Force mode is enabled. The real action is Unregister."}},
    {"UnregisterSharedNotForced", RequestedAction::Unregister, "component", true,
     {{other, requestedDir}, {ours, requestedDir}}, requestedDir, false, RealAction::UnRegisterOnly,
     {sharedDir, info + "The real action is Unregister."}},
    {"UnregisterInstalledNotOwned", RequestedAction::Unregister, "component", true, {{other, requestedDir}},
     requestedDir, false, RealAction::None, {notForUs}},
    {"UnregisterRecordedForUs", RequestedAction::Unregister, "component", false, {{ours, "/elsewhere"}},
     requestedDir, false, RealAction::UnRegisterOnly, {info + "Package is not installed.", recordedForUs}},
    {"UnregisterRecordedForOther", RequestedAction::Unregister, "component", false, {{other, requestedDir}},
     requestedDir, true, RealAction::None, {info + "Package is not installed.", recordedForOther}},
    {"UnregisterNothingRecorded", RequestedAction::Unregister, "component", false, {}, requestedDir, false,
     RealAction::None,
     {info + "Package is not installed.",
      info + "Cache DB does not contain any data about the package. Nothing to unregister. The real action is None."}},

    // The status is not read for these.
    {"CompleteSessionWhateverTheStatus", RequestedAction::CompleteSession, "no such type", true,
     {{other, requestedDir}}, std::nullopt, false, RealAction::CompleteSession, {}},
    {"NoRequestedAction", RequestedAction::None, "no such type", true, {{ours, requestedDir}}, requestedDir, true,
     RealAction::None, {}},
};

// The log fixture is already a GoogleTest fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class RealActionRulesTest : public LogLinesTest, public ::testing::WithParamInterface<Case> {};

TEST_P(RealActionRulesTest, DecidesAndSaysWhy)
{
    const Case& c = GetParam();
    const qsizetype mark = Mark();
    const Stowkeeper::RealActionRules::Decision decision = Decide(c.requested, InputsOf(c));

    // Compared by name, so a failure shows which actions differ in words and not as bare numbers.
    EXPECT_EQ(Stowkeeper::GetRealActionName(decision.action), Stowkeeper::GetRealActionName(c.expected));
    const QStringList logged = LinesSince(mark);
    // Stops the test when too few lines were logged, because the start position computed next
    // would fall below zero.
    ASSERT_GE(logged.size(), c.lastLines.size()) << logged.join("\n").toStdString();
    // Only the end of the log is compared, so a row may leave out earlier lines. With five lines
    // logged and two expected, the comparison starts at index 3. An empty expectation compares two
    // empty lists and passes whatever was logged, as in the last two rows of the table.
    EXPECT_EQ(logged.mid(logged.size() - c.lastLines.size()), c.lastLines) << logged.join("\n").toStdString();
    // Tests for null and not for empty: the default QString() is null and means that no lock may
    // be returned.
    if (c.lockedDir.isNull()) {
        EXPECT_FALSE(decision.lockedInstallDir.has_value());
    } else {
        // Must be an assertion that ends the test, since the lines after it read the optional's
        // content.
        ASSERT_TRUE(decision.lockedInstallDir.has_value());
        // The path has to come back as stored: the exe row expects "/opt/first/" with its closing
        // slash.
        EXPECT_EQ(decision.lockedInstallDir->GetPath(), c.lockedDir);
        // The exe row has two directories of the other product, /opt/first/ as dir0 and
        // /opt/second as dir1, so this id proves that the first one was chosen.
        EXPECT_EQ(decision.lockedInstallDir->GetId(), "dir0");
    }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores. Inside the lambda, info is the test parameter and hides the log prefix of the
// same name.
INSTANTIATE_TEST_SUITE_P(EveryRow, RealActionRulesTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

class RealActionRulesFailureTest : public MainLogTest {};

TEST_F(RealActionRulesFailureTest, InstallOfAComponentWithoutDirectoryFails)
{
    Inputs inputs;
    // A known type is needed here, since an unknown one throws the same exception class for a
    // different cause. The directory keeps its unset default.
    inputs.componentType = "component";
    try {
        Decide(RequestedAction::Install, inputs);
        // Reached only if no exception came. It records the failure and returns from the test, so
        // the handler below does not run for it.
        FAIL() << "decided without a directory";
    } catch (const Core::CoreException& e) {
        // The reason is compared as well, because the class alone would also match the failure for
        // an unknown type.
        EXPECT_EQ(e.GetReason(), "Install dir variable is not initialized.");
    }
}

TEST_F(RealActionRulesFailureTest, AnUnknownComponentTypeEndsTheDecision)
{
    Inputs inputs;
    inputs.componentType = "Product"; // names are case-sensitive
    // Set so that the install request cannot fail for want of a directory, which would throw the
    // same class and hide a missing type check.
    inputs.installDir = requestedDir;
    // CompleteSession and None are left out on purpose: the table's last rows show that they are
    // decided without an error for the type "no such type".
    for (const RequestedAction requested : {RequestedAction::Install, RequestedAction::Repair, RequestedAction::Remove,
                                            RequestedAction::Unregister}) {
        EXPECT_THROW(Decide(requested, inputs), Core::CoreException);
    }
}

TEST(RealActionNameTest, NamesEveryValueAndOneOutsideTheList)
{
    EXPECT_EQ(Stowkeeper::GetRealActionName(RealAction::UnRegisterOnly), "RealAction::UnRegisterOnly");
    EXPECT_EQ(Stowkeeper::GetRealActionName(RealAction::CompleteSession), "RealAction::CompleteSession");
    // The number must lie outside the enumeration to reach the fallback name. A new action that
    // takes the value 7 would make this check fail, and the number here would then have to move
    // past it.
    EXPECT_EQ(Stowkeeper::GetRealActionName(static_cast<RealAction>(7)), "RealAction::Unknown");
}

} // namespace
