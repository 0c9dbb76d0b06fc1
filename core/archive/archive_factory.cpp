/*
 * Hands out a libarchive-backed archive object, owned by the caller, for the one name it knows;
 * with any other name it throws, so it never returns null.
 */
#include "core/archive/archive_factory.h"

#include "core/archive/archive_handler_p.h"

#include <stdexcept>
#include <string>

namespace ZolvaInstaller::Core::Archive {

std::unique_ptr<IArchive> ArchiveFactory::CreateArchiveHandler(const QString& name)
{
    if (name == QLatin1String("libarchive")) {
        return std::make_unique<ArchiveHandler>();
    }
    throw std::runtime_error("DecompressorFactory::buildDecompressor: Unknown decompressor: " + name.toStdString());
}

}  // namespace ZolvaInstaller::Core::Archive
