#pragma once

#include "core/archive/i_archive.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <thread>

class QEventLoop;

namespace ZolvaInstaller::Testing {

// Records an archive object's signals as they reach the test's thread.
class ArchiveSignals {
public:
    explicit ArchiveSignals(Core::Archive::IArchive* archive);

    // Runs the event loop until Completed arrived `count` times in all;
    // false after 20 s.
    bool WaitForCompletion(int count = 1);
    // Delivers what is still queued for the test's thread.
    static void DeliverPending();

    QList<QPair<QString, unsigned int>> progress;
    QList<QPair<Core::ReturnCode, QString>> completions;

private:
    QObject context;
    QEventLoop* waiting = nullptr;
};

// Makes a FIFO at `path`: a reader of it waits until FeedFifo writes.
void MakeFifo(const QString& path);
// A thread that writes `bytes` into the FIFO once a reader has opened it
// (giving up after 20 s). Join it before leaving.
std::thread FeedFifo(const QString& path, const QByteArray& bytes);

}  // namespace ZolvaInstaller::Testing
