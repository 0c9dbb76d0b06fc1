#pragma once

#include "signature/signer.h"

#include <cstdint>

// S/MIME-flavoured signer; in this library it contributes the DER test.
class SmimeSigner : public Signer {
public:
    ProcessingResult Process(bool verify, bool second, bool third, std::string& error) override;
    using Signer::BuildContentInfo;
    soapWrap::Bytes BuildContentInfo(bool flag) override;
    bool IsCatSpecificContentInfo() override { return false; }
    // A content info holding the data: type, [0] and the data as an octet string.
    soapWrap::Bytes BuildContentInfo(const unsigned char* data, size_t length);

    // True when the bytes are exactly one DER element of definite length.
    static bool IsAsn1Formatted(const soapWrap::Binary& bytes);
    static bool IsAsn1Formatted(const FileHelper& file);

    uint64_t GetContentLength() const { return contentLength; }
    uint64_t GetContentOffset() const { return contentOffset; }

private:
    uint64_t contentLength = 0;
    uint64_t contentOffset = 0;
};
