#pragma once

#include "signature/verify_detached.h"

#include <cstdlib>
#include <string>

namespace SignatureTesting {

struct Outcome {
    int status = -1;
    std::string message;
    bool hasMessage = false;
};

// Calls the entry function and releases its message the way callers must.
inline Outcome Verify(const char* file, const char* signature, bool checkCertificate = true)
{
    verify_detached_result result = verify_detached_x509(file, signature, checkCertificate);
    Outcome outcome{result.status, result.message ? result.message : "", result.message != nullptr};
    std::free(result.message);
    return outcome;
}

inline Outcome Verify(const std::string& file, const std::string& signature, bool checkCertificate = true)
{
    return Verify(file.c_str(), signature.c_str(), checkCertificate);
}

}  // namespace SignatureTesting
