#pragma once

#include <QByteArray>
#include <QString>

namespace ZolvaInstaller {

// A file of a program's folder read once and checked against the checksum
// that the folder's signed file list ("filelist.json" with its signature)
// gives for it: the bytes that passed are the bytes the caller uses, whatever
// the file holds by then. For files a program reads from its own folder and
// that no other check covers (its translations).
struct ListedFileContent {
    // The checked bytes; empty when the file cannot be used.
    QByteArray bytes;
    // Why the file cannot be used, as a phrase that names what failed
    // ("the signed file list '…' names it without a checksum"); empty when
    // it can.
    QString refusal;

    // Reads `path`, which must lie inside `folder`, and checks it against
    // the entry of the signed file list of `folder` whose name is the path
    // relative to the folder. Files larger than `maxSize` bytes are refused.
    static ListedFileContent Read(const QString& folder, const QString& path, qint64 maxSize);
};

} // namespace ZolvaInstaller
