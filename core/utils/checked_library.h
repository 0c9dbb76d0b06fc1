#pragma once

#include "core/platform/memory_module.h"
#include "core/utils/checksum_verification.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace ZolvaInstaller::Core::Utils {

namespace CheckedLibraryDetail {
// The largest library that is read to be checked and loaded.
inline constexpr qint64 MaxLibrarySize = 256 * 1024 * 1024;
// Reads the regular file at `path` whole, through one open descriptor;
// false, with `reason` set, when it is missing, no regular file, unreadable
// or larger than MaxLibrarySize.
bool ReadOnce(const QString& path, QByteArray& content, QString& reason);
// Loads `image`, the checked bytes of the library at `path`.
std::shared_ptr<Platform::MemoryModule> LoadImage(const QString& path, const QByteArray& image, QString& reason);
} // namespace CheckedLibraryDetail

// A library that a component ships (a checker's, a searcher's), loaded from
// exactly the bytes that were checked: the file is read once, those bytes
// must match every checksum-bearing entry of `payloads` that lists the file
// (at least one must), and the same bytes are what the loader maps, from a
// sealed file in memory. Whatever is put at the library's name or written
// into it afterwards, by whoever may change the package folder, is never
// loaded. Libraries it needs are found as the program's own are, never
// beside it in the package.
//
// The same checked bytes give the same loaded library for the rest of the
// process (MemoryModule::Shared). Null when the file cannot be read, does
// not match or cannot be loaded; `reason` then says why.
template <PayloadEntry Payload>
std::shared_ptr<Platform::MemoryModule> LoadCheckedLibrary(const QString& payloadFolder,
                                                           const QList<Payload>& payloads, const QString& path,
                                                           QString& reason)
{
    using namespace ChecksumDetail;
    const QString key = ListedFileKey(path);
    QList<const Payload*> entries;
    for (const Payload& payload : payloads) {
        if (PayloadKey(payloadFolder, payload.GetFileName()) == key && !payload.GetCheckSums().isEmpty()) {
            entries.append(&payload);
        }
    }
    if (entries.isEmpty()) {
        reason = QString("no checksum is listed for the library '%1'").arg(path);
        return nullptr;
    }
    QByteArray image;
    if (!CheckedLibraryDetail::ReadOnce(path, image, reason)) {
        return nullptr;
    }
    for (const Payload* entry : std::as_const(entries)) {
        if (!VerifyContentChecksum(image, path, entry->GetCheckSums())) {
            reason = QString("the library '%1' does not match its checksum").arg(path);
            return nullptr;
        }
    }
    return CheckedLibraryDetail::LoadImage(path, image, reason);
}

// Called with the library's path once its bytes passed, before they are
// loaded; for tests that change the file at that moment. Not for production
// use.
void SetLibraryCheckedHook(std::function<void(const QString&)> hook);

} // namespace ZolvaInstaller::Core::Utils
