#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace ZolvaInstaller::Core::Archive {

// Notes which paths an extraction brings into existence, so that undoing it
// removes only those and never what was there before. Paths are absolute,
// canonical in their folders and free of "." and ".." segments.
class CreationRecord {
public:
    // Before `path` is written: remembers it when nothing is there yet, and
    // each of its missing parent folders. Inside a folder this record
    // created nothing can have been there before, so no look at the disk is
    // needed for the many entries of a fresh extraction.
    void Expect(const QString& path);
    // After the write: what was expected and exists now (all of it, when the
    // write succeeded) was created by it. After a failed write only what is
    // reached without passing a link counts, so a refused path through a
    // link never names something outside.
    void Settle(bool written);
    // What was created, in the order it came into being.
    const QList<QString>& Created() const { return created; }

private:
    QList<QString> pending;
    QList<QString> created;
    QSet<QString> createdSet;
    QSet<QString> foldersThatExisted;
};

}  // namespace ZolvaInstaller::Core::Archive
