/*
 * Keeps the process's search-and-replace pairs for URLs and applies at most one of them to a URL.
 */
#include "downloadmanager/url_replacer.h"

#include "core/log/log.h"

namespace ZolvaInstaller::Core::DownloadManager {

URLReplacer& URLReplacer::instance()
{
    static URLReplacer replacer;
    return replacer;
}

void URLReplacer::SetReplacement(const QString& from, const QString& to)
{
    if (from.isEmpty()) {
        Log::LogWarning("URLReplacer: an empty search text is ignored");
        return;
    }
    replacements.insert(from, to);
}

QString URLReplacer::Replace(const QMap<QString, QString>& table, const QString& url)
{
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (url.contains(it.key(), Qt::CaseSensitive)) {
            // Works on a copy, as `url` is const. Text that the replacement brings in is not
            // searched again.
            return QString(url).replace(it.key(), it.value(), Qt::CaseSensitive);
        }
    }
    return url;
}

} // namespace ZolvaInstaller::Core::DownloadManager
