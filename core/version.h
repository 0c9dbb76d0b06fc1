#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <compare>
#include <cstdint>

namespace ZolvaInstaller::Core {

// A product, package or tool version: up to four dot-separated numbers (major,
// minor, update, build), an optional release label after "-" and optional
// metadata after "+", as in 01.2.0-rc.1+b7.
//
// A version prints back the way it was written (leading zeros and the count
// of numbers kept), while comparisons look only at the values: numbers that
// were not written count as 0, and metadata is ignored. A version without a
// release label ranks above every labelled version with the same numbers.
// The order is total and agrees with equality.
class Version {
public:
    // One release label and its precedence: the label's dot-separated pieces
    // are compared from the left, numeric pieces by value, other pieces by
    // their text, and a numeric piece ranks below any other. An empty label
    // ranks above every non-empty one.
    class Release {
    public:
        explicit Release(const QString& label) : label(label) {}

        QString GetLabel() const { return label; }

        // -1, 0 or 1 as `x` is below, equal to or above `y`.
        static int Compare(QStringView x, QStringView y);

        friend bool operator==(const Release& a, const Release& b) { return Compare(a.label, b.label) == 0; }
        friend std::weak_ordering operator<=>(const Release& a, const Release& b)
        {
            return Compare(a.label, b.label) <=> 0;
        }

    private:
        QString label;
    };

    // The default version 0.0.0.0-0, the lowest of all.
    Version();
    // Parses a version text; blanks anywhere in it are ignored. Throws
    // LogicErrorException for a text that is not a version.
    explicit Version(const QString& text);
    // Versions from numbers; the texts are validated as by SetRelease and
    // SetMetadata (an empty text stands for none). Throws LogicErrorException
    // for a negative number or an invalid text.
    Version(int major, const QString& release, const QString& metadata);
    Version(int major, int minor, const QString& release, const QString& metadata);
    Version(int major, int minor, int update, const QString& release, const QString& metadata);
    Version(int major, int minor, int update, int build, const QString& release, const QString& metadata);

    int GetMajor() const { return numbers[0]; }
    int GetMinor() const { return numbers[1]; }
    int GetUpdate() const { return numbers[2]; }
    int GetBuild() const { return numbers[3]; }
    QString GetRelease() const { return release; }
    QString GetMetaData() const { return metadata; }

    // Replace the release label or the metadata; an empty text leaves them
    // as they are. Throw LogicErrorException for an invalid text.
    void SetRelease(const QString& text);
    void SetMetadata(const QString& text);

    // The numbers as they were given, then "-" and the release, then "+" and
    // the metadata, leaving out what is empty.
    QString ToString() const;
    // Major and minor only.
    QString ToShortString() const;

    // All numbers 0 and a release label that reads as the integer 0.
    bool IsMinimal() const;
    // All numbers 2147483647, whatever the release.
    bool IsMaximal() const;
    // All numbers 0 and no release label, or one that reads as 0.
    bool IsNull() const;

    friend bool operator==(const Version& a, const Version& b) { return Compare(a, b) == 0; }
    friend std::weak_ordering operator<=>(const Version& a, const Version& b) { return Compare(a, b) <=> 0; }

    // The value of a decimal text; throws LogicErrorException when it is not
    // an int.
    static int StringToInt(const QString& text);
    // Reads an Eclipse plug-in version (major.minor.micro.qualifier): up to
    // three leading numbers, the rest becomes the release with "_" read as ".".
    static Version ConvertFromEclipseVersion(const QString& text);

private:
    Version(const std::array<int, 4>& given, int count, const QString& release, const QString& metadata);
    static int Compare(const Version& a, const Version& b);

    int numbers[4] = {0, 0, 0, 0};
    // The numbers as written, kept only when that differs from their decimal
    // form (leading zeros); null otherwise.
    QString writtenNumbers;
    QString release;
    QString metadata;
    std::uint8_t numberCount = 4; // how many numbers were given, 1 to 4
};

// The version of the installer system itself.
Version GetSdkVersion();

// Agrees with ==: versions that compare equal hash alike (unwritten numbers
// as 0, release pieces by value, metadata ignored).
size_t qHash(const Version& version, size_t seed = 0) noexcept;

} // namespace ZolvaInstaller::Core
