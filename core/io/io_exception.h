#pragma once

#include "core/core_exception.h"

namespace ZolvaInstaller::Core::IO {

// A file-system operation that failed.
ZOLVA_DECLARE_EXCEPTION(IOException, CoreException);

// A file that was needed and is not there; carries its path.
class FileNotFoundException : public ExceptionOf<FileNotFoundException, IOException> {
public:
    FileNotFoundException(const QString& reason, const QString& file) : ExceptionOf(reason), file(file) {}

    QString GetFile() const { return file; }

private:
    QString file;
};

}  // namespace ZolvaInstaller::Core::IO
