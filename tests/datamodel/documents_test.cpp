/*
 * Checks which entries the document types accept twice, and how they treat versions, dates and
 * plain fields. The duplicate rules are written as tables: each row pushes two entries into a
 * fresh document and names the expected warning, where an empty one means that both entries stay.
 * The fixture collects the logged warnings, and the check takes them after each row so that they
 * do not reach the next. Tests for refused values store a valid one first, expect an exact error
 * text and then read the old value again.
 */
#include "datamodel/documents/bootstrapper_manifest.h"
#include "datamodel/documents/channel_manifest.h"
#include "datamodel/documents/content_manifest.h"
#include "datamodel/documents/download_configuration_manifest.h"
#include "datamodel/documents/file_list_manifest.h"
#include "datamodel/documents/package_manifest.h"
#include "datamodel/documents/state_manifest.h"

#include "tests/datamodel/exception_matchers.h"
#include "tests/datamodel/log_capture.h"
#include "tests/datamodel/manifest_builders.h"

#include <functional>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::DataModel;
using namespace ZolvaInstaller::Testing;

namespace {

// Short names for the two types that the rows below use to build includes that differ in nothing
// else.
constexpr auto component = ManifestType::component;
constexpr auto product = ManifestType::product;

// Two entries pushed into a fresh document with the id "doc": whether the
// second is refused, and the warning it gives.
template <class Document> struct DuplicateCase {
    // Printed when a check fails, as all rows of a table share the same lines of code.
    const char* name;
    // A std::function takes both the lambdas made by Push() and those written out in a row for
    // adders with two arguments.
    std::function<void(Document&)> pushFirst;
    std::function<void(Document&)> pushSecond;
    // Selects the list that the row is about, because one document can hold includes, packages and
    // payloads side by side.
    std::function<qsizetype(const Document&)> count;
    QString warning; // empty: the second entry is kept
};

class DocumentsTest : public LoggedTest {
protected:
    // The document type has to be named in the call, because it cannot be deduced from rows
    // written as nested braces.
    template <class Document> void CheckDuplicates(std::initializer_list<DuplicateCase<Document>> cases)
    {
        for (const DuplicateCase<Document>& c : cases) {
            Document document;
            // The expected warnings contain this id, so a change here would have to be made in
            // every table as well.
            document.SetId("doc");
            c.pushFirst(document);
            c.pushSecond(document);
            // The warning decides the count as well: a row with a warning expects one entry to
            // remain, a row without one expects two.
            EXPECT_EQ(c.count(document), c.warning.isEmpty() ? 2 : 1) << c.name;
            // The whole list is compared, so a second warning or one in a row that expects none
            // makes the test fail too.
            EXPECT_EQ(TakeWarnings(), c.warning.isEmpty() ? QStringList() : QStringList({c.warning})) << c.name;
        }
    }
};

// Serves adders that take their entry by value. Entry is deduced from the adder and from the
// argument and must come out the same, so the argument needs the exact parameter type: no
// conversion is applied.
template <class Document, class Entry> auto Push(void (Document::*adder)(Entry), Entry entry)
{
    // Adder and entry are captured by copy, so the lambda can outlive the temporary entry that the
    // row was built from.
    return [=](Document& document) { (document.*adder)(entry); };
}

// Serves adders that take a constant reference. The overload above drops out for them, because it
// would deduce a reference from the adder and a plain type from the argument.
template <class Document, class Entry> auto Push(void (Document::*adder)(const Entry&), Entry entry)
{
    return [=](Document& document) { (document.*adder)(entry); };
}

TEST_F(DocumentsTest, ChannelRefusesTheSameIdAndVersionOfAnyType)
{
    using D = ChannelManifest;
    const auto includes = [](const D& d) { return d.GetIncludes().size(); };
    const auto packages = [](const D& d) { return d.GetPackages().size(); };
    // Used by two rows, since the refusal reads the same whether the types of the includes are
    // equal or not.
    const QString includeWarning = "<ChannelManifest::PushBackInclude>. ChannelManifest [doc] already has Include [a]";
    // Versions are compared by value and not by their text: 1.0 and 1.0.0 count as the same
    // package version. Ids are compared exactly, so "a" and "A" are two includes.
    CheckDuplicates<D>({
        {"SameInclude", Push(&D::PushBackInclude, Shared("a", "1.0")), Push(&D::PushBackInclude, Shared("a", "1.0")),
         includes, includeWarning},
        {"IncludeOfOtherType", Push(&D::PushBackInclude, Shared("a", "1.0", "", component)),
         Push(&D::PushBackInclude, Shared("a", "1.0", "", product)), includes, includeWarning},
        {"IncludeOtherCase", Push(&D::PushBackInclude, Shared("a", "1.0")),
         Push(&D::PushBackInclude, Shared("A", "1.0")), includes, ""},
        {"SamePackage", Push(&D::PushBackPackage, Shared("a", "1.0")), Push(&D::PushBackPackage, Shared("a", "1.0.0")),
         packages, "<ChannelManifest::PushBackPackage>. ChannelManifest [doc] already has Package [a]"},
        {"PackageOtherVersion", Push(&D::PushBackPackage, Shared("a", "1.0")),
         Push(&D::PushBackPackage, Shared("a", "2.0")), packages, ""},
    });
}

TEST_F(DocumentsTest, ContentTellsIncludesApartByType)
{
    using D = ContentManifest;
    const auto includes = [](const D& d) { return d.GetIncludes().size(); };
    const auto packages = [](const D& d) { return d.GetPackages().size(); };
    const auto payloads = [](const D& d) { return d.GetPayloads().size(); };
    // PushBackPackage takes pointers to unified packages here, so the builder is given that type
    // explicitly.
    const auto unified = [](QString id, QString version, QString language) {
        return Shared<UnifiedPackageManifest>(id, version, language);
    };
    // Includes are duplicates when id, version and type agree, and a different language does not
    // help. Packages ignore the language too. Payloads are compared by file name alone, so a.zip
    // is refused the second time although its other data differs.
    CheckDuplicates<D>({
        {"SameInclude", Push(&D::PushBackInclude, Shared("a", "1.0", "", product)),
         Push(&D::PushBackInclude, Shared("a", "1.0", "de-de", product)), includes,
         "<ContentManifest::PushBackInclude> ContentManifest [doc] already has Include [a]"},
        {"IncludeOfOtherType", Push(&D::PushBackInclude, Shared("a", "1.0", "", component)),
         Push(&D::PushBackInclude, Shared("a", "1.0", "", product)), includes, ""},
        {"SamePackageOtherLanguage", Push(&D::PushBackPackage, unified("a", "1.0", "en-us")),
         Push(&D::PushBackPackage, unified("a", "1.0", "de-de")), packages,
         "<ContentManifest::PushBackPackage> ContentManifest [doc] already has Package [a]"},
        {"PackageOtherVersion", Push(&D::PushBackPackage, unified("a", "1.0", "")),
         Push(&D::PushBackPackage, unified("a", "1.1", "")), packages, ""},
        {"SamePayloadOtherData", Push(&D::PushBackPayload, PayloadNamed("a.zip", 1)),
         Push(&D::PushBackPayload, PayloadNamed("a.zip", 2)), payloads,
         "<ContentManifest::PushBackPayload> ContentManifest [doc] already has payload with filename [a.zip]"},
    });
}

TEST_F(DocumentsTest, PackageDocumentAcceptsEveryIncludeAndTellsPackagesApartByLanguage)
{
    using D = PackageManifest;
    const auto includes = [](const D& d) { return d.GetIncludes().size(); };
    const auto packages = [](const D& d) { return d.GetPackages().size(); };
    const auto unified = [](QString id, QString version, QString language) {
        return Shared<UnifiedPackageManifest>(id, version, language);
    };
    // One pointer is used for both pushes. Even the very same object is accepted twice, which
    // shows that includes are not compared here at all.
    const auto include = Shared("a", "1.0");
    // Here the language is part of a package's identity, unlike in the content document. It is
    // normalized before the comparison: en-us with 1.0 and en_US with 1.0.0 describe the same
    // package and give a warning.
    CheckDuplicates<D>({
        {"IdenticalInclude", Push(&D::PushBackInclude, include), Push(&D::PushBackInclude, include), includes, ""},
        {"PackageOtherLanguage", Push(&D::PushBackPackage, unified("a", "1.0", "en-us")),
         Push(&D::PushBackPackage, unified("a", "1.0", "de-de")), packages, ""},
        {"SamePackage", Push(&D::PushBackPackage, unified("a", "1.0", "en-us")),
         Push(&D::PushBackPackage, unified("a", "1.0.0", "en_US")), packages,
         "<PackageManifest::PushBackPackage> PackageManifest [doc] already has Package [a]"},
        {"PackageOtherCase", Push(&D::PushBackPackage, unified("Foo", "1.0", "")),
         Push(&D::PushBackPackage, unified("foo", "1.0", "")), packages, ""},
    });
}

TEST_F(DocumentsTest, FileListKeepsEveryFileAndTheFirstFolderMapping)
{
    using D = FileListManifest;
    File file;
    file.SetFileName("bin/tool");
    // Files are not compared, so the same file may be listed twice. A folder mapping is refused
    // when its key exists, and the warning names the kept value x and not the refused y. Keys
    // differ by case.
    CheckDuplicates<D>({
        {"SameFile", Push(&D::AppendFile, file), Push(&D::AppendFile, file),
         [](const D& d) { return d.GetFiles().size(); }, ""},
        {"SameMappingKey", [](D& d) { d.InsertFolderMapping("a", "x"); }, [](D& d) { d.InsertFolderMapping("a", "y"); },
         [](const D& d) { return d.GetFolderMapping().size(); },
         "<FileListManifest::InsertFolderMapping>. folderMapping already has value [x] for key [a]"},
        {"MappingKeyOtherCase", [](D& d) { d.InsertFolderMapping("a", "x"); },
         [](D& d) { d.InsertFolderMapping("A", "y"); }, [](const D& d) { return d.GetFolderMapping().size(); }, ""},
    });
    // The table counts entries but does not see their values. This part shows that the first
    // mapping is the one that stays.
    FileListManifest list;
    list.InsertFolderMapping("a", "x");
    list.InsertFolderMapping("a", "y");
    EXPECT_EQ(list.GetFolderMapping().value("a"), "x");
}

TEST_F(DocumentsTest, StateTellsPackagesApartByLanguageAndSettingsByExactName)
{
    using D = StateManifest;
    const auto packages = [](const D& d) { return d.GetPackages().size(); };
    const auto settings = [](const D& d) { return d.GetSettings().size(); };
    // Package states with the same id and version are kept apart by their language. Settings are
    // compared by name only, and the case of the name matters: "Mode" and "mode" are two settings.
    CheckDuplicates<D>({
        {"PackageOtherLanguage", Push(&D::PushBackPackage, Header<PackageState>("a", "1.0", "en-us")),
         Push(&D::PushBackPackage, Header<PackageState>("a", "1.0", "de-de")), packages, ""},
        {"SamePackage", Push(&D::PushBackPackage, Header<PackageState>("a", "1.0", "de-de")),
         Push(&D::PushBackPackage, Header<PackageState>("a", "1.0", "de-de")), packages,
         "<StateManifest::PushBackPackage>. StateManifest doc already has Package a"},
        {"SameSettingName", [](D& d) { d.PushBackSetting("Mode", "first"); },
         [](D& d) { d.PushBackSetting("Mode", "second"); }, settings,
         "<StateManifest::PushBackSetting> StateManifest doc. Setting [Mode] already has value [first] which changed "
         "to [second]"},
        {"SettingOtherCase", [](D& d) { d.PushBackSetting("Mode", "first"); },
         [](D& d) { d.PushBackSetting("mode", "second"); }, settings, ""},
    });
    StateManifest state;
    state.PushBackSetting("Mode", "first");
    state.PushBackSetting("Mode", "second");
    // A count of one would fit either value, so the surviving one is read back: the second push
    // does not overwrite it.
    EXPECT_EQ(state.GetSettings().value("Mode"), "first");
}

TEST_F(DocumentsTest, DownloadConfigurationTellsPackagesApartByLanguage)
{
    using D = DownloadConfigurationManifest;
    const auto packages = [](const D& d) { return d.GetPackages().size(); };
    // Two entries without a language match each other, so the second row is a duplicate: the ids
    // agree and 1.0 equals 1.0.0.
    CheckDuplicates<D>({
        {"PackageOtherLanguage", Push(&D::PushBackPackage, Header("a", "1.0", "en-us")),
         Push(&D::PushBackPackage, Header("a", "1.0", "de-de")), packages, ""},
        {"SamePackage", Push(&D::PushBackPackage, Header("a", "1.0")), Push(&D::PushBackPackage, Header("a", "1.0.0")),
         packages,
         "<DownloadConfigurationManifest::PushBackPackage>. DownloadConfigurationManifest doc already has "
         "Package a"},
    });
}

TEST_F(DocumentsTest, BootstrapperRefusesIncludesByIdAndVersionAndPayloadsByName)
{
    using D = BootstrapperManifest;
    const auto includes = [](const D& d) { return d.GetIncludes().size(); };
    // The include warning of this document also gives the version. Payloads are refused by file
    // name even if their data differs. Packages have no such check, so two with equal id and
    // version both stay without a warning.
    CheckDuplicates<D>({
        {"SameInclude", Push(&D::PushBackInclude, Shared("a", "1.0")), Push(&D::PushBackInclude, Shared("a", "1.0")),
         includes,
         "<BootstrapperManifest::PushBackInclude>. BootstrapperManifest [doc] already has Include [a] with version "
         "[1.0]"},
        {"IncludeOtherVersion", Push(&D::PushBackInclude, Shared("a", "1.0")),
         Push(&D::PushBackInclude, Shared("a", "1.1")), includes, ""},
        {"IncludeOtherCase", Push(&D::PushBackInclude, Shared("a", "1.0")),
         Push(&D::PushBackInclude, Shared("A", "1.0")), includes, ""},
        {"SamePayload", Push(&D::PushBackPayload, PayloadNamed("a.zip", 1)),
         Push(&D::PushBackPayload, PayloadNamed("a.zip", 2)), [](const D& d) { return d.GetPayloads().size(); },
         "<BootstrapperManifest::PushBackPayload>. BootstrapperManifest [doc] already has Payload file [a.zip]"},
        {"AnyPackage", Push(&D::AppendPackage, std::shared_ptr<Manifest>(Shared<Manifest>("a", "1.0"))),
         Push(&D::AppendPackage, std::shared_ptr<Manifest>(Shared<Manifest>("a", "1.0"))),
         [](const D& d) { return d.GetPackages().size(); }, ""},
    });
}

TEST_F(DocumentsTest, EachDocumentNamesItsKind)
{
    EXPECT_EQ(ChannelManifest().GetType(), ManifestType::channelmanifest);
    EXPECT_EQ(ContentManifest().GetType(), ManifestType::contentmanifest);
    EXPECT_EQ(PackageManifest().GetType(), ManifestType::packagemanifest);
    EXPECT_EQ(FileListManifest().GetType(), ManifestType::filelistmanifest);
    EXPECT_EQ(StateManifest().GetType(), ManifestType::statemanifest);
    EXPECT_EQ(DownloadConfigurationManifest().GetType(), ManifestType::downloadconfig);
    EXPECT_EQ(BootstrapperManifest().GetType(), ManifestType::bootstrapper);
    // A package state is an entry in a state document and not a document itself, so by default it
    // has the type of a component.
    EXPECT_EQ(PackageState().GetType(), ManifestType::component);
}

TEST_F(DocumentsTest, VersionSettersKeepTheOldVersionOnError)
{
    BootstrapperManifest bootstrapper;
    ContentManifest content;
    PackageManifest package;
    ChannelManifest channel;
    StateManifest state;
    DownloadConfigurationManifest download;
    StartupProduct startup;
    // Each setter is wrapped to the same signature so that one loop can test them all. The objects
    // are captured by reference, because the loop at the end reads the results from them.
    const std::function<void(const QString&)> setters[] = {
        [&](const QString& v) { bootstrapper.SetManifestVersion(v); },
        [&](const QString& v) { bootstrapper.SetMinimalInstallerVersion(v); },
        [&](const QString& v) { bootstrapper.SetMinimalStowkeeperVersion(v); },
        [&](const QString& v) { content.SetManifestVersion(v); },
        [&](const QString& v) { content.SetMinimalStowkeeperVersion(v); },
        [&](const QString& v) { package.SetManifestVersion(v); },
        [&](const QString& v) { package.SetMinimalInstallerVersion(v); },
        [&](const QString& v) { channel.SetManifestVersion(v); },
        [&](const QString& v) { state.SetManifestVersion(v); },
        [&](const QString& v) { download.SetManifestVersion(v); },
        [&](const QString& v) { startup.SetVersion(v); },
    };
    for (const auto& set : setters) {
        set("2.5");
        // The valid 2.5 went in just before, so a setter that stored its value before checking it
        // would lose that version and be caught below.
        EXPECT_TRUE(ThrowsLogicError([&] { set("two"); }, "Incorrect version format: two"));
    }
    // Lists the getter for each setter above. A setter added there needs its getter here, or only
    // its error text is tested.
    for (const Core::Version& version :
         {bootstrapper.GetManifestVersion(), bootstrapper.GetMinimalInstallerVersion(),
          bootstrapper.GetMinimalStowkeeperVersion(), content.GetManifestVersion(),
          content.GetMinimalStowkeeperVersion(), package.GetManifestVersion(), package.GetMinimalInstallerVersion(),
          channel.GetManifestVersion(), state.GetManifestVersion(), download.GetManifestVersion(),
          startup.GetVersion()}) {
        EXPECT_EQ(version.ToString(), "2.5");
    }
}

TEST_F(DocumentsTest, RefusedDatesKeepTheEarlierDate)
{
    StateManifest state;
    PackageManifest package;
    // Each row ties a setter to the getter of the same date and to the start of its error message.
    // The refused text is appended to that start to give the full message.
    const struct {
        std::function<void(const QString&)> set;
        std::function<QString()> text;
        QString reason;
    } dates[] = {
        {[&](const QString& t) { state.SetInstallDate(t); }, [&] { return state.GetInstallDateString(); },
         "Incorrect install date: "},
        {[&](const QString& t) { state.SetModifyDate(t); }, [&] { return state.GetModifyDateString(); },
         "Incorrect modify date: "},
        {[&](const QString& t) { package.SetBuildDate(t); }, [&] { return package.GetBuildDateString(); },
         "Incorrect build date: "},
        {[&](const QString& t) { package.SetPostDate(t); }, [&] { return package.GetPostDateString(); },
         "Incorrect post date: "},
    };
    for (const auto& date : dates) {
        EXPECT_TRUE(date.text().isEmpty());
        // An empty text is an error and does not clear the date. At this point nothing has been
        // set, so the date must still be empty afterwards.
        EXPECT_TRUE(ThrowsLogicError([&] { date.set(""); }, date.reason));
        EXPECT_TRUE(date.text().isEmpty());
        date.set("2023-05-01T10:20:30");
        EXPECT_EQ(date.text(), "2023-05-01T10:20:30");
        // The first and the last text have the wrong format. The middle one has the right format
        // but names 30 February, so the calendar is checked as well as the pattern.
        for (const QString bad : {"01.05.2023", "2023-02-30T10:00:00", "2023/05/01T10:20:30"}) {
            EXPECT_TRUE(ThrowsLogicError([&] { date.set(bad); }, date.reason + bad));
            // The getter returns the text in the form in which it was given, down to the seconds.
            EXPECT_EQ(date.text(), "2023-05-01T10:20:30");
        }
    }
    EXPECT_TRUE(state.GetInstallDate().isValid());
    EXPECT_TRUE(package.GetBuildDate().isValid());
    // A date that was never set is an invalid date object, which matches the empty text seen at
    // the start of the loop.
    EXPECT_FALSE(StateManifest().GetModifyDate().isValid());
}

TEST_F(DocumentsTest, PackageDocumentFields)
{
    PackageManifest package;
    EXPECT_EQ(package.GetProductRelease(), ReleaseType::gold);
    package.SetProductDisplayVersion("2024 R1");
    package.SetProductLineId("any text, not an id");
    package.SetProductLineVersion("2024");
    package.SetProductLineName("Sample Studio");
    package.SetProductRelease(ReleaseType::beta);
    EXPECT_EQ(package.GetProductDisplayVersion(), "2024 R1");
    // The product line id is free text: it keeps spaces and a comma, which the id check for
    // documents and products does not apply to.
    EXPECT_EQ(package.GetProductLineId(), "any text, not an id");
    EXPECT_EQ(package.GetProductLineVersion(), "2024");
    EXPECT_EQ(package.GetProductLineName(), "Sample Studio");
    EXPECT_EQ(package.GetProductRelease(), ReleaseType::beta);
}

TEST_F(DocumentsTest, StartupProductAndItsCopies)
{
    StartupProduct product;
    product.SetId("sample.product");
    product.SetPackageId("sample.package");
    product.SetLanguage("en_US");
    product.SetVersion("3.1");
    // Both ids go through the same check and share its message. A space is refused as well as a
    // slash, and the earlier ids stay.
    EXPECT_TRUE(ThrowsLogicError([&] { product.SetId("bad id"); }, "Incorrect id format: bad id"));
    EXPECT_TRUE(ThrowsLogicError([&] { product.SetPackageId("bad/id"); }, "Incorrect id format: bad/id"));
    EXPECT_EQ(product.GetId(), "sample.product");
    EXPECT_EQ(product.GetPackageId(), "sample.package");
    EXPECT_EQ(product.GetLanguage(), "en-us");

    BootstrapperManifest bootstrapper;
    DownloadConfigurationManifest download;
    bootstrapper.SetStartupProduct(product);
    download.SetStartupProduct(product);
    // The product is changed after both documents received it. They must still give the old id and
    // version, so each of them holds its own copy.
    product.SetId("changed");
    EXPECT_EQ(bootstrapper.GetStartupProduct().GetId(), "sample.product");
    EXPECT_EQ(download.GetStartupProduct().GetVersion().ToString(), "3.1");
    // A startup product begins without a language, whereas a localized resource begins with the
    // neutral one.
    EXPECT_TRUE(StartupProduct().GetLanguage().isEmpty());
}

TEST_F(DocumentsTest, BootstrapperAndDownloadConfigurationFields)
{
    BootstrapperManifest bootstrapper;
    EXPECT_FALSE(bootstrapper.GetAdminRightsRequired());
    EXPECT_TRUE(bootstrapper.GetLogFolderPrefix().isEmpty());
    EXPECT_TRUE(bootstrapper.GetDisplay().GetAllLocalizedResources().isEmpty());
    bootstrapper.SetAdminRightsRequired(true);
    bootstrapper.SetLogFolderPrefix("update");
    Display display;
    // A default icon is enough, because only the number of icons is compared after the display has
    // been handed over.
    display.PushBackIcon(MediaResource());
    bootstrapper.SetDisplay(display);
    PreRequisites preRequisites;
    // Changed from a fresh object, so the value read back below must have come through
    // SetPreRequisites.
    preRequisites.SetRequireTempFolder(true);
    bootstrapper.SetPreRequisites(preRequisites);
    EXPECT_TRUE(bootstrapper.GetAdminRightsRequired());
    EXPECT_EQ(bootstrapper.GetLogFolderPrefix(), "update");
    EXPECT_EQ(bootstrapper.GetDisplay().GetIcons().size(), 1);
    EXPECT_TRUE(bootstrapper.GetPreRequisites().GetRequireTempFolder());

    DownloadConfigurationManifest download;
    download.SetDisplay(display);
    EXPECT_EQ(download.GetDisplay().GetIcons().size(), 1);
}

TEST_F(DocumentsTest, PackageStateAndFileFields)
{
    PackageState state = Header<PackageState>("a", "1.0");
    EXPECT_EQ(state.GetInstallationState(), InstallationState::notinstalled);
    EXPECT_TRUE(state.GetInstallationDirectory().isEmpty());
    EXPECT_EQ(state.GetInstallationSize(), 0);
    state.SetInstallationState(InstallationState::installed);
    state.SetInstallationDirectory("/Applications/Sample");
    state.SetInstallationSize(1234);
    // The move has to carry the fields of the package state and also the header it inherits, which
    // the object id below is made from. The source is not read again.
    const PackageState moved = std::move(state);
    EXPECT_EQ(moved.GetInstallationState(), InstallationState::installed);
    EXPECT_EQ(moved.GetInstallationDirectory(), "/Applications/Sample");
    EXPECT_EQ(moved.GetInstallationSize(), 1234);
    // The object id joins id and version: "a" and "1.0" give "a,v=1.0". No language was set, and
    // none appears in it.
    EXPECT_EQ(moved.GetObjectId(), "a,v=1.0");

    File file;
    CheckSum sum;
    sum.SetValue("abc");
    file.PushBackCheckSum(sum);
    // Checksums are not compared with each other, so the same one can be added twice.
    file.PushBackCheckSum(sum);
    EXPECT_EQ(file.GetCheckSums().size(), 2);
}

} // namespace
