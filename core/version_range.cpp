/*
 * Turns interval text into two bounds and decides whether a version lies between them. The text
 * constructor strips blanks, checks the overall shape, reads the lower and then the upper bound,
 * and checks their order last. Each side has an included flag and an open flag; parsing sets the
 * open flag where a bound is left out, and matching then skips that side. An open side still holds
 * the lowest or the maximal version, so ordering, equality and hashing work on two real bounds.
 */
#include "core/version_range.h"

#include "core/core_exception.h"
#include "core/user_visible_strings_base.h"
#include "core/version_grammar_p.h"

#include <limits>

namespace ZolvaInstaller::Core {

namespace {

const char* const greaterText = "Invalid version range format, minimal version is greater than maximal version";
const char* const equalText =
    "Invalid version range format, minimal version is equal to maximal version, but not both bounds are included";

// The upper end of a range that is open at the top.
const Version& MaximalVersion()
{
    constexpr int largest = std::numeric_limits<int>::max();
    // The label is left empty because a labelled version ranks below an unlabelled one with the
    // same numbers. The static is built on the first call and shared by later ones.
    static const Version maximal(largest, largest, largest, largest, QString(), QString());
    return maximal;
}

bool IsVersionOrEmpty(QStringView text)
{
    return text.isEmpty() || VersionGrammar::IsVersion(text);
}

// An opening bracket, an optional version, an optional comma, an optional
// version and a closing bracket. Without a comma the two versions may stand
// side by side; the text between the brackets is then read as one version,
// which fails with the version's own error.
bool HasRangeShape(QStringView text)
{
    // The size is tested first because front() and back() need a non-empty text.
    if (text.size() < 2 || (text.front() != u'[' && text.front() != u'(') ||
        (text.back() != u']' && text.back() != u')')) {
        return false;
    }
    const QStringView inner = text.sliced(1, text.size() - 2);
    const qsizetype comma = inner.indexOf(u',');
    if (comma < 0) {
        return IsVersionOrEmpty(inner) || VersionGrammar::IsTwoVersions(inner);
    }
    const QStringView upper = inner.sliced(comma + 1);
    return upper.indexOf(u',') < 0 && IsVersionOrEmpty(inner.first(comma)) && IsVersionOrEmpty(upper);
}

} // namespace

VersionRange::VersionRange(const QString& text)
{
    const QString cleaned = VersionGrammar::Clean(text);
    if (!HasRangeShape(cleaned)) {
        throw LogicErrorException("Incorrect version range format: " + cleaned);
    }
    minimalVersionIncluded = cleaned.front() == u'[';
    maximalVersionIncluded = cleaned.back() == u']';

    // These views point into cleaned, so it must stay alive and unchanged until the bounds have
    // been copied out with toString().
    const QStringView inner = QStringView(cleaned).sliced(1, cleaned.size() - 2);
    const qsizetype comma = inner.indexOf(u',');
    const QStringView lower = comma < 0 ? inner : inner.first(comma);
    const QStringView upper = comma < 0 ? QStringView() : inner.sliced(comma + 1);
    const auto fail = [&cleaned](const char* reason) {
        throw LogicErrorException(QString::fromLatin1(reason) + cleaned);
    };
    // Without a comma the text names one exact version, which needs both square brackets: [1.5]
    // passes, [1.5) and (1.5) do not.
    if (comma < 0 && !(minimalVersionIncluded && maximalVersionIncluded)) {
        fail("Invalid version range format, version range specified incorrectly: ");
    }
    // Refusing (,) keeps at most one side open, so matching always has a bound to compare with.
    if (comma >= 0 && lower.isEmpty() && upper.isEmpty()) {
        fail("Invalid version range format, version range specified incorrectly: ");
    }

    if (!lower.isEmpty()) {
        minimalVersion = Version(lower.toString());
    } else if (minimalVersionIncluded) {
        fail("Invalid version range format, minimal version included, but not defined: ");
    } else {
        minimalVersionOpen = true;
    }

    if (comma < 0) {
        // One version serves as both bounds, so [1.5] passes the order checks and matches whatever
        // compares equal to it, 1.5.0 included.
        maximalVersion = minimalVersion;
    } else if (!upper.isEmpty()) {
        maximalVersion = Version(upper.toString());
    } else if (maximalVersionIncluded) {
        fail("Invalid version range format, maximal version included, but not defined: ");
    } else {
        // The stored bound serves the order checks and the getter; the flag makes MatchRange
        // ignore it, so the maximal version itself matches [1.0,).
        maximalVersion = MaximalVersion();
        maximalVersionOpen = true;
    }

    // "Everything below the lowest version" is how the range that matches
    // nothing is written.
    if (minimalVersionOpen && !maximalVersionIncluded && maximalVersion.IsMinimal()) {
        *this = GetNull();
        // The null range has equal bounds that are both excluded, which the last check below would
        // reject.
        return;
    }
    if (minimalVersion > maximalVersion) {
        fail("Invalid version range format, minimal version is greater than maximal version: ");
    }
    // Unwritten numbers count as 0, so [1.0,1.0.0] is accepted as one version and [1.0,1.0.0) is
    // refused, since nothing could match it.
    if (minimalVersion == maximalVersion && !(minimalVersionIncluded && maximalVersionIncluded)) {
        fail("Invalid version range format, minimal version is equal to maximal version, but not both bounds are "
             "included: ");
    }
}

VersionRange::VersionRange(const Version& minimal, const Version& maximal, bool minimalIncluded, bool maximalIncluded)
    : minimalVersion(minimal), maximalVersion(maximal), minimalVersionIncluded(minimalIncluded),
      maximalVersionIncluded(maximalIncluded)
{
    if (minimalVersion > maximalVersion) {
        throw LogicErrorException(greaterText);
    }
    if (minimalVersion == maximalVersion && !(minimalVersionIncluded && maximalVersionIncluded)) {
        throw LogicErrorException(equalText);
    }
}

bool VersionRange::IsMatchAnyVersion() const
{
    // The bounds and their inclusion decide, not the open flags: [0-0,) gives false because its
    // upper side is not included, although no version falls outside it.
    return minimalVersionIncluded && minimalVersion.IsMinimal() && maximalVersionIncluded && maximalVersion.IsMaximal();
}

bool VersionRange::MatchRange(const Version& version) const
{
    const auto aboveLower = [&] {
        return minimalVersionIncluded ? minimalVersion <= version : minimalVersion < version;
    };
    const auto belowUpper = [&] {
        return maximalVersionIncluded ? version <= maximalVersion : version < maximalVersion;
    };
    if (minimalVersionOpen) {
        return belowUpper();
    }
    if (maximalVersionOpen) {
        return aboveLower();
    }
    return aboveLower() && belowUpper();
}

bool VersionRange::MatchVersionRange(const Version& version, const QList<VersionRange>& ranges)
{
    for (const VersionRange& range : ranges) {
        if (range.MatchRange(version)) {
            return true;
        }
    }
    return false;
}

QString VersionRange::ToString() const
{
    const bool sameVersions = minimalVersion == maximalVersion;
    QString text;
    if (minimalVersionIncluded) {
        text += u'[' + minimalVersion.ToString();
    } else {
        text += u'(';
        if (!minimalVersion.IsMinimal() && !minimalVersionOpen) {
            text += minimalVersion.ToString();
        }
    }
    if (!(minimalVersionIncluded && maximalVersionIncluded && sameVersions)) {
        text += u',';
    }
    if (maximalVersionIncluded) {
        if (!sameVersions) {
            text += maximalVersion.ToString();
        }
        text += u']';
    } else {
        // An upper bound with the largest numbers but a release label is
        // below the maximal version and must be written out.
        if (maximalVersion != MaximalVersion() && !maximalVersionOpen) {
            text += maximalVersion.ToString();
        }
        text += u')';
    }
    return text;
}

QString VersionRange::ToHumanReadableString() const
{
    const bool sameVersions = minimalVersion == maximalVersion;
    const auto describe = [](const char* key, const Version& first) {
        return UserVisibleStringsBase::Translate(key).arg(first.ToString());
    };
    const auto describeBoth = [this](const char* key) {
        return UserVisibleStringsBase::Translate(key).arg(minimalVersion.ToString(), maximalVersion.ToString());
    };
    using Keys = UserVisibleStringsBase;
    if (minimalVersionIncluded && maximalVersionIncluded && sameVersions) {
        return describe(Keys::VersionRangeExactVersion, minimalVersion);
    }
    if (minimalVersionOpen) {
        return describe(maximalVersionIncluded ? Keys::VersionRangeMaximalVersionInclusive
                                               : Keys::VersionRangeMaximalVersionExclusive,
                        maximalVersion);
    }
    if (maximalVersionOpen) {
        return describe(minimalVersionIncluded ? Keys::VersionRangeMinimalVersionInclusive
                                               : Keys::VersionRangeMinimalVersionExclusive,
                        minimalVersion);
    }
    // Equal bounds that are not both included are left only in the null range, which has no
    // description.
    if (sameVersions) {
        return QString();
    }
    if (minimalVersionIncluded) {
        return describeBoth(maximalVersionIncluded
                                ? Keys::VersionRangeExactRangeInclusive
                                : Keys::VersionRangeExactRangeMinimalVersionInclusiveMaximalVersionExclusive);
    }
    return describeBoth(maximalVersionIncluded
                            ? Keys::VersionRangeExactRangeMinimalVersionExclusiveMaximalVersionInclusive
                            : Keys::VersionRangeExactRangeExclusive);
}

size_t qHash(const VersionRange& range, size_t seed) noexcept
{
    return qHashMulti(seed, range.GetMinimalVersion(), range.GetMaximalVersion(), range.IsMinimalVersionIncluded(),
                      range.IsMaximalVersionIncluded());
}

bool operator==(const VersionRange& a, const VersionRange& b)
{
    // The open flags take no part, so a parsed [1.0,) equals a range built from 1.0 and the
    // maximal version with the upper bound excluded. qHash uses the same four values and has to
    // change together with this test.
    return a.minimalVersion == b.minimalVersion && a.maximalVersion == b.maximalVersion &&
           a.minimalVersionIncluded == b.minimalVersionIncluded && a.maximalVersionIncluded == b.maximalVersionIncluded;
}

bool VersionRange::IsNull() const
{
    return minimalVersion.IsMinimal() && maximalVersion.IsMinimal() && !minimalVersionIncluded &&
           !maximalVersionIncluded;
}

void VersionRange::SetToNull()
{
    minimalVersion = Version();
    maximalVersion = Version();
    minimalVersionIncluded = false;
    maximalVersionIncluded = false;
}

VersionRange VersionRange::GetNull()
{
    // The bounds constructor refuses equal excluded bounds, so a valid range is built first and
    // then emptied. Its open flags are false, and no version is both above and below the lowest
    // one.
    VersionRange range(Version(), MaximalVersion(), true, true);
    range.SetToNull();
    return range;
}

} // namespace ZolvaInstaller::Core
