#pragma once

#include "core/version.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::Core {

// An interval of versions in bracket notation: "[" includes a bound, "("
// excludes it, and a bound left out leaves that side open, as in [1.0,2.0),
// (,2.0] or [1.0,). A single version in square brackets, [1.5], is exactly
// that version.
class VersionRange {
public:
    // Parses bracket notation; blanks anywhere are ignored. Throws
    // LogicErrorException for a text that is not a range (a bound's own
    // version error passes through).
    explicit VersionRange(const QString& text);
    // Takes the bounds as they are, neither side open. Throws
    // LogicErrorException when minimal > maximal, or when they are equal and
    // not both included.
    VersionRange(const Version& minimal, const Version& maximal, bool minimalIncluded, bool maximalIncluded);

    // The bounds; an open side gives the default (lowest) or the maximal
    // version.
    Version GetMinimalVersion() const { return minimalVersion; }
    Version GetMaximalVersion() const { return maximalVersion; }
    bool IsMinimalVersionIncluded() const { return minimalVersionIncluded; }
    bool IsMaximalVersionIncluded() const { return maximalVersionIncluded; }

    // From the lowest version to the maximal one, both included.
    bool IsMatchAnyVersion() const;
    bool MatchRange(const Version& version) const;
    // Whether one of `ranges` matches; false for an empty list.
    static bool MatchVersionRange(const Version& version, const QList<VersionRange>& ranges);

    // Bracket notation; parsing it gives an equal range.
    QString ToString() const;
    // A translated description, or an empty text for a range that matches
    // nothing.
    QString ToHumanReadableString() const;

    // Bounds equal as versions and the same inclusion on both sides.
    friend bool operator==(const VersionRange& a, const VersionRange& b);

    // The range that matches nothing: both bounds the lowest version, both
    // excluded.
    bool IsNull() const;
    void SetToNull();
    static VersionRange GetNull();

private:
    Version minimalVersion;
    Version maximalVersion;
    bool minimalVersionIncluded = false;
    bool minimalVersionOpen = false;
    bool maximalVersionIncluded = false;
    bool maximalVersionOpen = false;
};

// Agrees with ==.
size_t qHash(const VersionRange& range, size_t seed = 0) noexcept;

} // namespace ZolvaInstaller::Core
