/*
 * Gathers the build's statistics macros into one shared constant object, and strips the event key
 * from texts meant for the log.
 */
#include "stat/stat_settings.h"

namespace ZolvaInstaller::Core::Stat {

const StatSettings& StatSettings::Built()
{
    // The values are matched to the members by position. As all are strings, a changed order in
    // the struct would compile and silently swap settings.
    static const StatSettings settings{
        ZOLVA_STAT_RELEASE_URL,   ZOLVA_STAT_DEBUG_URL,     ZOLVA_STAT_EVENT_KEY,
        ZOLVA_STAT_EVENT_TYPE_ID, ZOLVA_STAT_DOMAIN_ID,     ZOLVA_STAT_PLATFORM,
        ZOLVA_STAT_PROBE_HOST,    ZOLVA_STAT_PROBE_ADDRESS, ZOLVA_STAT_DOMAIN_PATTERN,
    };
    return settings;
}

QString HideEventKey(QString text)
{
    const QString& key = StatSettings::Built().eventKey;
    if (!key.isEmpty()) {
        text.replace(key, QString());
    }
    return text;
}

} // namespace ZolvaInstaller::Core::Stat
