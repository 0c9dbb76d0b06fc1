#pragma once

#include "datamodel/language.h"

#include <QMap>
#include <QString>

namespace ZolvaInstaller::DataModel {

// Texts of one kind per language, keyed by each entry's GetLanguage(). The
// entry filed first for a language stays; look-ups compare whole keys,
// case-sensitively.
template <class T> class LanguageMap {
public:
    // Files a copy unless the language is present; a second entry is dropped
    // without a message.
    void Insert(const T& entry)
    {
        const QString language = entry.GetLanguage();
        if (!entries.contains(language)) {
            entries.insert(language, entry);
        }
    }

    // The entry for CurrentLanguage, else for NeutralLanguage, else a default
    // entry.
    T Current() const
    {
        auto found = entries.constFind(CurrentLanguage);
        if (found == entries.cend()) {
            found = entries.constFind(NeutralLanguage);
        }
        return found == entries.cend() ? T() : found.value();
    }

    // The entry filed under exactly `language` (not normalised), else a
    // default entry.
    T Exact(const QString& language) const { return entries.value(language, T()); }

    const QMap<QString, T>& All() const { return entries; }

private:
    QMap<QString, T> entries;
};

} // namespace ZolvaInstaller::DataModel
