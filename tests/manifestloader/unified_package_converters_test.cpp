/*
 * Loads package manifests through ManifestLoader and compares the resulting UnifiedPackageManifest
 * field by field with what the JSON says. Inputs come either from the large sample file, read from
 * disk with or without a signature check, or from short inline texts that go straight to the
 * converter. The first kind shows that values arrive, the second shows defaults, shorthand forms
 * and refusals. Several tests also read the captured log, since dropped repeats and the start and
 * end of a load are visible there.
 */
#include "manifestloader/manifest_loader.h"

#include "core/version.h"
#include "core/version_range.h"
#include "datamodel/any_version_range.h"
#include "datamodel/package/unified_package_manifest.h"
#include "datamodel/platforms/operating_system_definition.h"
#include "datamodel/platforms/supported_ide.h"
#include "datamodel/prerequisites/blocking_process.h"
#include "datamodel/prerequisites/prerequisites.h"
#include "tests/manifestloader/document_test_support.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_signer.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using Core::LogicErrorException;
using DataModel::ManifestType;
using DataModel::UnifiedPackageManifest;

// The directory macro has to expand to a string literal, because the path is joined to it by the
// compiler and not at run time.
const QString kitchenSink = QStringLiteral(ZOLVA_TEST_DATA_DIR "/kitchen_sink_component.json");

// Text must be a complete manifest document with its own header. It is handed to the converter
// directly, so no file and no signature take part.
std::unique_ptr<UnifiedPackageManifest> ToPackage(const QString& text)
{
    return Convert(&ManifestLoader::ConvertToUnifiedPackageManifest, text);
}

// Joins both halves with a bar so that one comparison covers them, and a half without a value
// shows as an empty side. A path set only per machine reads "C:/Zolva | ", one set only per user
// starts with " | ".
QString Paths(const DataModel::RoleDependentData<QString>& paths)
{
    return paths.GetPerMachine() + " | " + paths.GetPerUser();
}

// Adds nothing to DocumentTest; it gives these tests a suite name of their own.
class UnifiedPackageTest : public DocumentTest {};

