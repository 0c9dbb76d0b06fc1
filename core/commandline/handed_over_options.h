#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace ZolvaInstaller::Core::CommandLine {

// An option file as a run read it: the option that named it, its path and
// the text read.
struct OptionFileRead {
    QString option;
    QString path;
    QByteArray text;

    friend bool operator==(const OptionFileRead&, const OptionFileRead&) = default;
};

// What a run hands to its own copy started with administrator rights beside
// the command line, which every local user can read while the password
// prompt is open: the options whose values may be secrets (a proxy with its
// password) and the option files as this run read them, so that the copy
// neither shows the one nor reads the others again by name (a file changed
// in between, or one the copy's rights could read and the user's could not).
// It goes through a file only the user can read, named by the hidden option
// "--elevation-handover". A product update this run starts gets its proxy
// the same way, named by "--update-handover": that run outlives this one and
// removes the file once it has read it.
struct HandedOverOptions {
    // Command-line arguments, each "--name=value".
    QStringList arguments;
    QList<OptionFileRead> optionFiles;

    bool IsEmpty() const { return arguments.isEmpty() && optionFiles.isEmpty(); }
    friend bool operator==(const HandedOverOptions&, const HandedOverOptions&) = default;

    // Takes the options that never go on the copy's command line out of
    // `arguments` (without the program): "--proxy" (its value handed over),
    // "--config" (its file handed over as read) and the handovers this run
    // was given itself ("--elevation-handover", "--update-handover": taken
    // already, what they held is handed on by the caller), in either form
    // ("--name value", "--name=value"), the name in any letter case.
    static HandedOverOptions TakeFrom(QStringList& arguments);

    // Writes them into a new private file; its path, empty on failure.
    QString Write() const;
    // Reads a file written by Write, of the user who asked for the rights
    // and writable by no one else; false when it is not such a file.
    static bool Read(const QString& path, HandedOverOptions& options);
    // Reads a file written by Write for a program this user started (a
    // product update, started detached: no one else removes the file) and
    // removes it with its folder; false, nothing removed, when it is not a
    // file of this process's user in a folder of that user, both writable by
    // no one else.
    static bool Take(const QString& path, HandedOverOptions& options);
    // Removes a file written by Write and its folder.
    static void Remove(const QString& path);

private:
    // The entries of a file written by Write; false when it is not one.
    static bool Parse(const QByteArray& content, HandedOverOptions& options);
};

} // namespace ZolvaInstaller::Core::CommandLine
