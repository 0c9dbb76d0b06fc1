/*
 * Wraps the entry function for the tests, turning its result into a value that owns its text, and
 * adds the test root to the trusted roots. TrustTestRoot has to run before a test expects a
 * certificate chain to pass.
 */
#pragma once

#include "signature/verify_detached.h"
#include "tests/support/test_pki.h"

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>

namespace SignatureTesting {

using ZolvaInstaller::Testing::ReadText;
using ZolvaInstaller::Testing::TestPki;

struct Outcome {
    int status = -1;
    std::string message;
    // A null message is stored as an empty text, so this flag keeps the two apart.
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

// Cannot carry a null path; tests of null use the pointer overload.
inline Outcome Verify(const std::string& file, const std::string& signature, bool checkCertificate = true)
{
    return Verify(file.c_str(), signature.c_str(), checkCertificate);
}

// Makes this process trust the test root (once).
inline void TrustTestRoot()
{
    // If the callable throws, the flag stays unset, so a later call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        std::string error;
        if (!addCA(TestPki::Get().RootPem().c_str(), error)) {
            throw std::runtime_error("the test root was refused: " + error);
        }
    });
}

}  // namespace SignatureTesting
