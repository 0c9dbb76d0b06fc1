/*
 * Picks the description to show when a more specific one may be missing. The getters here pass
 * pointers to their candidate texts, most specific first, to FirstNonEmpty, with the general
 * description last. The fallback is worked out on each call and not written back, so the setters
 * may run in any order.
 */
#include "datamodel/display/localized_resource.h"

#include "datamodel/language.h"

#include <initializer_list>

namespace ZolvaInstaller::DataModel {

namespace {

// The first text that is not empty, else the last one.
QString FirstNonEmpty(std::initializer_list<const QString*> texts)
{
    for (const QString* text : texts) {
        // A text of blanks counts as given; only zero length falls through.
        if (!text->isEmpty()) {
            return *text;
        }
    }
    // Reached when all texts are empty. The index needs a list of at least one entry, which the
    // callers here pass.
    return *std::data(texts)[texts.size() - 1];
}

} // namespace

LocalizedResource::LocalizedResource() : language(NeutralLanguage) {}

void LocalizedResource::SetLanguage(const QString& language)
{
    this->language = DataModel::GetLanguage(language);
}

QString LocalizedResource::GetInstallDescription() const
{
    return FirstNonEmpty({&installDescription, &description});
}

QString LocalizedResource::GetRemoveDescription() const
{
    return FirstNonEmpty({&removeDescription, &description});
}

QString LocalizedResource::GetModifyDescription() const
{
    return FirstNonEmpty({&modifyDescription, &description});
}

QString LocalizedResource::GetRepairDescription() const
{
    return FirstNonEmpty({&repairDescription, &description});
}

QString LocalizedResource::GetConsoleDescription() const
{
    return FirstNonEmpty({&consoleDescription, &description});
}

QString LocalizedResource::ModeConsoleDescription(const QString& modeConsole, const QString& mode) const
{
    // The general console text outranks the mode's own non-console text: with consoleDescription
    // "C", installDescription "I" and no installConsoleDescription, the install console getter
    // returns "C".
    return FirstNonEmpty({&modeConsole, &consoleDescription, &mode, &description});
}

QString LocalizedResource::GetInstallConsoleDescription() const
{
    return ModeConsoleDescription(installConsoleDescription, installDescription);
}

QString LocalizedResource::GetRemoveConsoleDescription() const
{
    return ModeConsoleDescription(removeConsoleDescription, removeDescription);
}

QString LocalizedResource::GetModifyConsoleDescription() const
{
    return ModeConsoleDescription(modifyConsoleDescription, modifyDescription);
}

QString LocalizedResource::GetRepairConsoleDescription() const
{
    return ModeConsoleDescription(repairConsoleDescription, repairDescription);
}

} // namespace ZolvaInstaller::DataModel
