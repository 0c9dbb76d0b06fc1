#pragma once

#include <cstdint>

// Outcome of one processing run over a data file and its signature.
enum class ProcessingResult : int32_t {
    NotSigned = 0,
    Signed = 1,
    InvalidSignature = 2,
    InvalidHash = 3,
    InvalidStructure = 4,
    InternalError = 5,
};
