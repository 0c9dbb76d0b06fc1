// Random texts as versions: no crash; a version prints back to an equal
// version with the same text; acceptance agrees with the grammar's regular
// expression; two versions from one input compare consistently.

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

void Check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

std::optional<Version> Parse(const QString& text)
{
    const QString cleaned = text.simplified().remove(' ');
    try {
        Version version(text);
        Check(Grammar().match(cleaned).hasMatch());
        return version;
    } catch (const LogicErrorException& e) {
        // Only a number too large for an int fails inside the grammar.
        Check(Grammar().match(cleaned).hasMatch() == e.GetReason().startsWith("Failed to convert '"));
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