// Walks through one loaded manifest in groups. Where the sample repeats an entry, the expected
// lists and the warnings near the end have to agree: an entry refused by the data model is missing
// from its list and named in a warning. A change to the sample file therefore usually needs
// changes in both places.
TEST_F(UnifiedPackageTest, TheKitchenSinkComponentLoadsEveryField)
{
    const std::unique_ptr<UnifiedPackageManifest> loaded =
        ManifestLoader::FromFile<UnifiedPackageManifest>(kitchenSink);
    // Stops the test here on a null result, since the next line dereferences it.
    ASSERT_TRUE(loaded);
    const UnifiedPackageManifest& m = *loaded;

    // Header.
    EXPECT_EQ(m.GetId(), "zolva.compiler.core");
    // The whole version text has to survive, including the fourth number, the pre-release part
    // after the dash and the build part after the plus.
    EXPECT_EQ(m.GetVersion().ToString(), "2025.1.0.314-beta+b7");
    EXPECT_EQ(m.GetType(), ManifestType::component);
    EXPECT_EQ(m.GetLanguage(), "de-de");

    // Plain values.
    EXPECT_EQ(m.GetInstallationSubDirectory(), "compiler/2025.1");
    EXPECT_TRUE(m.GetPermanent());
    EXPECT_TRUE(m.GetGroup());
    EXPECT_TRUE(m.IsVisible());
    EXPECT_EQ(m.GetMutuallyExclusiveGroup(), "compilers");
    // False is the telling value: a manifest without this key yields true, as the header-only test
    // shows, so false can only come from the document.
    EXPECT_FALSE(m.GetIgnoreCompleteSessionErrors());

    // MSI data and the three executables.
    const DataModel::MsiInfo msi = m.GetMsiInfo();
    EXPECT_EQ(msi.GetProductCode(), "{0A1B2C3D-0000-1111-2222-333344445555}");
    EXPECT_EQ(msi.GetUpgradeCode(), "{0A1B2C3D-9999-8888-7777-666655554444}");
    // The expected text is also printed by Core::Version, so the check does not depend on how a
    // version of three numbers is written out.
    EXPECT_EQ(msi.GetProductVersion().ToString(), Core::Version("25.1.314").ToString());
    // Differs from the 1033 that a manifest without MSI data reports, so a converter that skipped
    // the field would fail here.
    EXPECT_EQ(msi.GetProductLanguage(), 1031);
    // Guards the call to first() below, which must not be made on an empty list.
    ASSERT_EQ(msi.GetMsiTransforms().size(), 1);
    EXPECT_EQ(msi.GetMsiTransforms().first().GetFileName(), "de.mst");
    EXPECT_EQ(m.GetInstallParameters().GetFileName(), "bin/setup");
    EXPECT_EQ(m.GetInstallParameters().GetParameters(), QList<QString>({"--install", "--quiet"}));
    EXPECT_EQ(m.GetInstallParameters().GetCertificateFileNames(), QList<QString>({"install.pem"}));
    EXPECT_EQ(m.GetRepairParameters().GetFileName(), "bin/setup");
    EXPECT_EQ(m.GetRepairParameters().GetParameters(), QList<QString>({"--repair"}));
    EXPECT_EQ(m.GetRemoveParameters().GetFileName(), "bin/uninstall");
    EXPECT_EQ(m.GetRemoveParameters().GetParameters(), QList<QString>({"--purge"}));
    // Code 3010 stands in both lists: asking for a reboot does not stop it from counting as
    // success.
    EXPECT_EQ(m.GetExitCodes().GetSuccessExitCodes(), QList<qint32>({0, 3010}));
    EXPECT_EQ(m.GetExitCodes().GetRebootRequiredExitCodes(), QList<qint32>({3010}));

    // Conditions.
    const DataModel::InstallationCondition install = m.GetInstallationCondition();
    EXPECT_EQ(install.GetExpression(), "[HostArchitecture] == 'x64'");
    EXPECT_TRUE(install.GetRequireAdminRights());
    EXPECT_EQ(install.GetSupportedOperatingSystem().GetType(), DataModel::PreRequisiteType::critical);
    // RangeText builds the expected spelling from the interval. "[22.4,)" includes 22.4 and has no
    // upper end.
    EXPECT_EQ(Each(install.GetSupportedOperatingSystem().GetSupportedOperatingSystems(),
                   [](const auto& os) { return os.ToString(); }),
              QStringList({"Ubuntu-" + RangeText("[22.4,)")}));
    EXPECT_EQ(Each(install.GetSupportedOperatingSystem().GetUnSupportedOperatingSystems(),
                   [](const auto& os) { return os.GetOperatingSystemString(); }),
              QStringList({"CentOS"}));
    ASSERT_EQ(install.GetSupportedIDEs().size(), 1);
    EXPECT_EQ(install.GetSupportedIDEs().first().GetIDE(), DataModel::IDE::eclipse);
    EXPECT_EQ(install.GetSupportedHostArchitectures(),
              QList<DataModel::HostArchitecture>({DataModel::HostArchitecture::x64}));
    EXPECT_EQ(m.GetDetectionCondition().GetExpression(), "[CompilerInstalled]");

    // Directories.
    const DataModel::InstallationDirectory directory = m.GetInstallationDirectory();
    EXPECT_EQ(directory.GetId(), "zolva.compiler.dir");
    EXPECT_EQ(Paths(directory.GetLinuxPath()), "/opt/zolva/compiler | [UserHome]/zolva/compiler");
    EXPECT_EQ(directory.GetLinuxPathRestrictions(), "#%");
    EXPECT_EQ(Paths(directory.GetMacPath()), "/Applications/Zolva | [UserHome]/Applications/Zolva");
    // Nothing follows the bar, because the Windows path has a per-machine value only.
    EXPECT_EQ(Paths(directory.GetWindowsPath()), "C:/Zolva | ");
    EXPECT_TRUE(directory.GetFixed());
    EXPECT_EQ(Paths(m.GetDownloadDirectory().GetLinuxPath()), "/var/cache/zolva | [UserHome]/.cache/zolva");
    // The reverse case: the per-machine side is empty and only the per-user path is set.
    EXPECT_EQ(Paths(m.GetDownloadDirectory().GetMacPath()), " | [UserHome]/Library/Caches/Zolva");

    // Display and add/remove-programs record.
    const DataModel::Display display = m.GetDisplay();
    EXPECT_EQ(display.GetIcon().GetFileName(), "compiler.png");
    // Comparing the complete key list also catches a language that should not be there, which
    // looking up single languages would miss.
    EXPECT_EQ(display.GetAllLocalizedResources().keys(), QList<QString>({"de-de", "en-us"}));
    // The escape keeps this source plain ASCII. QString decodes the literal as UTF-8 when it
    // compares, so the compiler has to encode narrow strings that way.
    EXPECT_EQ(display.GetLocalizedResource("de-de").GetArpName(), "Zolva \u00dcbersetzer 2025.1");
    EXPECT_EQ(display.GetLocalizedResource("en-us").GetDescription(), "Optimising compiler");
    const DataModel::ARP arp = m.GetARP();
    EXPECT_EQ(QStringList(
                  {arp.GetId(), arp.GetPublisher(), arp.GetHelpLink(), arp.GetUrlInfoAbout(), arp.GetUrlUpdateInfo()}),
              QStringList({"zolva.compiler.arp", "Zolva Labs", "https://help.example.invalid/compiler",
                           "https://example.invalid/about", "https://example.invalid/updates"}));

    // Coexistence.
    const DataModel::Coexistence coexistence = m.GetCoexistence();
    EXPECT_TRUE(coexistence.IsSXSMode());
    ASSERT_EQ(coexistence.GetUpgrades().size(), 2);
    // The round bracket excludes the upper end: 2024.0 is covered, 2025.1 itself is not.
    EXPECT_EQ(coexistence.GetUpgrades()[0].GetVersion().ToString(), RangeText("[2024.0,2025.1)"));
    EXPECT_FALSE(coexistence.GetUpgrades()[0].IsPreventDowngrade());
    EXPECT_EQ(coexistence.GetUpgrades()[1].GetAction(), DataModel::CoexistenceAction::optionalRemove);
    // An upgrade entry may come without a version range. The range is then null, and the entry is
    // described by its other fields, such as the package name checked next.
    EXPECT_TRUE(coexistence.GetUpgrades()[1].GetVersion().IsNull());
    EXPECT_EQ(coexistence.GetUpgrades()[1].GetDebName(), "zolva-compiler");

    // Prerequisites, read through the polymorphic base.
    const DataModel::PreRequisites pre = static_cast<const DataModel::PreRequisitesBase&>(m).GetPreRequisites();
    EXPECT_TRUE(pre.GetRequireAdminRights());
    EXPECT_TRUE(pre.GetRequireTempFolder());
    ASSERT_EQ(pre.GetBlockingProcesses().size(), 1);
    EXPECT_EQ(pre.GetBlockingProcesses().first().GetName(), "zcc");
    // The list holds exactly these two modes in this order, so a mode added by default would fail
    // the comparison.
    EXPECT_EQ(pre.GetBlockingProcesses().first().GetExecuteAtModes(),
              QList<Core::InstallMode>({Core::InstallMode::Install, Core::InstallMode::Remove}));
    EXPECT_EQ(pre.GetDisableChildPreRequisites(), QList<QString>({"zolva.check.disk"}));

    // IDE integration.
    const DataModel::Eclipse eclipse = m.GetIDEIntegration().GetEclipseIDE();
    EXPECT_EQ(eclipse.GetEmbeddedEclipsePath(), "ide/eclipse");
    EXPECT_EQ(Each(eclipse.GetSupportedVersions(), [](const auto& range) { return range.ToString(); }),
              QStringList({RangeText("[4.20,)")}));

    // Lists: product tags from "PushBackProductTag" only, repeats dropped
    // where the data model refuses them and kept where it appends.
    EXPECT_EQ(m.GetProductTags(), QStringList({"suite", "hpc.toolkit"}));
    // The sample names compiler_core.cup more than once. The repeat is refused with a warning, so
    // two payloads remain, in document order.
    EXPECT_EQ(Each(m.GetPayloads(), [](const auto& p) { return p.GetFileName(); }),
              QStringList({"compiler_core.cup", "compiler_docs.cup"}));
    const DataModel::Payload core = m.GetPayloads().first();
    // This is 700 * 1024 * 1024 and still fits 32 bits. The installation size further down, 5 *
    // 1024 * 1024 * 1024, does not, so that one shows a 64-bit read.
    EXPECT_EQ(core.GetSize(), 734003200);
    EXPECT_EQ(core.GetUrl(), "https://downloads.example.invalid/compiler_core.cup");
    EXPECT_TRUE(core.GetCache());
    EXPECT_TRUE(core.GetPreDownload());
    EXPECT_EQ(Each(core.GetCheckSums(), [](const auto& c) { return c.GetValue(); }), QStringList({"ab12", "cd34"}));
    // The object id is built from the id, the version after "v=" and the language after "l=". The
    // second entry has no language, and its id ends after the version without an empty "l=" part.
    EXPECT_EQ(Each(m.GetProvides(), [](const auto& p) { return p.GetObjectId(); }),
              QStringList({"zolva.compiler,v=" + Core::Version("2025.1").ToString() + ",l=de-de",
                           "zolva.cc,v=" + Core::Version("25.1").ToString()}));
    // The two ranges differ in kind: the first is half open, while "[2025.1]" admits that single
    // version only.
    EXPECT_EQ(
        Each(m.GetDependencies(), [](const auto& d) { return d.GetId() + " " + d.GetVersion().ToString(); }),
        QStringList({"zolva.runtime " + RangeText("[2025.1,2026.0)"), "zolva.debugger " + RangeText("[2025.1]")}));
    const DataModel::Dependency debugger = m.GetDependencies()[1];
    EXPECT_EQ(debugger.GetType(), DataModel::DependencyType::recommended);
    EXPECT_TRUE(debugger.IsInvisible());
    EXPECT_EQ(debugger.GetWhen().GetProductTags(), QStringList({"suite"}));
    // Ids are compared with case. "Zolva.Compiler.Register" stays beside
    // "zolva.compiler.register", whereas the exact repeat of the latter is dropped and shows up in
    // the warnings.
    EXPECT_EQ(Each(m.GetCustomActions(), [](const auto& a) { return a.GetId() + " " + a.GetFileName(); }),
              QStringList({"zolva.compiler.register bin/register", "zolva.compiler.unregister bin/register",
                           "Zolva.Compiler.Register bin/other"}));
    const DataModel::CustomAction unregister = m.GetCustomActions()[1];
    EXPECT_EQ(unregister.GetExecutionType(), DataModel::ExecutionType::preRemove);
    EXPECT_EQ(unregister.GetExecutionCondition().GetExpression(), "!Upgrade");
    EXPECT_TRUE(unregister.GetIgnoreFailure());
    EXPECT_TRUE(m.GetCustomActions()[0].GetDeferredFlag());
    // Must hold before the entries are indexed below.
    ASSERT_EQ(m.GetSearchers().size(), 2);
    EXPECT_EQ(m.GetSearchers()[0].DetectSearcherType(), DataModel::SearcherType::File);
    EXPECT_EQ(m.GetSearchers()[1].DetectSearcherType(), DataModel::SearcherType::Environment);
    // Two searchers with equal ids are both present: this list appends and does not look for
    // repeats.
    EXPECT_EQ(m.GetSearchers()[1].GetIds(), m.GetSearchers()[0].GetIds());
    EXPECT_TRUE(m.GetSearchers()[1].GetGlobal());
    ASSERT_EQ(m.GetShortcuts().size(), 2);
    const DataModel::Shortcut shell = m.GetShortcuts().first();
    // Shortcuts append in the same way, so one id can occur twice.
    EXPECT_EQ(shell.GetId(), m.GetShortcuts()[1].GetId());
    EXPECT_EQ(shell.GetParameters(), QStringList({"--login"}));
    EXPECT_EQ(shell.GetWorkingDirectory(), "[InstallDir]");
    EXPECT_EQ(shell.GetLocalizedConfig("en-us").GetTitle(), "Compiler Shell");
    EXPECT_EQ(shell.GetInstallCondition().GetExpression(), "[Shortcuts]");

    // Property maps: the first value of a name stays, except for the
    // remove-upgrade properties, where the last one does.
    EXPECT_EQ(m.GetMsiInstallProperties(), (QMap<QString, QString>{{"ADDLOCAL", "ALL"}, {"INSTALLLEVEL", "100"}}));
    // The extra parentheses around the expected map keep the preprocessor from splitting the macro
    // arguments at the commas inside the braces and the template list.
    EXPECT_EQ(m.GetMsiRemoveProperties(), (QMap<QString, QString>{{"REBOOT", "ReallySuppress"}, {"REMOVE", "ALL"}}));
    // KEEP ends up with its later value, and since overwriting is allowed here, no warning about
    // it appears in the list below.
    EXPECT_EQ(m.GetMsiRemoveUpgradeProperties(), (QMap<QString, QString>{{"KEEP", "2"}}));

    // Sizes, in document order, repeats kept.
    EXPECT_EQ(m.GetInstallationDirectorySize(), 5368709120);
    // [TempFolder] occurs twice with different sizes and [Desktop] lies between them. A map keyed
    // by location would lose one of the sizes or the order.
    EXPECT_EQ(Each(m.GetAdditionalDirectorySizes(),
                   [](const auto& s) { return s.GetLocation() + "=" + QString::number(s.GetSize()); }),
              QStringList({"[TempFolder]=2048", "[Desktop]=10", "[TempFolder]=4096"}));

    // Every repeat the data model refused, once each.
    EXPECT_EQ(Warnings(), QStringList({
                              "<UnifiedPackageManifest::PushBackProductTag>. Package zolva.compiler.core already has "
                              "productTag suite",
                              "<UnifiedPackageManifest::PushBackPayload>. Package [zolva.compiler.core] already has "
                              "Payload file [compiler_core.cup]",
                              "<UnifiedPackageManifest::PushBackCustomAction>. Package zolva.compiler.core already has "
                              "CustomAction zolva.compiler.register",
                              "<UnifiedPackageManifest::PushBackMsiInstallProperty>. msiInstallProperties already has "
                              "value [100] for key [INSTALLLEVEL]",
                              "<UnifiedPackageManifest::PushBackMsiRemoveProperty>. msiRemoveProperties already has "
                              "value [ALL] for key [REMOVE]",
                          }));
    // One complete load gives two hits, since the closing line repeats the opening text and adds
    // "- done.".
    EXPECT_EQ(Logged().filter("Deserializing Unified Package Manifest from JSON").size(), 2);
    // The closing line has to be the last one, so all the warnings above were logged before it.
    EXPECT_TRUE(Logged().last().endsWith("Deserializing Unified Package Manifest from JSON - done."));
}

