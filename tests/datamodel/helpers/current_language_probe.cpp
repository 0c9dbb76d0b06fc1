// Prints what the per-language look-ups of the data model answer for the
// system language this program was started with, one "name=value" line each.
#include "datamodel/display/display.h"
#include "datamodel/language.h"
#include "datamodel/prerequisites/prerequisite_message.h"
#include "datamodel/shortcuts/shortcut.h"

#include <cstdio>

using namespace ZolvaInstaller::DataModel;

namespace {

// The title is copied from GetLanguage, so a printed title tells which entry was picked, in the
// form the object reports its language.
LocalizedResource Resource(const QString& language)
{
    LocalizedResource resource;
    resource.SetLanguage(language);
    resource.SetTitle(resource.GetLanguage());
    return resource;
}

Display DisplayOf(const QStringList& languages)
{
    Display display;
    for (const QString& language : languages) {
        display.PushBackLocalizedResource(Resource(language));
    }
    return display;
}

PreRequisiteMessage MessageOf(const QStringList& languages)
{
    PreRequisiteMessage message;
    for (const QString& language : languages) {
        message.PushBackLocalizedResource(Resource(language));
    }
    return message;
}

// Same idea as Resource, but shortcuts take LocalizedConfig entries.
Shortcut ShortcutOf(const QStringList& languages)
{
    Shortcut shortcut;
    for (const QString& language : languages) {
        LocalizedConfig config;
        config.SetLanguage(language);
        config.SetTitle(config.GetLanguage());
        shortcut.PushBackLocalized(config);
    }
    return shortcut;
}

void Print(const char* name, const QString& value)
{
    // The temporary from toUtf8 lives until the end of this statement, so the pointer stays valid
    // for printf.
    std::printf("%s=%s\n", name, value.toUtf8().constData());
}

} // namespace

int main()
{
    Print("current", CurrentLanguage);
    // The labels fit a start with de-de as system language: this list holds both de-de and en-us,
    // the "neutral" lists hold en-us without de-de, and the "other" lists hold neither. Here en-us
    // comes first, so simply taking the first entry would not print de-de.
    Print("display.current-and-neutral",
          DisplayOf({"en-us", "de-de", "fr-fr"}).GetCurrentLocalizedResource().GetTitle());
    // The order is turned round, with en-us last, so a look-up that just took the first entry
    // would print fr-fr.
    Print("display.neutral", DisplayOf({"fr-fr", "en-us"}).GetCurrentLocalizedResource().GetTitle());
    Print("display.other", DisplayOf({"fr-fr"}).GetCurrentLocalizedResource().GetLanguage());
    Print("message.current-and-neutral", MessageOf({"en-us", "de-de"}).GetCurrentLocalizedResource().GetTitle());
    Print("message.neutral", MessageOf({"fr-fr", "en-us"}).GetCurrentLocalizedResource().GetTitle());
    Print("message.other", MessageOf({"fr-fr"}).GetCurrentLocalizedResource().GetLanguage());
    Print("shortcut.current-and-neutral", ShortcutOf({"en-us", "de-de"}).GetCurrentLocalizedConfig().GetTitle());
    Print("shortcut.neutral", ShortcutOf({"fr-fr", "en-us"}).GetCurrentLocalizedConfig().GetTitle());
    Print("shortcut.other", ShortcutOf({"fr-fr"}).GetCurrentLocalizedConfig().GetLanguage());
    return 0;
}
