#include "core/commandline/credential_mask.h"

#include "core/commandline/proxy_value.h"
#include "core/utils/name_checks.h"

namespace ZolvaInstaller::Core::CommandLine {

namespace {

// The value of a "name=value" text (an option or a variable), else the
// whole text: a name holds none of the characters of a proxy value.
qsizetype ValueStart(const QString& text)
{
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals < 0) {
        return 0;
    }
    for (const QChar character : QStringView(text).left(equals)) {
        if (character == QLatin1Char(':') || character == QLatin1Char('/') || character == QLatin1Char('@')) {
            return 0;
        }
    }
    return equals + 1;
}

// Hides the password of the user information that starts at `from` and runs
// to the last '@': the user is what comes before its first ':' and the
// password everything after it, as the proxy parser reads them (an '@' in
// the password, which the parser refuses, is hidden as well). False when
// there is no password there.
bool HidePassword(QString& text, qsizetype from)
{
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    if (at < from) {
        return false;
    }
    const qsizetype colon = text.indexOf(QLatin1Char(':'), from);
    if (colon < 0 || colon > at) {
        return false;
    }
    text.replace(colon + 1, at - colon - 1, QStringLiteral("***"));
    return true;
}

} // namespace

QString MaskCredentials(const QString& text)
{
    QString masked = text;
    const qsizetype value = ValueStart(text);
    // The parser's reading first; a "://" after the user information (in a
    // path) would make it skip the password, so then the value is read
    // from its start.
    if (!HidePassword(masked, value + ProxyValueBodyStart(text.mid(value)))) {
        HidePassword(masked, value);
    }
    return masked;
}

QString MaskedArgumentLine(const QStringList& arguments)
{
    QStringList masked;
    masked.reserve(arguments.size());
    // One line for the log: a line break in an argument is shown, not made.
    for (const QString& argument : arguments) {
        masked.append(Utils::ShownName(MaskCredentials(argument)));
    }
    return masked.join(QLatin1Char(' '));
}

} // namespace ZolvaInstaller::Core::CommandLine
