#pragma once

#include "core/core_enums.h"

#include <QMetaEnum>

#include <ostream>

namespace ZolvaInstaller::Core {

// Readable GoogleTest output for ReturnCode values.
inline void PrintTo(ReturnCode code, std::ostream* out)
{
    const char* name = QMetaEnum::fromType<ReturnCode>().valueToKey(static_cast<int>(code));
    *out << (name ? name : "ReturnCode(?)");
}

}  // namespace ZolvaInstaller::Core