// Runs the sample through the checked entry point and expects the same package as the unchecked
// one delivers.
TEST_F(UnifiedPackageTest, TheKitchenSinkLoadsThroughTheSignedEntryPoint)
{
    // Makes the test certificate root known before the checked load needs it.
    TrustTestRoot();
    const TempTree folder;
    // A copy in a temporary folder is signed, which leaves the shared sample file as it is.
    const QString path = folder.WriteFile("component.json", ReadFile(kitchenSink));
    // Signing comes after the content is final, because a signature covers exactly the bytes
    // present when it is made.
    SignFile(path);
    const auto checked = ManifestLoader::FromFileChecked<UnifiedPackageManifest>(path);
    EXPECT_EQ(checked->GetObjectId(), ManifestLoader::FromFile<UnifiedPackageManifest>(kitchenSink)->GetObjectId());
    EXPECT_EQ(checked->GetShortcuts().size(), 2);
}

// Fixes the values a manifest gets for keys it leaves out. Installed packages may rely on them, so
// changing a default means changing this test on purpose.
TEST_F(UnifiedPackageTest, AHeaderAloneKeepsEveryDefault)
{
    const auto m = ToPackage(R"j({"id": "zolva.bare", "version": "1.0", "type": "component"})j");
    EXPECT_FALSE(m->IsVisible());
    EXPECT_FALSE(m->GetPermanent());
    EXPECT_FALSE(m->GetGroup());
    // The one flag in this group that is on by default.
    EXPECT_TRUE(m->GetIgnoreCompleteSessionErrors());
    EXPECT_EQ(m->GetInstallationDirectorySize(), 0);
    EXPECT_EQ(m->GetLanguage(), "");
    EXPECT_EQ(m->GetARP().GetPublisher(), "Zolva Corporation");
    EXPECT_EQ(m->GetMsiInfo().GetProductLanguage(), 1033);
    EXPECT_FALSE(m->GetCoexistence().IsSXSMode());
    EXPECT_TRUE(m->GetProductTags().isEmpty());
    EXPECT_TRUE(m->GetPayloads().isEmpty());
    EXPECT_TRUE(m->GetProvides().isEmpty());
    EXPECT_TRUE(m->GetDependencies().isEmpty());
    EXPECT_TRUE(m->GetCustomActions().isEmpty());
    EXPECT_TRUE(m->GetSearchers().isEmpty());
    EXPECT_TRUE(m->GetShortcuts().isEmpty());
    EXPECT_TRUE(m->GetMsiInstallProperties().isEmpty());
    EXPECT_TRUE(m->GetMsiRemoveProperties().isEmpty());
    EXPECT_TRUE(m->GetMsiRemoveUpgradeProperties().isEmpty());
    EXPECT_TRUE(m->GetAdditionalDirectorySizes().isEmpty());
    // Leaving out optional keys is normal and must not produce a warning.
    EXPECT_TRUE(Warnings().isEmpty());
}

