/*
 * Pins how a version is read from text, built from numbers, printed, ordered, hashed and
 * converted. A version prints its components as they were written but compares them as values, so
 * 01.00 keeps its zeros and still equals 1.0; many checks look at both sides of that split. One
 * ranked list defines the expected order, and the comparison operators are tried against it for
 * every pair of entries.
 */
#include "core/version.h"

#include "tests/core/version_test_support.h"

#include <gtest/gtest.h>

#include <climits>

using namespace ZolvaInstaller::Core;
using ZolvaInstaller::Testing::FailureOf;

namespace {

TEST(Version, ParsesAndPrintsAsWritten)
{
    struct Case {
        const char* text;
        const char* printed;
        int major, minor, update, build;
        const char* release;
        const char* metadata;
    };
    // Absent components read as 0 but stay absent when printed, and leading zeros survive
    // printing: 007.1 has major 7. The first hyphen starts the release and a plus ends it, so
    // later hyphens belong to the release text, as in rc-1.--.007.
    const Case cases[] = {
        {"1", "1", 1, 0, 0, 0, "", ""},
        {"1.2", "1.2", 1, 2, 0, 0, "", ""},
        {"4.3.2.886", "4.3.2.886", 4, 3, 2, 886, "", ""},
        {"01.2.0-rc.1+b7", "01.2.0-rc.1+b7", 1, 2, 0, 0, "rc.1", "b7"},
        {"007.1", "007.1", 7, 1, 0, 0, "", ""},
        {"0.00.000", "0.00.000", 0, 0, 0, 0, "", ""},
        {" 1 . 2 - rc ", "1.2-rc", 1, 2, 0, 0, "rc", ""},
        {"1.0\t-\nbeta +\r\nx", "1.0-beta+x", 1, 0, 0, 0, "beta", "x"},
        {"1.2.3.4-rc-1.--.007+a-b.0c", "1.2.3.4-rc-1.--.007+a-b.0c", 1, 2, 3, 4, "rc-1.--.007", "a-b.0c"},
        {"1+build.5", "1+build.5", 1, 0, 0, 0, "", "build.5"},
        {"1-0", "1-0", 1, 0, 0, 0, "0", ""},
        {"2147483647.0", "2147483647.0", INT_MAX, 0, 0, 0, "", ""},
        {"0000000000002.1", "0000000000002.1", 2, 1, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Version v{QString(c.text)};
        EXPECT_EQ(v.ToString(), c.printed);
        EXPECT_EQ(v.GetMajor(), c.major);
        EXPECT_EQ(v.GetMinor(), c.minor);
        EXPECT_EQ(v.GetUpdate(), c.update);
        EXPECT_EQ(v.GetBuild(), c.build);
        EXPECT_EQ(v.GetRelease(), c.release);
        EXPECT_EQ(v.GetMetaData(), c.metadata);
        const Version again(v.ToString());
        EXPECT_EQ(again, v);
        EXPECT_EQ(again.ToString(), v.ToString());
    }
}

TEST(Version, RefusesTextsOutsideTheGrammar)
{
    struct Case {
        const char* text;
        const char* reason;
    };
    // The grammar is checked before numbers are converted: 99999999999.1-rc_1 is refused for its
    // format, while 99999999999 alone passes the grammar and fails as an integer. A conversion
    // failure names just the component, a grammar failure the whole text without its white space.
    const Case cases[] = {
        {"1.2.3.4.5", "Incorrect version format: 1.2.3.4.5"},
        {"1..2", "Incorrect version format: 1..2"},
        {"1.2-", "Incorrect version format: 1.2-"},
        {" 1.2 + ", "Incorrect version format: 1.2+"},
        {"v1.2", "Incorrect version format: v1.2"},
        {"1.2-rc_1", "Incorrect version format: 1.2-rc_1"},
        {"", "Incorrect version format: "},
        {"  ", "Incorrect version format: "},
        {".1", "Incorrect version format: .1"},
        {"1.", "Incorrect version format: 1."},
        {"-1", "Incorrect version format: -1"},
        {"1.2-rc..1", "Incorrect version format: 1.2-rc..1"},
        {"1.2-rc.", "Incorrect version format: 1.2-rc."},
        {"1.2+a..b", "Incorrect version format: 1.2+a..b"},
        {"1.2+a+b", "Incorrect version format: 1.2+a+b"},
        {"1.2+a-b_c", "Incorrect version format: 1.2+a-b_c"},
        {"1.2-r\u00e9", "Incorrect version format: 1.2-r\u00e9"},
        {"\u0661.2", "Incorrect version format: \u0661.2"}, // digits are ASCII only
        {"1,2", "Incorrect version format: 1,2"},
        {"99999999999.1-rc_1", "Incorrect version format: 99999999999.1-rc_1"},
        {"99999999999", "Failed to convert '99999999999' to integer."},
        {"1.2147483648-rc", "Failed to convert '2147483648' to integer."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FailureOf([&] { Version{QString::fromUtf8(c.text)}; }), QString::fromUtf8(c.reason)) << c.text;
    }
}

// Versions in ascending order; versions of one rank are equal.
struct Ranked {
    // Ranks matter by comparison alone; a new version put between two ranks needs the ranks after
    // it raised, unless it equals a listed one.
    int rank;
    const char* text;
};
// The four numbers decide first, then the release, part by part. Numeric parts compare as values
// (rc.9 before rc.10, 05 equal to 5) and come before textual ones such as 1a; among texts, B comes
// before a. When one release begins with the whole of another, the shorter comes first: alpha,
// then alpha.1. A version without a release ranks above the same numbers with one, and metadata
// counts for nothing.
const Ranked ascending[] = {
    {0, "0.0.0.0-0"},
    {0, "0-00"},
    {0, "0.0-0+meta"},
    {1, "0-1"},
    {2, "0-alpha"},
    {3, "0"},
    {3, "0.0.0.0"},
    {3, "0+x"},
    {4, "1.0-0"},
    {5, "1.0-5"},
    {5, "1.0-05"},
    {6, "1.0--"},
    {7, "1.0-alpha"},
    {8, "1.0-alpha.1"},
    {8, "1.0-alpha.01"},
    {9, "1.0-alpha.beta"},
    {10, "1.0-beta"},
    {11, "1.0-rc"},
    {12, "1.0-rc.-1"},
    {13, "1.0-rc.1"},
    {13, "1.0-rc.01"},
    {13, "1.0.0.0-rc.1+b"},
    {14, "1.0-rc.9"},
    {15, "1.0-rc.10"},
    {16, "1.0-rc.1a"},
    {17, "1.0-rc.2147483648"}, // too large for a number: compared as text
    {18, "1.0-rc.B"},
    {19, "1.0-rc.a"},
    {20, "1.0-rc.a.1"},
    {21, "1.0-rc.b"},
    {22, "1.0"},
    {22, "1.0.0.0"},
    {22, "01.00"},
    {22, "1.0+a"},
    {22, "1.0+b"},
    {23, "1.0.0.1-rc"},
    {24, "1.0.0.1"},
    {25, "1.2"},
    {26, "1.10"},
    {27, "2147483647.2147483647.2147483647.2147483647-rc"},
    {28, "2147483647.2147483647.2147483647.2147483647"},
};

TEST(Version, OrderIsTotalAndAgreesWithEquality)
{
    // Pairs are tried in both orders and with themselves; agreement with the integer ranks also
    // makes the order transitive.
    for (const Ranked& a : ascending) {
        for (const Ranked& b : ascending) {
            SCOPED_TRACE(std::string(a.text) + " vs " + b.text);
            const Version va{QString(a.text)};
            const Version vb{QString(b.text)};
            EXPECT_EQ(va == vb, a.rank == b.rank);
            EXPECT_EQ(va != vb, a.rank != b.rank);
            EXPECT_EQ(va < vb, a.rank < b.rank);
            EXPECT_EQ(va > vb, a.rank > b.rank);
            EXPECT_EQ(va <= vb, a.rank <= b.rank);
            EXPECT_EQ(va >= vb, a.rank >= b.rank);
            // Two separate comparisons despite the spacing: va < vb must give the same answer as
            // vb > va.
            EXPECT_EQ(va<vb, vb> va);
            // Hash-indexed lists rely on this: equal versions hash alike.
            if (va == vb) {
                EXPECT_EQ(qHash(va, 7), qHash(vb, 7));
            }
            const Version::Release ra(va.GetRelease());
            const Version::Release rb(vb.GetRelease());
            // With equal numbers the release alone decides, so Release must order by itself as the
            // whole version does. An empty release therefore has to rank above a filled one, as
            // 1.0 does over 1.0-rc.
            if (va.GetMajor() == vb.GetMajor() && va.GetMinor() == vb.GetMinor() && va.GetUpdate() == vb.GetUpdate() &&
                va.GetBuild() == vb.GetBuild()) {
                EXPECT_EQ(ra == rb, va == vb);
                EXPECT_EQ(ra > rb, va > vb);
                EXPECT_EQ(ra < rb, va < vb);
            }
        }
    }
}

TEST(Version, DefaultAndConstructedVersions)
{
    const Version defaultVersion;
    EXPECT_EQ(defaultVersion.ToString(), "0.0.0.0-0");
    EXPECT_EQ(defaultVersion.GetRelease(), "0");
    EXPECT_TRUE(defaultVersion.GetMetaData().isNull());
    EXPECT_EQ(defaultVersion, Version("0.0.0.0-0"));
    EXPECT_LT(defaultVersion, Version("0"));

    // The count of integers passed sets how many components are printed: one gives 2, four give
    // 4.3.2.886. Release and metadata texts lose their inner spaces, so "b 7" becomes b7.
    EXPECT_EQ(Version(2, "", "").ToString(), "2");
    EXPECT_EQ(Version(1, 2, "rc.1", "").ToString(), "1.2-rc.1");
    EXPECT_EQ(Version(1, 2, 3, " beta . 2 ", "b 7").ToString(), "1.2.3-beta.2+b7");
    EXPECT_EQ(Version(4, 3, 2, 886, "", "").ToString(), "4.3.2.886");
    EXPECT_EQ(Version(INT_MAX, INT_MAX, INT_MAX, INT_MAX, "", "").ToString(),
              "2147483647.2147483647.2147483647.2147483647");

    // Fixed to the SDK's own number; raising that means changing this line and the short form 4.3
    // checked further down.
    EXPECT_EQ(GetSdkVersion().ToString(), "4.3.2.886");
    EXPECT_TRUE(GetSdkVersion().GetRelease().isEmpty());

    const char* negative = "Incorrect version format, version component can not be negative";
    EXPECT_EQ(FailureOf([] { Version(-1, "", ""); }), negative);
    EXPECT_EQ(FailureOf([] { Version(1, -1, "", ""); }), negative);
    EXPECT_EQ(FailureOf([] { Version(1, 2, -3, "rc_", ""); }), negative); // numbers are checked first
    EXPECT_EQ(FailureOf([] { Version(1, 2, 3, -4, "", ""); }), negative);
    EXPECT_EQ(FailureOf([] { Version(1, 2, "rc_1", ""); }), "Incorrect release version component format: rc_1");
    EXPECT_EQ(FailureOf([] { Version(1, 2, "", "a..b"); }), "Incorrect metadata version component format: a..b");
}

TEST(Version, SettersValidateAndIgnoreEmptyTexts)
{
    Version v("1.0-rc+b1");
    // An empty or null text leaves the old value in place, so these setters cannot remove a
    // release or metadata.
    v.SetRelease("");
    v.SetMetadata(QString());
    EXPECT_EQ(v.ToString(), "1.0-rc+b1");
    v.SetRelease(" beta . 2 ");
    v.SetMetadata("-x-.7");
    EXPECT_EQ(v.ToString(), "1.0-beta.2+-x-.7");

    EXPECT_EQ(FailureOf([&] { v.SetRelease("rc+1"); }), "Incorrect release version component format: rc+1");
    EXPECT_EQ(FailureOf([&] { v.SetRelease(" . "); }), "Incorrect release version component format: .");
    EXPECT_EQ(FailureOf([&] { v.SetMetadata("a+b"); }), "Incorrect metadata version component format: a+b");
    // A lone space is not empty, so it is not ignored: stripped, it leaves nothing valid and is
    // refused, hence the reason with no text after the colon.
    EXPECT_EQ(FailureOf([&] { v.SetMetadata(" "); }), "Incorrect metadata version component format: ");
    // A refused value must leave the previous one untouched.
    EXPECT_EQ(v.ToString(), "1.0-beta.2+-x-.7");
}

TEST(Version, MinimalMaximalAndNull)
{
    struct Case {
        Version version;
        bool minimal, maximal, null;
    };
    // Null means zero numbers with no release or a release equal to 0, so the minimal version is
    // null as well. A release of 0.0 has two parts and is neither. Maximal looks at the numbers
    // alone, which lets the -rc row count, while three components leave build at 0 and fall short.
    const Case cases[] = {
        {Version(), true, false, true},
        {Version("0"), false, false, true},
        {Version("0.0.0.0-0"), true, false, true},
        {Version("0-00"), true, false, true},
        {Version("0-0.0"), false, false, false},
        {Version("0-1"), false, false, false},
        {Version("0.0.0.1-0"), false, false, false},
        {Version("0+meta"), false, false, true},
        {Version("2147483647.2147483647.2147483647.2147483647-rc"), false, true, false},
        {Version("2147483647.2147483647.2147483647"), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.ToString().toStdString());
        EXPECT_EQ(c.version.IsMinimal(), c.minimal);
        EXPECT_EQ(c.version.IsMaximal(), c.maximal);
        EXPECT_EQ(c.version.IsNull(), c.null);
    }
}

TEST(Version, ShortFormAndIntegerTexts)
{
    // The short form is the first two components as written, or the single one there is.
    EXPECT_EQ(Version("1.2.3-rc").ToShortString(), "1.2");
    EXPECT_EQ(Version("007.01.3").ToShortString(), "007.01");
    EXPECT_EQ(Version("5").ToShortString(), "5");
    EXPECT_EQ(Version("05").ToShortString(), "05");
    EXPECT_EQ(GetSdkVersion().ToShortString(), "4.3");

    EXPECT_EQ(Version::StringToInt("2147483647"), INT_MAX);
    EXPECT_EQ(Version::StringToInt("007"), 7);
    // One above INT_MAX has to fail rather than wrap round to a negative number.
    EXPECT_EQ(FailureOf([] { Version::StringToInt("2147483648"); }), "Failed to convert '2147483648' to integer.");
    EXPECT_EQ(FailureOf([] { Version::StringToInt("x"); }), "Failed to convert 'x' to integer.");
}

TEST(Version, EclipsePluginVersions)
{
    struct Case {
        const char* text;
        const char* printed;
    };
    const Case cases[] = {
        {"3.18.0.R20220515-1200", "3.18.0-R20220515-1200"},
        {"4.25.0.qualifier_x", "4.25.0-qualifier.x"},
        {"1.2.3.4", "1.2.3-4"},
        {"2.0", "2.0"},
        {"7", "7"},
        {"1.x.3", "1-x.3"},
        {"1..2...3.v_1", "1.2.3-v.1"},
    };
    for (const Case& c : cases) {
        const Version v = Version::ConvertFromEclipseVersion(c.text);
        EXPECT_EQ(v.ToString(), c.printed) << c.text;
        EXPECT_EQ(v.GetBuild(), 0);
    }
    EXPECT_EQ(FailureOf([] { Version::ConvertFromEclipseVersion("v1.2"); }), "Incorrect version format: v1.2");
    EXPECT_EQ(FailureOf([] { Version::ConvertFromEclipseVersion(""); }), "Incorrect version format: ");
    // What follows the numbers must be a valid release, and a plus sign is not allowed in one.
    EXPECT_EQ(FailureOf([] { Version::ConvertFromEclipseVersion("1.2.3.a+b"); }),
              "Incorrect release version component format: a+b");
}

} // namespace
