#pragma once

#include "tests/support/temp_tree.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

namespace ZolvaInstaller::Testing {

// An executable "eclipse" in a private folder that runs the fake director
// (tests/stowkeeper/helpers/fake_director.cpp) on a state folder beside it:
// the calls it received, the roots it holds, and what it should fail.
class FakeDirector {
public:
    FakeDirector()
    {
        state = folder.MakeDir("state");
        executable = folder.WriteFile(
            "ide/eclipse", QString("#!/bin/sh\nexec '%1' '%2' \"$@\"\n").arg(FAKE_DIRECTOR_PROGRAM, state).toUtf8());
        QFile::setPermissions(executable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SetRoots({});
    }

    QString Executable() const { return executable; }
    QString Folder(const QString& relative) const { return folder.Join(relative); }
    // A plug-in repository file whose first line is the version it installs.
    QString Repository(const QString& relative, const QString& version) const
    {
        return folder.WriteFile(relative, version.toUtf8() + "\n");
    }

    // Installed roots, "id/version" each.
    void SetRoots(const QStringList& roots) const { Write("roots", roots); }
    QStringList Roots() const { return Read("roots"); }
    // The listing printed verbatim instead of the roots.
    void SetListing(const QByteArray& output) const { WriteFileAt(state + "/listing", output); }
    // Calls whose blank-joined arguments contain one of the texts end with 13.
    void FailWhenContains(const QStringList& texts) const { Write("fail", texts); }
    // The next `count` calls end with 13.
    void FailNext(int count) const { Write("failcount", {QString::number(count)}); }
    void Hang() const { WriteFileAt(state + "/hang", "1"); }

    // Every call's arguments, in call order.
    QList<QStringList> Calls() const
    {
        QList<QStringList> calls;
        for (const QString& line : Read("calls")) {
            calls.append(line.split('\t'));
        }
        return calls;
    }
    // The calls without the three common director arguments in front, each
    // joined by blanks, for comparing with expectations.
    QStringList CallLines() const
    {
        QStringList lines;
        for (QStringList call : Calls()) {
            if (call.mid(0, 3) == QStringList{"-nosplash", "-application", "org.eclipse.equinox.p2.director"}) {
                call = call.mid(3);
            } else {
                call.prepend("<without common arguments>");
            }
            lines.append(call.join(' '));
        }
        return lines;
    }

private:
    void Write(const QString& name, const QStringList& lines) const
    {
        WriteFileAt(state + "/" + name, lines.isEmpty() ? QByteArray() : (lines.join('\n') + '\n').toUtf8());
    }
    QStringList Read(const QString& name) const
    {
        const QString path = state + "/" + name;
        return QFile::exists(path) ? QString::fromUtf8(ReadFile(path)).split('\n', Qt::SkipEmptyParts) : QStringList();
    }

    TempTree folder;
    QString state;
    QString executable;
};

} // namespace ZolvaInstaller::Testing
