#pragma once

#include <QString>
#include <QStringList>

namespace ZolvaInstaller::Core::Utils {

// Why the program file at `path` (a file's name, or an open file's:
// "/proc/<pid>/fd/<n>") cannot run where it lies, and what the user can do
// about it; empty when its file system runs programs. Where the file is a
// checked copy without a name and the system refuses runnable memory files
// too, no folder at hand ran programs: the text says to set TMPDIR.
QString WhyNoProgramRunsThere(const QString& path);

// The same for a copy that is about to be made where no program may run,
// after `tried` folders (whose file systems run none, or which refused the
// copy) and a memory file the system refused with `memoryError` (an errno
// value).
QString WhyNoRunnableCopy(const QStringList& tried, int memoryError);

} // namespace ZolvaInstaller::Core::Utils
