#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>

namespace ZolvaInstaller {

// The compiled translation a program shows its texts from: the file
// "<baseName>.<locale>.qm" of its bundle only when the signed file list of
// the program's folder (the one that holds the bundle) names it with a
// checksum that its bytes match; otherwise (a file someone changed, one the
// list does not vouch for, one already gone) the English texts built into
// the program, the resource ":/texts/<baseName>.en_US.qm", with a warning in
// the log that says why.
struct SignedTranslation {
    QByteArray content;
    // The file's path, or the name of the built-in texts.
    QString origin;

    // `logPrefix` starts the warning ("<Installer>").
    static SignedTranslation Choose(const QString& baseName, const QLocale& locale, const QString& logPrefix);
    static QString BuiltInName(const QString& baseName);
};

} // namespace ZolvaInstaller
