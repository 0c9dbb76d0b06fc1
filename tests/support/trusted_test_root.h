#pragma once

#include "signature/verify_detached.h"
#include "tests/support/test_pki.h"

#include <gtest/gtest.h>

#include <mutex>

namespace ZolvaInstaller::Testing {

// Makes the signature library of this test program trust the test PKI's
// root, once; for suites that verify files the test PKI signed.
inline void TrustTestRoot()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::string error;
        ASSERT_TRUE(addCA(TestPki::Get().RootPem().c_str(), error)) << error;
    });
}

} // namespace ZolvaInstaller::Testing
