// Prints what the per-language look-ups of the data model answer for the
// system language this program was started with, one "name=value" line each.
#include "datamodel/display/display.h"
#include "datamodel/language.h"

#include <cstdio>

using namespace ZolvaInstaller::DataModel;

namespace {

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

void Print(const char* name, const QString& value)
{
    std::printf("%s=%s\n", name, value.toUtf8().constData());
}

} // namespace

int main()
{
    Print("current", CurrentLanguage);
    Print("display.current-and-neutral",
          DisplayOf({"en-us", "de-de", "fr-fr"}).GetCurrentLocalizedResource().GetTitle());
    Print("display.neutral", DisplayOf({"fr-fr", "en-us"}).GetCurrentLocalizedResource().GetTitle());
    Print("display.other", DisplayOf({"fr-fr"}).GetCurrentLocalizedResource().GetLanguage());
    return 0;
}
