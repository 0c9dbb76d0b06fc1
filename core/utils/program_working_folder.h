#pragma once

#include <QString>
#include <QTemporaryDir>

namespace ZolvaInstaller::Core::Utils {

// An empty folder of this run's own for a program to work in: what it
// writes by relative names (a scratch file, say) lands there, never in the
// folder the user started the run from, and goes with the folder. Made in
// `parent` (the system's temporary folder when empty) with a fresh name only
// this process's user can enter; removed, links in it never followed, when
// the object goes, so it must outlive the program and whatever the program
// started. Path() is empty when none could be made: the program then works
// in this process's working folder, as a warning says.
class ProgramWorkingFolder {
public:
    explicit ProgramWorkingFolder(const QString& program, const QString& parent = QString());
    ~ProgramWorkingFolder();
    ProgramWorkingFolder(const ProgramWorkingFolder&) = delete;
    ProgramWorkingFolder& operator=(const ProgramWorkingFolder&) = delete;

    QString Path() const { return folder.isValid() ? folder.path() : QString(); }

private:
    QTemporaryDir folder;
};

}  // namespace ZolvaInstaller::Core::Utils
