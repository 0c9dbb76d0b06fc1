#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace ZolvaInstaller::Testing {

// A private temporary folder that disappears with the object.
class TempTree {
public:
    TempTree();

    QString Path() const { return dir.path(); }
    QString Join(const QString& relative) const;

    // Writes a file (creating its folders) and returns its full path.
    QString WriteFile(const QString& relative, const QByteArray& content = {}) const;
    QString MakeDir(const QString& relative) const;

private:
    QTemporaryDir dir;
};

QByteArray ReadFile(const QString& path);
// What is at the path itself (never a link's target): its mode, owner and
// group and what it holds, as "<st_mode in octal> <uid>:<gid> <content in
// hex>" ("missing" when nothing is there), to tell that nothing touched it.
QString EntryState(const QString& path);
// Whether anything is at the path, a link to nothing included.
bool IsPresent(const QString& path);
void WriteFileAt(const QString& path, const QByteArray& content);
// Copies the tree below `from` (hidden entries included) into `to`, making
// the folders on the way; files that are there already are left alone.
void CopyTree(const QString& from, const QString& to);

// Describes a folder tree as relative path -> what it holds: "dir", "link:<target as written>"
// or the SHA-256 of a file's content (with its permission bits). Two snapshots
// compare equal when the trees are identical; hidden entries are included and
// links are not followed.
using TreeSnapshot = QMap<QString, QString>;
TreeSnapshot SnapshotTree(const QString& root);
// Every entry below the root with its kind and permission bits, read without
// following links: "d755" for a folder, "f644" for a file, "l" for a link.
QMap<QString, QString> ModesBelow(const QString& root);
// Every entry below the root with its owner and group ids, "<uid>:<gid>",
// of the entry itself (a link is not followed).
QMap<QString, QString> OwnersBelow(const QString& root);
// The root and the entries below it whose owner is not `owner`, each as
// "<path> (<uid>)" (a link's own owner; it is not followed); empty when the
// whole tree is that user's.
QStringList NotOwnedBy(const QString& root, unsigned owner);

} // namespace ZolvaInstaller::Testing
