#pragma once

#include <QMap>
#include <QString>

namespace ZolvaInstaller::Core::DownloadManager {

// The process-wide table of URL replacements that every request applies to
// its URL. It is filled while the command line is processed, before any
// download starts, and only read afterwards, so it has no lock.
class URLReplacer {
public:
    static URLReplacer& instance();

    // Adds the pair, or gives an existing search text its new replacement.
    // An empty search text would match every URL everywhere; it is refused.
    void SetReplacement(const QString& from, const QString& to);

    // The first search text (in ascending order) that occurs in `url` is
    // replaced wherever it occurs; later ones are not tried. Without a match
    // the URL is returned unchanged.
    QString GetReplacedUrl(const QString& url) const { return Replace(replacements, url); }

    // The same over any table.
    static QString Replace(const QMap<QString, QString>& table, const QString& url);

    const QMap<QString, QString>& Replacements() const { return replacements; }

    URLReplacer(const URLReplacer&) = delete;
    URLReplacer& operator=(const URLReplacer&) = delete;

private:
    URLReplacer() = default;

    QMap<QString, QString> replacements;
};

} // namespace ZolvaInstaller::Core::DownloadManager
