/*
 * Matches a requested product against known ones and words it for the console. ProductText walks
 * the list in order, lets IsAskedFor judge each index, and builds a text from the request itself
 * when nothing suitable turns up.
 */
#include "installer/product_text.h"

#include "core/core_exception.h"
#include "core/version.h"

namespace ZolvaInstaller::InstallClient {

bool IsAskedFor(const Index& index, const QString& id, const QString& version, const QString& language)
{
    const auto& [knownId, knownVersion, knownLanguage] = index;
    if (knownId != id || (!language.isEmpty() && knownLanguage.compare(language, Qt::CaseInsensitive) != 0)) {
        return false;
    }
    if (version.isEmpty()) {
        return true;
    }
    try {
        // Compared as parsed versions, not as text; the empty string was handled above and never
        // reaches the parser.
        return knownVersion == Core::Version(version);
    } catch (const Core::CoreException&) {
        // A text that is no version names no known product.
        return false;
    }
}

QString ProductText(const QList<ComponentBaseInfo>& known, const QString& id, const QString& version,
                    const QString& language)
{
    for (const ComponentBaseInfo& product : known) {
        // A match without a display name is passed over, so a later entry can still supply one.
        if (IsAskedFor(product.GetIndex(), id, version, language) && !product.GetComponentName().isEmpty()) {
            const QString shown = version.isEmpty() ? std::get<1>(product.GetIndex()).ToString() : version;
            return product.GetComponentName() + " " + shown;
        }
    }
    // For example, id "app", version "1.2" and language "en" give "app 1.2 (en)".
    QString text = version.isEmpty() ? id : id + " " + version;
    if (!language.isEmpty()) {
        text += " (" + language + ")";
    }
    return text;
}

} // namespace ZolvaInstaller::InstallClient