// The converter takes the type from the document and does not insist on "component", which the
// other inputs mostly use.
TEST_F(UnifiedPackageTest, AnyManifestTypeLoadsAndIsKept)
{
    // Deduction turns the string literals of different lengths into const char*, which gives all
    // three pairs one type, as the braced list requires.
    for (const auto& [text, type] :
         {std::pair{"product", ManifestType::product}, std::pair{"installer", ManifestType::installer},
          std::pair{"zip", ManifestType::zip}}) {
        EXPECT_EQ(ToPackage(QString(R"j({"id": "a", "version": "1.0", "type": "%1"})j").arg(text))->GetType(), type)
            << text;
    }
}

// Where a list is expected, one bare element is accepted and becomes a list of length one.
TEST_F(UnifiedPackageTest, SingleElementsStandForLists)
{
    // The key "localized" is present though empty, because a shortcut without it is refused, as
    // the last test in this suite shows.
    const auto m = ToPackage(R"j({"id": "a", "version": "1.0", "type": "product", "PushBackProductTag": "suite",
        "payloads": {"fileName": "a.cup"}, "provides": {"id": "b", "version": "1.0"},
        "dependencies": {"id": "c", "version": "[1.0]"},
        "customActions": {"id": "d", "fileName": "run", "executionType": "pre-install"},
        "searchers": {"id": "E", "defaultValue": "1"},
        "shortcuts": {"id": "f", "fileName": "run", "localized": []}})j");
    EXPECT_EQ(m->GetProductTags(), QStringList({"suite"}));
    EXPECT_EQ(m->GetPayloads().size(), 1);
    EXPECT_EQ(m->GetProvides().size(), 1);
    EXPECT_EQ(m->GetDependencies().size(), 1);
    EXPECT_EQ(m->GetCustomActions().size(), 1);
    EXPECT_EQ(m->GetSearchers().size(), 1);
    EXPECT_EQ(m->GetShortcuts().size(), 1);
}

