#pragma once

#include <QLocale>
#include <QString>

namespace ZolvaInstaller::DataModel {

// A locale's name as a language tag: lower case, "-" between language and
// territory ("en-us"); the C locale gives "c".
QString LanguageTag(const QLocale& locale);

// The language tag for a manifest's language text: the canonical tag of the
// locale the text names. An empty text is the neutral language; a text that
// names no locale is logged as an error and read as the neutral language.
// Never throws.
QString GetLanguage(const QString& text);

// The user interface's language (the system locale's) and the neutral
// language "en-us". Inline variables: they are initialised before the
// static variables of every source file that includes this header.
inline const QString CurrentLanguage = LanguageTag(QLocale::system());
inline const QString NeutralLanguage = LanguageTag(QLocale(QStringLiteral("en_US")));

} // namespace ZolvaInstaller::DataModel
