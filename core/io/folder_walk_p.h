#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <utility>

namespace ZolvaInstaller::Core::IO {

enum class EntryKind { Missing, Directory, Other, Unreachable };

// Reaches entries through open folders, opened from a base folder one
// segment at a time without following links. The base itself is opened as
// named (links on the way to it followed): it is the folder the entries were
// made below. The last folder reached is kept open, so entries of one folder
// cost one look-up each. A step that fails for any other reason than a
// missing entry (a link or a file where a folder was, no permission) makes
// the entry unreachable, which is not the same as gone; so does, in a walk
// that crosses no mount, a folder something is mounted on (EXDEV). One walk
// serves one thread.
class FolderWalk {
public:
    // Whether a step may go down onto a folder something is mounted on.
    enum class Mounts { Crossed, NotCrossed };

    explicit FolderWalk(const QString& base, Mounts mounts = Mounts::Crossed) : base(base), mounts(mounts) {}
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;
    ~FolderWalk() { Close(); }

    // What is at the absolute, clean path below the base (a link counts as
    // Other); errno tells why an entry is Unreachable.
    EntryKind KindOf(const QString& path);

    // Removes the entry (an empty folder when `directory`); errno tells why not.
    bool Remove(const QString& path, bool directory);

private:
    // The segments of the folder that holds the path, counted from the base.
    QStringList SegmentsOfParent(const QString& path) const;
    // The folder that holds the path, moved to from the folder open before:
    // up to the folder both share (each step checked against the folder that
    // was there on the way down), then down segment by segment.
    int OpenParentOf(const QString& path);
    bool OpenBase();
    // Moves the open folder one segment, never through a link (nor down onto
    // another mount when they are not crossed: EXDEV).
    bool Step(const QString& segment);
    std::pair<dev_t, ino_t> Identity() const;
    void Close();

    const QString base; // absolute and clean
    const Mounts mounts;
    int descriptor = -1;
    QString openParent; // the path of the open folder, as last asked for
    // The segments from the base to the open folder, and what each folder on
    // the way was (the base's first).
    QStringList openSegments;
    QList<std::pair<dev_t, ino_t>> identities;
};

} // namespace ZolvaInstaller::Core::IO
