/*
 * Translates bracketed message keys through Qt and checks keys and translations for their form.
 * Translate calls neither check, so a malformed key or translation shows up only where the checks
 * are run. The check of a translation relies on a key that has passed the key check, since it
 * takes the number of percent signs as the number of markers. Both checks stop at the first fault
 * and log it.
 */
#include "core/user_visible_strings_base.h"

#include "core/log/log.h"

#include <QCoreApplication>
#include <QRegExp>
#include <QRegularExpression>

#include <vector>

namespace ZolvaInstaller::Core {

namespace {

// "[Key|Name[%1]|Other[%2]]": a key of letters and digits, then argument parts.
QRegExp LiteralSyntax()
{
    // A marker has one or two digits, so a key can number at most 99 values. The argument parts
    // may be missing altogether, as in "[Key]".
    QRegExp syntax(R"(\[[a-zA-Z0-9]+(?:\|[a-zA-Z0-9]+\[\%(?:\d{1,2})\])*\])", Qt::CaseSensitive, QRegExp::RegExp);
    syntax.setMinimal(true);
    return syntax;
}

} // namespace

QString UserVisibleStringsBase::Translate(const char* literal)
{
    const QString text = QCoreApplication::translate(translationContext, literal, nullptr, -1);
    // Qt hands back the source text when it finds no translation, so an equal result is taken as a
    // missing one.
    if (text == QLatin1String(literal)) {
        Log::LogWarning("UserVisibleStringsBase: No translation for literal \"{}\" provided",
                        QString::fromUtf8(literal));
    }
    return text;
}

bool UserVisibleStringsBase::isValidLiteral(const char* literal)
{
    if (literal == nullptr) {
        Log::LogError("UserVisibleStringsBase: Null literal.");
        return false;
    }
    const QString text = QString::fromUtf8(literal);
    // A QRegExp stores the outcome of its last match in itself, so each call works on its own
    // object.
    QRegExp syntax = LiteralSyntax();
    if (!syntax.exactMatch(text)) {
        // After a failed exact match, the matched length tells how far the text fitted the syntax,
        // which serves as the position of the error.
        if (syntax.matchedLength() == -1) {
            Log::LogError("UserVisibleStringsBase: Invalid literal syntax with no match: \"{}\"", text);
        } else {
            Log::LogError("UserVisibleStringsBase: Invalid literal syntax with error on position {}: \"{}\"",
                          syntax.matchedLength(), text);
        }
        return false;
    }
    static const QRegularExpression marker(R"(\%(\d{1,2}))");
    // "[Key|A[%2]|B[%1]]" is refused at its first marker, where 2 is found and 1 expected. A key
    // without markers passes.
    int expected = 1;
    for (auto it = marker.globalMatch(text); it.hasNext(); ++expected) {
        const int found = it.next().captured(1).toInt();
        if (found != expected) {
            Log::LogError(
                "UserVisibleStringsBase: Unexpected place marker in literal \"{}\": {} retrieved, {} expected", text,
                found, expected);
            return false;
        }
    }
    return true;
}

bool UserVisibleStringsBase::hasValidPlaceMarkers(const char* literal, const QString& text)
{
    const QString source = QString::fromUtf8(literal);
    const qsizetype markerCount = source.count(QLatin1Char('%'));
    std::vector<bool> seen(markerCount, false);
    // Three digits are read, one more than a key allows, so "%100" counts as 100 and not as marker
    // 10 followed by a zero.
    static const QRegularExpression marker(R"(\%(\d{1,3}))");
    for (auto it = marker.globalMatch(text); it.hasNext();) {
        const int number = it.next().captured(1).toInt();
        if (number < 1) {
            Log::LogError("UserVisibleStringsBase: String \"{}\" has too small place marker value '{}'", text, number);
            return false;
        }
        if (number > markerCount) {
            Log::LogError(
                "UserVisibleStringsBase: String \"{}\" has too big place marker '{}' value for literal \"{}\"", text,
                number, source);
            return false;
        }
        // Order and repetition are free in a translation: for two markers, "%2 of %1, %1" passes,
        // while "%2" alone fails below because 1 was not seen.
        seen[number - 1] = true;
    }
    for (qsizetype i = 0; i < markerCount; ++i) {
        if (!seen[i]) {
            Log::LogError("UserVisibleStringsBase: Marker '{}' from literal \"{}\" is not found in the string \"{}\"",
                          i + 1, source, text);
            return false;
        }
    }
    return true;
}

} // namespace ZolvaInstaller::Core