// "b" precedes "a" in the document and in the result, so the entries are not sorted by name. The
// missing installDir leaves the main size at 0.
TEST_F(UnifiedPackageTest, AdditionalSizesAloneKeepTheirOrder)
{
    const auto m = ToPackage(
        R"j({"id": "a", "version": "1.0", "type": "component", "installSize": {"additionalDirs": {"b": 20, "a": 10}}})j");
    EXPECT_EQ(m->GetInstallationDirectorySize(), 0);
    EXPECT_EQ(Each(m->GetAdditionalDirectorySizes(),
                   [](const auto& s) { return s.GetLocation() + "=" + QString::number(s.GetSize()); }),
              QStringList({"b=20", "a=10"}));
}

// Each case breaks one thing and states both the exception type and its exact message. Three cases
// fail in the header, the others add one bad key to a valid header.
TEST_F(UnifiedPackageTest, RefusesBadManifests)
{
    // Kept without braces so that body() can put further keys behind it.
    const char* const header = R"("id": "zolva.bad", "version": "1.0", "type": "component")";
    // Both markers are filled by a single arg() call, so a percent marker inside the keys would
    // not be expanded again.
    const auto body = [&](const char* keys) { return QString("{%1, %2}").arg(header, keys); };
    // Some near misses mark the limits: "Component" fails because type names are case-sensitive,
    // and "hpc toolkit" fails for its blank although "hpc.toolkit" loads in the sample. For values
    // inside a free-form map the message has an empty name, as in "JSON value '' is not int64" for
    // 1.5.
    const struct {
        QString json;
        Outcome expected;
    } cases[] = {
        {"{}", Thrown<ManifestSchemaException>(MissingField("id"))},
        {R"j({"id": "a", "version": "1.0"})j", Thrown<ManifestSchemaException>(NotFound("type"))},
        {R"j({"id": "a", "version": "1.0", "type": "Component"})j",
         Thrown<Core::CoreException>("'Component' is unknown manifest type name. Conversion to manifest type is "
                                     "failed.")},
        {body(R"("visible": "true")"), Thrown<LogicErrorException>("JSON value 'visible' is not bool")},
        {body(R"("installSubDir": ["a"])"), Thrown<LogicErrorException>("JSON value 'installSubDir' is not string")},
        {body(R"("msiInfo": {"productCode": "{0A1B2C3D-0000-1111-2222-333344445555}"})"),
         Thrown<ManifestSchemaException>(MissingField("upgradeCode"))},
        {body(R"("removeParameters": {"parameters": "--purge"})"),
         Thrown<ManifestSchemaException>(MissingField("fileName"))},
        {body(R"("detectCondition": "[Installed]")"),
         Thrown<LogicErrorException>("JSON value 'detectCondition' is not object")},
        {body(R"("PushBackProductTag": ["suite", "hpc toolkit"])"),
         Thrown<LogicErrorException>("Incorrect productTag format: hpc toolkit")},
        {body(R"("provides": [{"id": "b"}])"), Thrown<ManifestSchemaException>(MissingField("version"))},
        {body(R"("msiInstallProperties": {"ALL": 1})"), Thrown<LogicErrorException>("JSON value '' is not string")},
        {body(R"("msiRemoveUpgradeProperties": "ALL")"),
         Thrown<LogicErrorException>("JSON value 'msiRemoveUpgradeProperties' is not object")},
        {body(R"("installSize": {"installDir": "1 GB"})"),
         Thrown<LogicErrorException>("JSON value 'installDir' is not int64")},
        {body(R"("installSize": {"additionalDirs": {"[Temp]": 1.5}})"),
         Thrown<LogicErrorException>("JSON value '' is not int64")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Converting(&ManifestLoader::ConvertToUnifiedPackageManifest, c.json), c.expected)
            << c.json.toStdString();
    }
}

