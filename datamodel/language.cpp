/*
 * Turns locales and language texts into lower-case tags, so that look-ups by tag meet one
 * spelling.
 */
#include "datamodel/language.h"

#include "core/log/log.h"

namespace ZolvaInstaller::DataModel {

QString LanguageTag(const QLocale& locale)
{
    return locale.name().replace(u'_', u'-').toLower();
}

QString GetLanguage(const QString& text)
{
    if (text.isEmpty()) {
        return NeutralLanguage;
    }
    const QLocale locale(text);
    // QLocale falls back to the C locale for text it cannot read, so the text "C" itself also ends
    // up here.
    if (locale == QLocale(QLocale::C)) {
        Core::Log::LogError("Incorrect language format: " + text);
        return NeutralLanguage;
    }
    return LanguageTag(locale);
}

} // namespace ZolvaInstaller::DataModel
