#pragma once

#include "core/version_range.h"
#include "metavariables/i_searcher.h"

class QFileInfo;

namespace ZolvaInstaller::MetaVariables {

// Gives its names the paths of the files and folders that match a path
// pattern: a folder, taken literally, and a last component that may hold
// wildcards ("*", "?", "[...]"), matched without regard to letter case. The
// pattern may hold references to meta-variables anywhere; they are resolved
// on every lookup. Hidden entries, devices, pipes, sockets and broken links
// are never returned. A version range other than the any-version range
// narrows the files to those whose version resource lies in it (folders are
// not narrowed).
class FileSearcher final : public ISearcher {
public:
    FileSearcher(MetaVariablesManager* manager, const QList<QString>& ids, const QString& fileName,
                 const Core::VersionRange& fileVersion);

    // The requested name mapped to the absolute, native paths of the matches
    // in name order (ignoring case), joined by ";"; an empty result when the
    // pattern does not resolve or nothing matches. Never throws.
    QHash<QString, QVariant> Execute(const QString& name) override;
    bool FindsLiteralValues() const override { return true; }

private:
    // Whether a listed entry is taken, logging why one is skipped.
    bool IsTaken(const QFileInfo& entry) const;

    QString fileName;
    Core::VersionRange fileVersion;
};

} // namespace ZolvaInstaller::MetaVariables