// Shows that loading is all or nothing: an error in the last part reaches the caller as an
// exception, and no half-filled manifest comes back.
TEST_F(UnifiedPackageTest, ABadLateEntryDiscardsTheWholeManifest)
{
    // Every key before `shortcuts` is valid; the second shortcut lacks its
    // texts.
    QByteArray text = ReadFile(kitchenSink);
    // Has to match the sample file character for character, blanks included.
    const QByteArray good = R"("id": "zolva.compiler.shell", "fileName": "bin/zcc-shell", "localized": [])";
    // Without this check a reformatted sample would make the replacement do nothing, and the load
    // would succeed for a reason that is hard to see.
    ASSERT_TRUE(text.contains(good));
    text.replace(good, R"("id": "zolva.compiler.shell", "fileName": "bin/zcc-shell")");
    const TempTree folder;
    const QString path = folder.WriteFile("component.json", text);

    // Declared outside the lambda so that it can be inspected after the exception.
    std::unique_ptr<UnifiedPackageManifest> loaded;
    // The message wraps the inner error with the file and the place of the fault. The index counts
    // from zero, so shortcuts[1] is the second shortcut.
    EXPECT_EQ(
        Attempt([&] { loaded = ManifestLoader::FromFile<UnifiedPackageManifest>(path); }),
        Thrown<ManifestSchemaException>(QString("The manifest '%1' cannot be used: at 'shortcuts[1].localized': %2.")
                                            .arg(path, MissingField("localized"))));
    // The exception leaves before the assignment, so the pointer keeps its initial null.
    EXPECT_FALSE(loaded);
    // Only the opening line is there; a load that succeeds gives two.
    EXPECT_EQ(Logged().filter("Deserializing Unified Package Manifest from JSON").size(), 1);
    EXPECT_FALSE(Logged().last().endsWith("- done.")) << Logged().last().toStdString();
}

} // namespace
