/*
 * Turns the bracketed keys in which command-line errors are raised into readable text, with no
 * need for an application object or an installed translator. ReadableCommandLineError takes a
 * filled key apart, puts numbered markers where the values stood, looks that up and fills the
 * values into the translated text; CommandLineText starts from a key that has its markers already.
 * Both share one translator, built on the first lookup, and fall back to their input when it has
 * no text.
 */
#include "installer/command_line_error_text.h"

#include "core/user_visible_strings_base.h"
#include "installer/installer_texts.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTranslator>

namespace ZolvaInstaller::InstallClient {

namespace {

// The translation the executors load later, read here without an
// application object (a run can fail before it has one).
QString Translated(const QString& key)
{
    // Built on the first call and kept for the process, null included, so a failed load is not
    // tried again. QTranslator reads the bytes in place without copying them, so the content must
    // stay alive and unchanged.
    static const QTranslator* const translator = [] {
        auto* loaded = new QTranslator;
        const QByteArray& content = InstallerTexts::Get().content;
        if (!loaded->load(reinterpret_cast<const uchar*>(content.constData()), static_cast<int>(content.size()))) {
            delete loaded;
            return static_cast<QTranslator*>(nullptr);
        }
        return loaded;
    }();
    if (translator == nullptr) {
        return QString();
    }
    return translator->translate(Core::UserVisibleStringsBase::translationContext, key.toUtf8().constData());
}

// Replaces each "%N" once, so a value that holds a marker stays as it is.
QString Filled(const QString& text, const QStringList& values)
{
    static const QRegularExpression marker(R"(%(\d{1,2}))");
    QString filled;
    qsizetype done = 0;
    for (auto match = marker.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const qsizetype number = found.captured(1).toInt();
        filled += text.mid(done, found.capturedStart() - done);
        // With three values, %3 takes the third, while %0 and %12 stay as written.
        filled += number >= 1 && number <= values.size() ? values.at(number - 1) : found.captured();
        done = found.capturedEnd();
    }
    return filled + text.mid(done);
}

} // namespace

QString CommandLineText(const char* key, const QStringList& values)
{
    const QString translated = Translated(QString::fromUtf8(key));
    return Filled(translated.isEmpty() ? QString::fromUtf8(key) : translated, values);
}

QString ReadableCommandLineError(const QString& text)
{
    // "[Key|Name[value]|Other[value]]"; a value may hold brackets (a line of
    // an option file does), so each runs to the "]" before the next
    // "|Name[" or before the closing "]".
    static const QRegularExpression key(R"(^\[([A-Za-z0-9]+)(?=\||\]$))");
    static const QRegularExpression part(R"(\|([A-Za-z0-9]+)\[)");
    const QRegularExpressionMatch match = key.match(text);
    if (!match.hasMatch() || !text.endsWith(QLatin1Char(']'))) {
        return text;
    }
    const QString inner = text.left(text.size() - 1);
    QList<QRegularExpressionMatch> parts;
    for (auto found = part.globalMatch(inner, match.capturedEnd()); found.hasNext();) {
        parts.append(found.next());
    }
    // The first part must follow the key directly: "[Key|x|Name[v]]" is returned as it came.
    if (!parts.isEmpty() && parts.first().capturedStart() != match.capturedEnd()) {
        return text;
    }
    QString unfilled = "[" + match.captured(1);
    QStringList values;
    // For "[Key|Name[--proxy]]" the value runs from index 10 up to 17, which gives "--proxy" and
    // the lookup key "[Key|Name[%1]]".
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const qsizetype end = i + 1 < parts.size() ? parts.at(i + 1).capturedStart() : inner.size();
        // The first test catches a part with no room for its closing bracket, such as A in
        // "[Key|A[|B[x]]", where the length below would be negative.
        if (end - 1 < parts.at(i).capturedEnd() || inner.at(end - 1) != QLatin1Char(']')) {
            return text;
        }
        values << inner.mid(parts.at(i).capturedEnd(), end - 1 - parts.at(i).capturedEnd());
        unfilled += "|" + parts.at(i).captured(1) + "[%" + QString::number(values.size()) + "]";
    }
    if (parts.isEmpty() && match.capturedEnd() != inner.size()) {
        return text;
    }
    unfilled += "]";
    const QString translated = Translated(unfilled);
    return translated.isEmpty() || translated == unfilled ? text : Filled(translated, values);
}

} // namespace ZolvaInstaller::InstallClient
