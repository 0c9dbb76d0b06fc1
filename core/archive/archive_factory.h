#pragma once

#include <QString>

#include <memory>

namespace ZolvaInstaller::Core::Archive {

class IArchive;

class ArchiveFactory {
public:
    // The archive object named `name`: only "libarchive" (case-sensitive).
    // Throws std::runtime_error for any other name.
    static std::unique_ptr<IArchive> CreateArchiveHandler(const QString& name);
};

}  // namespace ZolvaInstaller::Core::Archive
