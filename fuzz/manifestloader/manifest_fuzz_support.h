#pragma once

// What the manifest fuzzers share: bytes parsed as a manifest file is
// parsed, the root handed to a document kind's converter, and a refusal told
// apart from a fault.

#include "core/core_exception.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "manifestloader/manifest_loader.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ZolvaInstaller::Fuzz {

inline void Check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

// The document of kind T that the bytes hold, or null when they are refused
// (not JSON, not an object, or a converter's exception).
template <class T> std::unique_ptr<T> Load(const QByteArray& bytes)
{
    Core::Json::JsonDocument document;
    if (document.ParseJsonBytes(bytes, QStringLiteral("fuzz.json")) != 0 || !document.root.IsObject()) {
        return nullptr;
    }
    try {
        auto converted = ManifestDocumentConverter<T>::Convert(document.root.GetJsonObject());
        if constexpr (requires { converted.get(); }) {
            return std::unique_ptr<T>(converted.release());
        } else {
            return std::make_unique<T>(std::move(converted));
        }
    } catch (const Core::CoreException&) {
        return nullptr;
    }
}

inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace ZolvaInstaller::Fuzz
