#pragma once

#include <QList>
#include <QString>

namespace ZolvaInstaller::Core::Archive {

// Notes which paths an extraction brings into existence, so that undoing it
// removes only those and never what was there before. Paths are absolute and
// free of "." and ".." segments.
class CreationRecord {
public:
    // Before `path` is written: remembers it when nothing is there yet, and
    // each of its missing parent folders.
    void Expect(const QString& path);
    // After the write: what was expected and exists now (all of it, when the
    // write succeeded) was created by it.
    void Settle(bool written);
    // What was created, in the order it came into being.
    const QList<QString>& Created() const { return created; }

private:
    QList<QString> pending;
    QList<QString> created;
};

}  // namespace ZolvaInstaller::Core::Archive
