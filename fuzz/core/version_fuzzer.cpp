// Random texts as versions: no crash; a version prints back to an equal
// version with the same text; acceptance agrees with the grammar's regular
// expression; two versions from one input compare consistently.
//
// The expression is only asked about texts of a length a version can have:
// on very long texts the matcher runs out of its own stack and answers "no
// match", which is no statement about the grammar.

#include "core/core_exception.h"
#include "core/version.h"

#include <QRegularExpression>

#include <cstddef>
#include <cstdint>
#include <optional>

using ZolvaInstaller::Core::LogicErrorException;
using ZolvaInstaller::Core::Version;

namespace {

const QRegularExpression& Grammar()
{
    static const QRegularExpression grammar = [] {
        QRegularExpression expression(
            R"(^([0-9]\d*)(\.([0-9]\d*))?(\.([0-9]\d*))?(\.([0-9]\d*))?(?:-((?:[0-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*)(?:\.(?:[0-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*))*))?(?:\+([0-9a-zA-Z-]+(?:\.[0-9a-zA-Z-]+)*))?$)");
        expression.optimize();
        return expression;
    }();
    return grammar;
}

// Longer texts are still parsed and printed back, but not compared with the
// expression.
constexpr qsizetype oracleLength = 1024;

void Check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

// Whether the grammar's expression accepts the text; nothing for a text too
// long to ask it about.
std::optional<bool> Accepted(const QString& cleaned)
{
    Check(Grammar().isValid());
    if (cleaned.size() > oracleLength) {
        return std::nullopt;
    }
    return Grammar().match(cleaned).hasMatch();
}

std::optional<Version> Parse(const QString& text)
{
    const QString cleaned = text.simplified().remove(' ');
    try {
        Version version(text);
        Check(Accepted(cleaned).value_or(true));
        return version;
    } catch (const LogicErrorException& e) {
        // Only a number too large for an int fails inside the grammar.
        const bool tooLarge = e.GetReason().startsWith("Failed to convert '");
        Check(Accepted(cleaned).value_or(tooLarge) == tooLarge);
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = input.indexOf(u'|');
    const QString firstText = split < 0 ? input : input.left(split);
    const std::optional<Version> first = Parse(firstText);
    if (first) {
        const QString printed = first->ToString();
        const Version again(printed);
        Check(again == *first);
        Check(again.ToString() == printed);
        Check(!(again < *first) && !(again > *first));
    }
    if (split < 0) {
        return 0;
    }
    const std::optional<Version> second = Parse(input.mid(split + 1));
    if (first && second) {
        const Version& a = *first;
        const Version& b = *second;
        Check((a < b) + (a == b) + (a > b) == 1);
        Check((a < b) == (b > a));
        Check((a == b) == (b == a));
        Check((a <= b) == !(a > b));
    }
    return 0;
}
