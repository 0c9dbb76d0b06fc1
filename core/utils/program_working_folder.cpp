/*
 * Ties a temporary folder to the object's lifetime, leaving its removal to FileRemover; a folder
 * that could not be made is logged and does not stop the run.
 */
#include "core/utils/program_working_folder.h"

#include "core/log/log.h"
#include "core/utils/file_remover.h"

#include <QDir>

namespace ZolvaInstaller::Core::Utils {

ProgramWorkingFolder::ProgramWorkingFolder(const QString& program, const QString& parent)
    : folder(QDir(parent.isEmpty() ? QDir::tempPath() : parent).filePath("zolva-program-XXXXXX"))
{
    // Otherwise QTemporaryDir would delete the folder itself, in its own way, when the member is
    // destroyed.
    folder.setAutoRemove(false);
    if (!folder.isValid()) {
        Log::LogWarning(QString("No working folder of its own could be made for the program '%1' (%2); it works "
                                "in '%3'.")
                            .arg(program, folder.errorString(), QDir::currentPath()));
    }
}

ProgramWorkingFolder::~ProgramWorkingFolder()
{
    if (folder.isValid()) {
        FileRemover(folder.path(), {}, true).Execute();
    }
}

}  // namespace ZolvaInstaller::Core::Utils
