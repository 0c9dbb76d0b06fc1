#pragma once

#include <QDir>
#include <QFile>
#include <QList>

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {

// Makes this process the one that the orphans of the programs it starts are
// handed to (a detached copy, what a killed program had started), so that a
// test can wait for them.
inline void AdoptOrphans()
{
    static const bool adopted = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    ASSERT_TRUE(adopted);
}

// Waits for every child of this process: the programs a killed or finished
// run had started (its own QProcess is reaped already).
inline void AwaitOrphans()
{
    for (;;) {
        QList<pid_t> orphans;
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool numeric = false;
            const pid_t pid = pid_t(entry.toInt(&numeric));
            if (!numeric) {
                continue;
            }
            // A process may end while the list is read.
            QFile file("/proc/" + entry + "/stat");
            const QByteArray stat = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            const qsizetype close = stat.lastIndexOf(')');
            if (close < 0) {
                continue;
            }
            const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
            if (fields.size() > 1 && fields.at(1).toInt() == ::getpid()) {
                orphans.append(pid);
            }
        }
        if (orphans.isEmpty()) {
            return;
        }
        for (const pid_t pid : orphans) {
            ::waitpid(pid, nullptr, 0);
        }
    }
}

} // namespace ZolvaInstaller::Testing
