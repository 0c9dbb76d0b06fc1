#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace ZolvaInstaller::Core::Utils {

// A list of texts kept in a plain UTF-8 text file, one entry per line, each
// followed by "\n". Reading skips empty lines, so an empty entry or one that
// holds a line break does not survive a round trip.
class StringList : public QStringList {
public:
    using QStringList::QStringList;
    StringList() = default;
    StringList(const QList<QString>& entries) : QStringList(entries) {}

    // Writes the list to the file, creating its folders; an empty list is an
    // empty file, so a list rewritten empty never keeps what it held before.
    // The file is replaced as a whole, so a failed write keeps the content it
    // had. Throws IO::IOException.
    void SaveToFile(const QString& path) const;
    // Appends the file's non-empty lines. Throws ArgumentException for an
    // empty path, IO::FileNotFoundException for a missing file and
    // IO::IOException for one that cannot be read.
    void LoadFromFile(const QString& path);
};

} // namespace ZolvaInstaller::Core::Utils
