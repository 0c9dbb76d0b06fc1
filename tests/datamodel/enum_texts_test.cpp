/*
 * Checks the text conversions of the data model's enumerations in both directions, along with the
 * exact messages of the exceptions raised for unknown input. Each enumeration becomes one
 * EnumFamily record whose std::function members hide the enum type behind int, so one set of
 * parameterized tests can run over all the records. MapperFamily wraps a mapper class and
 * TableFamily a hash table, while the instantiation supplies the expected texts and messages. The
 * IDE source enumerations are tested apart, because their conversions fall back to none where the
 * others throw.
 */
#include "core/core_enums.h"
#include "datamodel/enum_texts.h"

#include "tests/datamodel/exception_matchers.h"

#include <QMetaEnum>
#include <QVariant>

#include <functional>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::DataModel;
using ZolvaInstaller::Testing::ThrowsWithReason;

namespace {

// One enumeration family: its texts in value order, the conversions, and what
// unknown input must produce.
struct EnumFamily {
    // Becomes the last part of the test name, so it must be unique among the families and hold
    // only letters, digits and underscores, as GoogleTest requires. Only the pointer is kept, so
    // pass a string literal.
    const char* name;
    // Must start at value 0 and have no gaps: the position is the expected number, and the size
    // serves as the first number that has to be rejected.
    QStringList texts; // texts[i] is the text of value i
    std::function<int(const QString&)> fromString;
    std::function<QString(int)> toString;
    QString wrongCase;           // a known text in other letter case
    bool acceptsOtherCase;       // FromString lower-cases first
    QString unknownTextMessage;  // "%1" stands for the text
    QString unknownValueMessage; // "%1" stands for the number
    // GoogleTest finds this through argument-dependent lookup and prints the family's name for a
    // failed parameter instead of its raw bytes.
    friend void PrintTo(const EnumFamily& family, std::ostream* out) { *out << family.name; }
};

// The enum type comes from FromString's return type inside decltype, which does not run the call.
// The lambdas need no captures, since the mapper's functions are static and chosen at compile
// time.
template <class Mapper>
EnumFamily MapperFamily(const char* name, QStringList texts, QString wrongCase, bool acceptsOtherCase,
                        QString unknownText, QString unknownValue)
{
    using Enum = decltype(Mapper::FromString(QString()));
    return {name,
            std::move(texts),
            [](const QString& text) { return ValueOf(Mapper::FromString(text)); },
            [](int value) { return Mapper::ToString(static_cast<Enum>(value)); },
            std::move(wrongCase),
            acceptsOtherCase,
            std::move(unknownText),
            std::move(unknownValue)};
}

// Both lambdas hold the table by reference, so it must outlive the tests; a temporary would
// dangle. Families of this kind share the two messages of the Core functions and match letter case
// exactly, hence the constant false.
template <class Enum>
EnumFamily TableFamily(const char* name, const QHash<QString, Enum>& table, QStringList texts, QString wrongCase)
{
    return {name,
            std::move(texts),
            [&table](const QString& text) { return ValueOf(Core::StringToEnum(text, table)); },
            [&table](int value) { return Core::EnumToString(static_cast<Enum>(value), table); },
            std::move(wrongCase),
            false,
            "'%1' is unknown enum type name. Conversion to string is failed.",
            "'%1' is missing in enum mapping table. Conversion to string is failed."};
}

class EnumTextsTest : public ::testing::TestWithParam<EnumFamily> {};

// Walks the texts by position: for ExecutionType, 0 must give "pre-install" and back, up to 3 and
// "post-remove". Reordering the enumerators without reordering the texts fails here.
TEST_P(EnumTextsTest, EveryValueHasOneTextBothWays)
{
    const EnumFamily& family = GetParam();
    for (int value = 0; value < family.texts.size(); ++value) {
        EXPECT_EQ(family.toString(value), family.texts[value]) << value;
        EXPECT_EQ(family.fromString(family.texts[value]), value) << family.texts[value].toStdString();
    }
}

TEST_P(EnumTextsTest, UnknownTextsAndValuesThrowTheFamilysMessage)
{
    const EnumFamily& family = GetParam();
    // For the null string arg() puts nothing in place of %1, so the expected message starts with
    // two adjoining quotes.
    for (const QString& text : {QString("no-such-name"), QString()}) {
        EXPECT_TRUE(ThrowsWithReason<Core::CoreException>([&] { family.fromString(text); },
                                                          family.unknownTextMessage.arg(text)));
    }
    // With the four execution types this is 4. If a fifth were mapped but not added to the texts,
    // toString(4) would return instead of throwing and the test would fail.
    const int outside = static_cast<int>(family.texts.size());
    EXPECT_TRUE(ThrowsWithReason<Core::CoreException>([&] { family.toString(outside); },
                                                      family.unknownValueMessage.arg(outside)));
    EXPECT_TRUE(
        ThrowsWithReason<Core::CoreException>([&] { family.toString(-1); }, family.unknownValueMessage.arg(-1)));
}

TEST_P(EnumTextsTest, LetterCaseRule)
{
    const EnumFamily& family = GetParam();
    if (family.acceptsOtherCase) {
        // "APFS" and "apfs" must give the same number; that "apfs" is 0 is already settled by the
        // round-trip test.
        EXPECT_EQ(family.fromString(family.wrongCase), family.fromString(family.wrongCase.toLower()));
    } else {
        // The message quotes the text as given.
        EXPECT_TRUE(ThrowsWithReason<Core::CoreException>([&] { family.fromString(family.wrongCase); },
                                                          family.unknownTextMessage.arg(family.wrongCase)));
    }
}

// A new enumerator needs its text at the matching position, for example "exe" at 12 in
// ManifestType. The closing lambda names the tests after the family, as in
// Families/EnumTextsTest.LetterCaseRule/ManifestType.
INSTANTIATE_TEST_SUITE_P(
    Families, EnumTextsTest,
    ::testing::Values(
        MapperFamily<ManifestTypeMapper>(
            "ManifestType",
            {"component",
             "product",
             "bootstrapper",
             "installer",
             "stowkeeper",
             "channelmanifest",
             "contentmanifest",
             "cupfilemanifest",
             "packagemanifest",
             "sessionmanifest",
             "statemanifest",
             "cup",
             "exe",
             "msi",
             "rpm",
             "tgz",
             "zip",
             "filelistmanifest",
             "downloadconfig",
             "sharedmanifest"},
            "Product", false, "'%1' is unknown manifest type name. Conversion to manifest type is failed.",
            "'%1' is missing in manifest type mapping table. Conversion to string is failed."),
        MapperFamily<ExecutionTypeMapper>(
            "ExecutionType", {"pre-install", "post-install", "pre-remove", "post-remove"}, "Post-Install", false,
            "'%1' is unknown execution type name. Conversion to execution type is failed.",
            "'%1' is missing in execution type mapping table. Conversion to string is failed."),
        MapperFamily<FileSystemTypeMapper>(
            "FileSystemType", {"apfs", "btrfs", "cifs", "exfat", "ext", "fat", "hfs", "ntfs", "smbf", "xfs", "overlay"},
            "APFS", true, "'%1' is unknown file system type. Conversion to file system type is failed.",
            "'%1' is missing in file system type mapping table. Conversion to string is failed."),
        MapperFamily<DependencyTypeMapper>(
            "DependencyType", {"recommended", "required", "optional"}, "Optional", true,
            "'%1' is unknown dependency type. Conversion to dependency type is failed.",
            "'%1' is missing in dependency type mapping table. Conversion to string is failed."),
        TableFamily("InstallationState", installationStateMap, {"installed", "notinstalled"}, "Installed"),
        TableFamily("EclipsePluginTarget", eclipsePluginTargetMap, {"custom", "embedded"}, "Custom")),
    [](const auto& info) { return std::string(info.param.name); });

// The family tests try only lower-case unknown texts on this mapper, so they would not notice a
// message built from the lower-cased copy. A plain TEST can share the suite name because the
// parameterized suite is registered with the Families prefix.
TEST(EnumTextsTest, UnknownFileSystemIsQuotedInTheCaseGiven)
{
    EXPECT_TRUE(ThrowsWithReason<Core::CoreException>(
        [] { FileSystemTypeMapper::FromString("ZFS"); },
        "'ZFS' is unknown file system type. Conversion to file system type is failed."));
}

TEST(IdeSourceTextsTest, EclipseAndXcodeChoicesNeverFail)
{
    // Letter case is ignored, and unknown or empty text means none. "EMBEDDED" separates the two
    // enumerations: Eclipse knows it, while for Xcode it is just another unknown text.
    const struct {
        QString text;
        EclipseSource eclipse;
        XCodeSource xcode;
    } cases[] = {
        {"custom", EclipseSource::custom, XCodeSource::custom},
        {"CUSTOM", EclipseSource::custom, XCodeSource::custom},
        {"EMBEDDED", EclipseSource::embedded, XCodeSource::none},
        {"none", EclipseSource::none, XCodeSource::none},
        {"", EclipseSource::none, XCodeSource::none},
        {"something", EclipseSource::none, XCodeSource::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringToEclipseSource(c.text), c.eclipse) << c.text.toStdString();
        EXPECT_EQ(StringToXCodeSource(c.text), c.xcode) << c.text.toStdString();
    }
    EXPECT_EQ(EclipseSourceToString(EclipseSource::none), "none");
    EXPECT_EQ(EclipseSourceToString(EclipseSource::custom), "custom");
    EXPECT_EQ(EclipseSourceToString(EclipseSource::embedded), "embedded");
    // Numbers without a text also give "none" here, where the mappers above throw.
    EXPECT_EQ(EclipseSourceToString(static_cast<EclipseSource>(7)), "none");
    EXPECT_EQ(XCodeSourceToString(XCodeSource::custom), "custom");
    EXPECT_EQ(XCodeSourceToString(static_cast<XCodeSource>(2)), "none");
}

// QMetaEnum::fromType compiles only for an enumeration registered with Qt's meta-object system, so
// dropping that registration breaks the build of this test.
TEST(IdeSourceTextsTest, ChoicesTravelInVariantsAsMetaEnums)
{
    const QVariant variant = QVariant::fromValue(EclipseSource::embedded);
    EXPECT_EQ(variant.value<EclipseSource>(), EclipseSource::embedded);
    const QMetaEnum meta = QMetaEnum::fromType<XCodeSource>();
    // keyToValue returns -1 for an unknown key, so this pins both the key's spelling and its
    // number.
    EXPECT_EQ(meta.keyToValue("custom"), 1);
}

} // namespace
