/*
 * Parses, prints, orders and hashes versions made of numbers, an optional "-release" label and
 * optional "+metadata". A text is cleaned and checked by VersionGrammar before it is cut up, so
 * the cutting code can rely on its form. Comparing and hashing read labels through the same Pieces
 * and ReadInt, which keeps the hashes of equal versions equal; a change to one must be made to the
 * other. Numbers are held as ints, and their original spelling is kept only where printing the
 * ints would lose it.
 */
#include "core/version.h"

#include "core/core_exception.h"
#include "core/version_grammar_p.h"

#include <QStringList>

#include <limits>

namespace ZolvaInstaller::Core {

namespace {

using VersionGrammar::IsDigit;
using VersionGrammar::IsIdentifierCharacter;

// Reads `piece` as Qt's toInt in base 10 does: an optional "-", decimal
// digits, within the int range. Pieces of version texts are read without a
// copy; anything unusual goes to Qt itself.
bool ReadInt(QStringView piece, int& value)
{
    qsizetype i = 0;
    const bool negative = !piece.isEmpty() && piece[0] == u'-';
    if (negative) {
        i = 1;
    }
    // Neither an empty piece nor a lone "-" is a number.
    if (i == piece.size()) {
        return false;
    }
    // 2147483648, the magnitude of the lowest int and one more than the highest.
    constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
    qint64 magnitude = 0;
    for (; i < piece.size(); ++i) {
        const char16_t c = piece[i].unicode();
        if (!IsDigit(c)) {
            // An identifier character that is no digit cannot be part of a decimal number here, so
            // the common label pieces such as "rc" are refused without asking Qt. A space, which
            // toInt skips at either end, is an example of what goes to Qt.
            if (IsIdentifierCharacter(c)) {
                return false;
            }
            bool ok = false;
            value = piece.toInt(&ok, 10);
            return ok;
        }
        // Growth stops once the limit is passed, so digits without end cannot overflow: the
        // largest value reached is 2147483648 * 10 + 9. The loop still runs on, to look at the
        // remaining characters.
        if (magnitude <= limit) {
            magnitude = magnitude * 10 + (c - u'0');
        }
    }
    // "-2147483648" equals the limit and passes; "2147483648" exceeds limit - 1 and fails.
    if (magnitude > (negative ? limit : limit - 1)) {
        return false;
    }
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

// "00" and "-0" read as zero; an empty text and "0.0" do not, as neither is a single number.
bool ReadsAsZero(QStringView text)
{
    int value = 0;
    return ReadInt(text, value) && value == 0;
}

// The dot-separated pieces of a release label, empty pieces skipped.
class Pieces {
public:
    explicit Pieces(QStringView text) : text(text) {}

    // For "a..b" this yields "a", then "b". Pieces are views into the text given to the
    // constructor, which must outlive them.
    bool Next(QStringView& piece)
    {
        while (position < text.size()) {
            qsizetype end = text.indexOf(u'.', position);
            if (end < 0) {
                end = text.size();
            }
            piece = text.sliced(position, end - position);
            position = end + 1;
            if (!piece.isEmpty()) {
                return true;
            }
        }
        return false;
    }

private:
    QStringView text;
    qsizetype position = 0;
};

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

[[noreturn]] void ThrowFormatError(const QString& text)
{
    throw LogicErrorException("Incorrect version format: " + text);
}

// The value of one number of a version text (ASCII digits only).
int NumberValue(QStringView digits)
{
    int value = 0;
    // With digits only, the one way to fail is a number beyond the int range, such as
    // "2147483648".
    if (!ReadInt(digits, value)) {
        throw LogicErrorException(QString("Failed to convert '%1' to integer.").arg(digits));
    }
    return value;
}

// The cleaned form of a release label or metadata; throws when the grammar
// refuses it.
QString CheckedComponent(const QString& text, bool (*accepts)(QStringView), const char* component)
{
    const QString cleaned = VersionGrammar::Clean(text);
    if (!accepts(cleaned)) {
        throw LogicErrorException(QString("Incorrect %1 version component format: ").arg(component) + cleaned);
    }
    return cleaned;
}

} // namespace

// Compares piece by piece until one pair differs: numbers by value, texts by character code, a
// number below a text. So "rc.2" ranks below "rc.10" and "1" below "alpha". The result is -1, 0 or
// 1.
int Version::Release::Compare(QStringView x, QStringView y)
{
    if (x == y) {
        return 0;
    }
    Pieces xs(x);
    Pieces ys(y);
    QStringView px;
    QStringView py;
    bool hasX = xs.Next(px);
    bool hasY = ys.Next(py);
    if (!hasX || !hasY) {
        // No label at all ranks above any label.
        return hasX == hasY ? 0 : (hasX ? -1 : 1);
    }
    while (hasX && hasY) {
        int vx = 0;
        int vy = 0;
        const bool numericX = ReadInt(px, vx);
        const bool numericY = ReadInt(py, vy);
        if (numericX && numericY) {
            if (vx != vy) {
                return vx > vy ? 1 : -1;
            }
        } else if (numericX != numericY) {
            return numericX ? -1 : 1;
        } else if (const int byText = px.compare(py, Qt::CaseSensitive)) {
            return Sign(byText);
        }
        hasX = xs.Next(px);
        hasY = ys.Next(py);
    }
    // All shared pieces were equal, so the longer label ranks higher: "rc" is below "rc.1".
    return hasX ? 1 : (hasY ? -1 : 0);
}

// The label "0" ranks this version below one with the same numbers and no label, and below one
// with a text label.
Version::Version() : writtenNumbers(), release(QStringLiteral("0")) {}

Version::Version(const QString& text)
{
    const QString cleaned = VersionGrammar::Clean(text);
    if (!VersionGrammar::IsVersion(cleaned)) {
        ThrowFormatError(cleaned);
    }
    const QStringView view(cleaned);
    // Numbers hold only digits and dots, a release no "+".
    qsizetype numbersEnd = 0;
    while (numbersEnd < view.size() && view[numbersEnd] != u'-' && view[numbersEnd] != u'+') {
        ++numbersEnd;
    }
    const QStringView numbersText = view.first(numbersEnd);
    bool asDecimal = true;
    numberCount = 0;
    Pieces pieces(numbersText);
    for (QStringView digits; pieces.Next(digits);) {
        // There is no bounds check here: the loop relies on IsVersion to admit no more numbers
        // than the array holds.
        numbers[numberCount++] = NumberValue(digits);
        // A leading zero would be lost in the int: "1.02" would print as "1.2". A plain "0" has a
        // single digit and is fine.
        asDecimal = asDecimal && (digits.size() == 1 || digits[0] != u'0');
    }
    if (!asDecimal) {
        writtenNumbers = numbersText.toString();
    }
    // Searched first because it ends the release. In "1.2-rc-1+b" the numbers end at 3 and the "+"
    // is at 8, so the release is the 4 characters from 4 on, "rc-1", and the metadata is "b".
    qsizetype metadataStart = view.indexOf(u'+', numbersEnd);
    if (metadataStart < 0) {
        metadataStart = view.size();
    } else {
        metadata = view.sliced(metadataStart + 1).toString();
    }
    // In "1.2+a-b" the numbers end at the "+", so the later "-" belongs to the metadata and starts
    // no release.
    if (numbersEnd < view.size() && view[numbersEnd] == u'-') {
        release = view.sliced(numbersEnd + 1, metadataStart - numbersEnd - 1).toString();
    }
}

// The other number constructors end up here. `count` says how many of the four values were given
// and decides how many ToString prints, so 1 and 1.0 stay distinct in print.
Version::Version(const std::array<int, 4>& given, int count, const QString& release, const QString& metadata)
    : numberCount(static_cast<std::uint8_t>(count))
{
    for (int i = 0; i < count; ++i) {
        // ToString prints the numbers as unsigned values, so a negative one must not get in.
        if (given[i] < 0) {
            throw LogicErrorException("Incorrect version format, version component can not be negative");
        }
        numbers[i] = given[i];
    }
    SetRelease(release);
    SetMetadata(metadata);
}

Version::Version(int major, const QString& release, const QString& metadata)
    : Version({major, 0, 0, 0}, 1, release, metadata)
{
}

Version::Version(int major, int minor, const QString& release, const QString& metadata)
    : Version({major, minor, 0, 0}, 2, release, metadata)
{
}

Version::Version(int major, int minor, int update, const QString& release, const QString& metadata)
    : Version({major, minor, update, 0}, 3, release, metadata)
{
}

Version::Version(int major, int minor, int update, int build, const QString& release, const QString& metadata)
    : Version({major, minor, update, build}, 4, release, metadata)
{
}

void Version::SetRelease(const QString& text)
{
    // An empty text means that no label was given: the member keeps its initial value, and the
    // grammar is not asked.
    if (!text.isEmpty()) {
        release = CheckedComponent(text, VersionGrammar::IsRelease, "release");
    }
}

void Version::SetMetadata(const QString& text)
{
    if (!text.isEmpty()) {
        metadata = CheckedComponent(text, VersionGrammar::IsMetadata, "metadata");
    }
}

QString Version::ToString() const
{
    // Numbers are written straight into the result, which is allocated once.
    char16_t digits[4 * 11 + 3];
    qsizetype digitCount = 0;
    if (writtenNumbers.isNull()) {
        for (int i = 0; i < numberCount; ++i) {
            if (i > 0) {
                digits[digitCount++] = u'.';
            }
            // Ten places hold the digits of the largest int, 2147483647. Digits come out lowest
            // first, 120 as 0, 2, 1, and are copied backwards below. The test for length 0 makes
            // the number 0 print one digit.
            char16_t reversed[10];
            int length = 0;
            for (unsigned value = unsigned(numbers[i]); length == 0 || value > 0; value /= 10) {
                reversed[length++] = char16_t(u'0' + value % 10);
            }
            while (length > 0) {
                digits[digitCount++] = reversed[--length];
            }
        }
    }
    const QStringView numbersText = writtenNumbers.isNull() ? QStringView(digits, digitCount) : writtenNumbers;
    QString text;
    text.reserve(numbersText.size() + release.size() + metadata.size() + 2);
    text.append(numbersText);
    if (!release.isEmpty()) {
        text += u'-';
        text += release;
    }
    if (!metadata.isEmpty()) {
        text += u'+';
        text += metadata;
    }
    return text;
}

QString Version::ToShortString() const
{
    // Keeps the written form here as well: "1.02.3" gives "1.02".
    if (!writtenNumbers.isNull()) {
        return writtenNumbers.section(u'.', 0, 1);
    }
    QString text = QString::number(numbers[0]);
    if (numberCount > 1) {
        text += u'.' + QString::number(numbers[1]);
    }
    return text;
}

bool Version::IsMinimal() const
{
    // Unlike IsNull, this needs a label that reads as zero: "0.0-0" is minimal, while zeros
    // without a label are only null, since a missing label ranks above "0".
    return numbers[0] == 0 && numbers[1] == 0 && numbers[2] == 0 && numbers[3] == 0 && ReadsAsZero(release);
}

bool Version::IsMaximal() const
{
    constexpr int largest = std::numeric_limits<int>::max();
    // The release label is not looked at, although it still counts in Compare.
    return numbers[0] == largest && numbers[1] == largest && numbers[2] == largest && numbers[3] == largest;
}

bool Version::IsNull() const
{
    return numbers[0] == 0 && numbers[1] == 0 && numbers[2] == 0 && numbers[3] == 0 &&
           (release.isEmpty() || ReadsAsZero(release));
}

size_t qHash(const Version& version, size_t seed) noexcept
{
    // Mixes the hash so far into each step, so the order of the values counts.
    const auto combine = [](size_t hash, size_t value) {
        return hash ^ (value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2));
    };
    for (const int number : {version.GetMajor(), version.GetMinor(), version.GetUpdate(), version.GetBuild()}) {
        seed = combine(seed, ::qHash(number));
    }
    // As Release::Compare reads a label: empty pieces skipped, numeric
    // pieces by value, other pieces by their text.
    const QString release = version.GetRelease();
    Pieces pieces(release);
    QStringView piece;
    while (pieces.Next(piece)) {
        int value = 0;
        // The 1 or 2 mixed in first keeps numbers and texts apart. The labels "01" and "1" hash
        // alike, as Compare finds them equal.
        seed = ReadInt(piece, value) ? combine(combine(seed, 1), ::qHash(value))
                                     : combine(combine(seed, 2), ::qHash(piece));
    }
    return seed;
}

// Metadata and the written form of the numbers do not count: "1.02+a" equals "1.2+b". qHash leaves
// them out for the same reason.
int Version::Compare(const Version& a, const Version& b)
{
    for (int i = 0; i < 4; ++i) {
        if (a.numbers[i] != b.numbers[i]) {
            return a.numbers[i] > b.numbers[i] ? 1 : -1;
        }
    }
    return Release::Compare(a.release, b.release);
}

int Version::StringToInt(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok) {
        throw LogicErrorException(QString("Failed to convert '%1' to integer.").arg(text));
    }
    return value;
}

// Takes up to three leading numbers and turns the rest into the release label, with "_" replaced
// by ".". "3.8.1.v2012_10" gives the numbers 3, 8, 1 and the label "v2012.10"; in "4.2.M1" the
// numbers stop at "M1", which becomes the label.
Version Version::ConvertFromEclipseVersion(const QString& text)
{
    const QStringList pieces = text.split(u'.', Qt::SkipEmptyParts);
    std::array<int, 4> given = {0, 0, 0, 0};
    int count = 0;
    while (count < pieces.size() && count < 3) {
        bool ok = false;
        given[count] = pieces[count].toInt(&ok, 10);
        if (!ok) {
            break;
        }
        ++count;
    }
    if (count == 0) {
        ThrowFormatError(text);
    }
    QString qualifier;
    if (count < pieces.size()) {
        qualifier = pieces.mid(count).join(u'.').replace(u'_', u'.');
    }
    // This constructor checks the label against the grammar and refuses a negative number, which
    // toInt above lets through.
    return Version(given, count, qualifier, QString());
}

Version GetSdkVersion()
{
    return Version(4, 3, 2, 886, QString(), QString());
}

} // namespace ZolvaInstaller::Core
