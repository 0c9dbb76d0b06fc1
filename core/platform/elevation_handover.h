#pragma once

#include <QList>
#include <QString>

namespace ZolvaInstaller::Core::Platform {

// Variables an elevated program needs that may hold secrets (proxies with a
// user and password) never go on its argument list, which every local user
// can read while the password prompt is open: they go through a file only
// this user can read, whose path (no secret) the elevated program gets in
// the variable "ZOLVA_ELEVATION_HANDOVER". Options handed to a started
// program go through such files too (ReadPrivate, TakePrivate).
class ElevationHandover {
public:
    static constexpr char Variable[] = "ZOLVA_ELEVATION_HANDOVER";

    // Writes the "NAME=VALUE" assignments into a new private file; its path,
    // empty when it could not be written.
    static QString Write(const QList<QString>& assignments);
    // Removes the file and its folder (the parent, once the child ended).
    static void Remove(const QString& path);

    // In the elevated program, before anything reads its environment: takes
    // the variables from the file named by the variable (only the names that
    // may be handed over, only from a regular file of the user who asked for
    // the rights that no one else can write) and drops the variable. Does
    // nothing without it; the file stays for the parent to remove.
    static void Take();

    // Whether the variable is one whose value goes through the file.
    static bool IsHandedOver(const QString& name);

    // The content of a handed-over file: only of a regular file (not a link)
    // of the user who asked for the rights, that no one else can write, and
    // of at most `largest` bytes; false otherwise.
    static bool ReadPrivate(const QString& path, qint64 largest, QByteArray& content);

    // In a program that a process of the same user started detached (a
    // product update), which outlives its starter: the content of a file
    // written by Write for it, then the file and its folder are removed.
    // Only a file named as Write names it, a regular file (not a link) in a
    // folder (not a link) that are both of this process's user and writable
    // by no one else, of at most `largest` bytes; false otherwise, and then
    // nothing is removed.
    static bool TakePrivate(const QString& path, qint64 largest, QByteArray& content);
};

}  // namespace ZolvaInstaller::Core::Platform
