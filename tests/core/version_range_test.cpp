#include "core/version_range.h"

#include "tests/core/version_test_support.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller::Core;
using ZolvaInstaller::Testing::FailureOf;

namespace {

// The largest version with four int components and no release; an open upper side reports it as
// its bound.
const char* const maximalText = "2147483647.2147483647.2147483647.2147483647";

TEST(VersionRange, ParsesAndPrintsBackToAnEqualRange)
{
    struct Case {
        QString text;
        QString printed;
    };
    const Case cases[] = {
        {"[1.0,2.0)", "[1.0,2.0)"},
        {"(,2.0]", "(,2.0]"},
        {"[1.0,)", "[1.0,)"},
        {"(1.0,)", "(1.0,)"},
        {"[1.5]", "[1.5]"},
        {" [ 1. 0 ,\t2.0 ) ", "[1.0,2.0)"},
        {"(0.0.0.0-0,3)", "(,3)"},
        {"(0-00,3)", "(,3)"},
        {"[0.0.0.0-0,2.0]", "[0.0.0.0-0,2.0]"},
        {"[1.0,1.0.0]", "[1.0]"},
        {"[1.0-rc.1+b,2.0+x]", "[1.0-rc.1+b,2.0+x]"},
        {QString("(1,%1)").arg(maximalText), "(1,)"},
        {QString("(1,%1]").arg(maximalText), QString("(1,%1]").arg(maximalText)},
        // Below the maximal version: printing it as an open side would widen the range.
        {QString("(1,%1-rc)").arg(maximalText), QString("(1,%1-rc)").arg(maximalText)},
        {"(,0.0.0.0-0)", "(,0.0.0.0-0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const VersionRange range(c.text);
        EXPECT_EQ(range.ToString(), c.printed);
        const VersionRange again(range.ToString());
        EXPECT_EQ(again, range);
        // Equality ignores spelling, so the text is compared as well: printing must reach a fixed
        // form after one pass.
        EXPECT_EQ(again.ToString(), c.printed);
    }
}

TEST(VersionRange, EqualRangesHashAlike)
{
    // The pairs differ in spelling that equality ignores: missing zero components, a leading zero
    // in a numeric release part, or build metadata.
    const std::pair<const char*, const char*> equal[] = {
        {"[1.0,2.0)", "[1.0.0,2.0.0.0)"}, {"[1.0-rc.01,)", "[1.0-rc.1,)"}, {"(1.0+build7,3]", "(1.0,3.0]"}};
    for (const auto& [a, b] : equal) {
        SCOPED_TRACE(std::string(a) + " vs " + b);
        ASSERT_EQ(VersionRange(a), VersionRange(b));
        EXPECT_EQ(qHash(VersionRange(a), 3), qHash(VersionRange(b), 3));
    }
    // Unequal values may share a hash, so this is stricter than a hash container needs; it shows
    // that the inclusion of the upper bound enters the hash.
    EXPECT_NE(qHash(VersionRange("[1.0,2.0)"), 3), qHash(VersionRange("[1.0,2.0]"), 3));
}

TEST(VersionRange, BoundsAndOpenSides)
{
    const VersionRange halfOpen("(,2.0]");
    EXPECT_EQ(halfOpen.GetMinimalVersion().ToString(), "0.0.0.0-0");
    EXPECT_FALSE(halfOpen.IsMinimalVersionIncluded());
    EXPECT_EQ(halfOpen.GetMaximalVersion().ToString(), "2.0");
    EXPECT_TRUE(halfOpen.IsMaximalVersionIncluded());

    const VersionRange upward("[1.0,)");
    EXPECT_EQ(upward.GetMaximalVersion().ToString(), maximalText);
    // A release would place this bound below the plain maximal version, since 1.0-rc sorts before
    // 1.0.
    EXPECT_TRUE(upward.GetMaximalVersion().GetRelease().isEmpty());
    EXPECT_FALSE(upward.IsMaximalVersionIncluded());

    const VersionRange exact("[1.5]");
    EXPECT_EQ(exact.GetMinimalVersion(), exact.GetMaximalVersion());
    EXPECT_TRUE(exact.IsMinimalVersionIncluded() && exact.IsMaximalVersionIncluded());
}

TEST(VersionRange, RefusesMalformedRanges)
{
    struct Case {
        QString text;
        QString reason;
    };
    const QString incorrect = "Invalid version range format, version range specified incorrectly: ";
    const Case cases[] = {
        {"(1.0)", incorrect + "(1.0)"},
        {"[1.0)", incorrect + "[1.0)"},
        {"()", incorrect + "()"},
        {"(,)", incorrect + "(,)"},
        {"[,]", incorrect + "[,]"},
        {"(1+a2+b)", incorrect + "(1+a2+b)"}, // two versions side by side
        {"[]", "Invalid version range format, minimal version included, but not defined: []"},
        {"[,2.0]", "Invalid version range format, minimal version included, but not defined: [,2.0]"},
        {"[1.0,]", "Invalid version range format, maximal version included, but not defined: [1.0,]"},
        {"[2.0,1.0]", "Invalid version range format, minimal version is greater than maximal version: [2.0,1.0]"},
        {"[1.0,1.0-rc]", "Invalid version range format, minimal version is greater than maximal version: [1.0,1.0-rc]"},
        {"(1.0,1.0]", "Invalid version range format, minimal version is equal to maximal version, but not both "
                      "bounds are included: (1.0,1.0]"},
        {"(,0.0.0.0-0]", "Invalid version range format, minimal version is equal to maximal version, but not both "
                         "bounds are included: (,0.0.0.0-0]"},
        {"(0.0.0.0-0,0.0.0.0-0)", "Invalid version range format, minimal version is equal to maximal version, but "
                                  "not both bounds are included: (0.0.0.0-0,0.0.0.0-0)"},
        {"1.0", "Incorrect version range format: 1.0"},
        {"[1.0;2.0]", "Incorrect version range format: [1.0;2.0]"},
        {"[1.0,2.0,3.0]", "Incorrect version range format: [1.0,2.0,3.0]"},
        {" [1.0, 2.0 x) ", "Incorrect version range format: [1.0,2.0x)"},
        {"[v1,2]", "Incorrect version range format: [v1,2]"},
        {"", "Incorrect version range format: "},
        {"[", "Incorrect version range format: ["},
        {"[1.2.3.4.5,6)", "Incorrect version range format: [1.2.3.4.5,6)"},
        // Side by side without a comma the text reads as one version, which fails as such.
        {"[1.2.3.45.6]", "Incorrect version format: 1.2.3.45.6"},
        {"[99999999999,)", "Failed to convert '99999999999' to integer."},
    };
    for (const Case& c : cases) {
        // An accepted text fails too, because FailureOf then returns its no-exception note instead
        // of a reason.
        EXPECT_EQ(FailureOf([&] { VersionRange{c.text}; }), c.reason) << c.text.toStdString();
    }
}

TEST(VersionRange, BoundsConstructorChecksTheOrder)
{
    EXPECT_EQ(FailureOf([] { VersionRange(Version("2.0"), Version("1.0"), true, true); }),
              "Invalid version range format, minimal version is greater than maximal version");
    // 1.0 and 1.0.0 are equal versions; with one side excluded no version could match, so the
    // range is refused rather than kept empty.
    EXPECT_EQ(FailureOf([] { VersionRange(Version("1.0"), Version("1.0.0"), false, true); }),
              "Invalid version range format, minimal version is equal to maximal version, but not both bounds are "
              "included");
    const VersionRange range(Version("1.0"), Version("2.0"), true, false);
    EXPECT_EQ(range, VersionRange("[1.0,2.0)"));
    EXPECT_EQ(range.ToString(), "[1.0,2.0)");
}

TEST(VersionRange, Matching)
{
    struct Case {
        const char* range;
        const char* version;
        bool matches;
    };
    // A release ranks below its plain version: 2.0-rc.1 lies inside [1.0,2.0) although 2.0 does
    // not, and 1.0-rc.1 falls short of it. Metadata plays no part, so (1.0,) excludes 1.0+meta
    // just as it excludes 1.0. Open sides admit the extreme versions even though those bounds are
    // reported as not included.
    const Case cases[] = {
        {"[1.0,2.0)", "1.0", true},
        {"[1.0,2.0)", "1.9.9", true},
        {"[1.0,2.0)", "2.0-rc.1", true},
        {"[1.0,2.0)", "2.0", false},
        {"[1.0,2.0)", "1.0-rc.1", false},
        {"[1.0,2.0]", "2.0+meta", true},
        {"(1.0,)", "1.0.0.1", true},
        {"(1.0,)", "1.0+meta", false},
        {"(1.0,)", "2147483647.2147483647.2147483647.2147483647", true},
        {"[1.0,)", "1.0", true},
        {"(,1.0]", "1.0", true},
        {"(,1.0]", "0.0.0.0-0", true},
        {"(,1.0)", "1.0", false},
        {"(,1.0)", "1.0-rc", true},
        {"[1.0]", "1.0", true},
        {"[1.0]", "1.0.0.0", true},
        {"[1.0]", "1.0+x", true},
        {"[1.0]", "1.0.0.1", false},
        {"[1.0]", "1.0-rc", false},
        {"(1.0,2.0)", "1.0", false},
        {"(1.0,2.0)", "1.5", true},
        {"(,0.0.0.0-0)", "0.0.0.0-0", false},
        {"(,0.0.0.0-0)", "0", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VersionRange(c.range).MatchRange(Version(c.version)), c.matches) << c.range << " " << c.version;
    }

    // One matching range is enough: 3.0 misses the first and meets the second, while 2.5 falls in
    // the gap. An empty list matches nothing.
    const QList<VersionRange> ranges = {VersionRange("[1.0,2.0)"), VersionRange("[3.0]")};
    EXPECT_TRUE(VersionRange::MatchVersionRange(Version("3.0"), ranges));
    EXPECT_FALSE(VersionRange::MatchVersionRange(Version("2.5"), ranges));
    EXPECT_FALSE(VersionRange::MatchVersionRange(Version("1.0"), {}));
}

TEST(VersionRange, AnyVersionAndNullRanges)
{
    const VersionRange any(Version(), Version(2147483647, 2147483647, 2147483647, 2147483647, "", ""), true, true);
    EXPECT_TRUE(any.IsMatchAnyVersion());
    EXPECT_FALSE(any.IsNull());
    EXPECT_EQ(any.ToString(), QString("[0.0.0.0-0,%1]").arg(maximalText));
    EXPECT_TRUE(any.MatchRange(Version()));
    EXPECT_TRUE(any.MatchRange(Version(maximalText)));
    // The open upper side is held as not included, so this does not count as the any-version
    // range, which has both extremes included.
    EXPECT_FALSE(VersionRange("[0.0.0.0-0,)").IsMatchAnyVersion());

    const VersionRange null = VersionRange::GetNull();
    EXPECT_TRUE(null.IsNull());
    EXPECT_FALSE(null.IsMatchAnyVersion());
    EXPECT_EQ(null.GetMinimalVersion().ToString(), "0.0.0.0-0");
    EXPECT_EQ(null.GetMaximalVersion().ToString(), "0.0.0.0-0");
    for (const char* v : {"0.0.0.0-0", "0", "1.0", maximalText}) {
        EXPECT_FALSE(null.MatchRange(Version(v))) << v;
    }
    EXPECT_EQ(null.ToString(), "(,0.0.0.0-0)");
    EXPECT_TRUE(null.ToHumanReadableString().isEmpty());

    // Written out and read back, the null range stays the null range.
    const VersionRange reread(null.ToString());
    EXPECT_TRUE(reread.IsNull());
    EXPECT_EQ(reread, null);
    EXPECT_TRUE(reread.ToHumanReadableString().isEmpty());
    // The release 00 equals 0 as a number, so this bound is the minimal version too.
    EXPECT_TRUE(VersionRange("(,0-00)").IsNull());

    // Starting with both bounds included lets a leftover flag or bound show up in the comparison
    // with null.
    VersionRange cleared("[1.0,2.0]");
    cleared.SetToNull();
    EXPECT_TRUE(cleared.IsNull());
    EXPECT_EQ(cleared, null);
}

TEST(VersionRange, EqualityIgnoresHowBoundsWereWritten)
{
    EXPECT_EQ(VersionRange("[1.0,2.0)"), VersionRange("[1.0.0.0,2.0.0.0)"));
    EXPECT_EQ(VersionRange("[1.0+a,2.0)"), VersionRange("[1.0+b,2.0)"));
    EXPECT_NE(VersionRange("[1.0,2.0)"), VersionRange("[1.0,2.0]"));
    EXPECT_NE(VersionRange("[1.0,2.0)"), VersionRange("(1.0,2.0)"));
    EXPECT_NE(VersionRange("[1.0,2.0)"), VersionRange("[1.0,2.1)"));
    // The open markers are not compared.
    EXPECT_EQ(VersionRange("(,2.0)"), VersionRange(Version(), Version("2.0"), false, false));
}

TEST(VersionRange, DescribedByTranslationKeys)
{
    struct Case {
        const char* range;
        const char* described; // untranslated: the key with its values filled in
    };
    const Case cases[] = {
        {"[1.5]", "[VersionRangeExactVersion|Version[1.5]]"},
        {"(,2.0]", "[VersionRangeMaximalVersionInclusive|MaximalVersion[2.0]]"},
        {"(,2.0)", "[VersionRangeMaximalVersionExclusive|MaximalVersion[2.0]]"},
        {"[1.0,)", "[VersionRangeMinimalVersionInclusive|MinimalVersion[1.0]]"},
        {"(1.0,)", "[VersionRangeMinimalVersionExclusive|MinimalVersion[1.0]]"},
        {"[1.0,2.0]", "[VersionRangeExactRangeInclusive|MinimalVersion[1.0]|MaximalVersion[2.0]]"},
        {"(1.0,2.0)", "[VersionRangeExactRangeExclusive|MinimalVersion[1.0]|MaximalVersion[2.0]]"},
        {"[1.0,2.0)", "[VersionRangeExactRangeMinimalVersionInclusiveMaximalVersionExclusive|MinimalVersion[1.0]|"
                      "MaximalVersion[2.0]]"},
        {"(1.0,2.0]", "[VersionRangeExactRangeMinimalVersionExclusiveMaximalVersionInclusive|MinimalVersion[1.0]|"
                      "MaximalVersion[2.0]]"},
        // The open markers decide, not the bound values.
        {"[0.0.0.0-0,2.0]", "[VersionRangeExactRangeInclusive|MinimalVersion[0.0.0.0-0]|MaximalVersion[2.0]]"},
        {"(0.0.0.0-0,2.0]",
         "[VersionRangeExactRangeMinimalVersionExclusiveMaximalVersionInclusive|MinimalVersion[0.0.0.0-0]|"
         "MaximalVersion[2.0]]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VersionRange(c.range).ToHumanReadableString(), c.described) << c.range;
    }
}

} // namespace
