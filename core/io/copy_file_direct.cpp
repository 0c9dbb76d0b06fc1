/*
 * Copies one file through std::filesystem, reporting its errors as false rather than by
 * exceptions.
 */
#include "core/io/copy_file_direct.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace ZolvaInstaller::Core::IO {

bool CopyFileDirect(const QString& source, const QString& destination)
{
    namespace fs = std::filesystem;
    const fs::path from(QFile::encodeName(source).toStdString());
    const fs::path to(QFile::encodeName(destination).toStdString());
    std::error_code error;
    // symlink_status does not follow links, so even a dangling link counts as an existing
    // destination.
    if (fs::exists(fs::symlink_status(to, error))) {
        return false;
    }
    if (fs::copy_file(from, to, fs::copy_options::none, error)) {
        return true;
    }
    // Whatever the failure wrote is ours: the destination did not exist.
    if (error != std::errc::file_exists) {
        // Skipped for file_exists, which means the destination appeared after the check above and
        // belongs to someone else.
        fs::remove(to, error);
    }
    return false;
}

}  // namespace ZolvaInstaller::Core::IO
