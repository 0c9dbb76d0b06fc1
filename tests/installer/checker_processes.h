#pragma once

// A prerequisite checker that starts processes and waits for them, for the
// tests of what a signal to the installer ends.
#include "tests/support/temp_tree.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace ZolvaInstaller::Testing {

// The body of a checker whose first run starts a child and a daemon (after
// a double fork, with its environment cleared), writes its own id and
// theirs into the file `ids` and waits for them, far past any wait of a
// test; once `ids` exists, a run passes at once.
inline QByteArray CheckerStartingAChildAndADaemon(const QString& ids)
{
    return QString("ids='%1'\n"
                   "if [ -e \"$ids\" ]; then exit 0; fi\n"
                   "sleep 4000 & child=$!\n"
                   "env -i /usr/bin/setsid /bin/sh -c '/bin/sleep 4000 & echo $! > \"$0\"' "
                   "\"$ids.daemon\"\n"
                   "echo \"$$ $child $(cat \"$ids.daemon\")\" > \"$ids.part\"\n"
                   "mv \"$ids.part\" \"$ids\"\n"
                   "wait\n")
        .arg(ids)
        .toUtf8();
}

// The ids that checker wrote: its own, its child's and its daemon's.
inline QList<qint64> CheckerProcessIds(const QString& ids)
{
    QList<qint64> started;
    for (const QByteArray& id : ReadFile(ids).simplified().split(' ')) {
        started << id.toLongLong();
    }
    return started;
}

} // namespace ZolvaInstaller::Testing
