#pragma once

#include "signature/signer.h"

#include <cstdint>
#include <string>
#include <vector>

// Verifies a data file against its detached signature file: the signature
// is read once, must be one DER element, is decoded, and the data file is
// hashed in one chunked pass with every digest algorithm its signers use.
class LinuxDetachedSigner : public Signer {
public:
    // Signature files are small; anything larger is refused unread.
    static constexpr uint64_t maxSignatureSize = 16ull << 20;

    void SetSignatureFilename(const std::string& name) { signatureFilename = name; }
    ProcessingResult Process(bool verify, bool second, bool third, std::string& error) override;
    virtual ProcessingResult Process(bool verify, bool second, bool third, bool checkCertificate,
                                     std::string& error);
    using Signer::BuildContentInfo;
    // The type part of a detached content info: the PKCS#7 data identifier.
    soapWrap::Bytes BuildContentInfo(bool flag) override;

    void CalculateFileDigest(const FileHelper& file, DigestBase& digest) const;
    void CalculateDigest(const FileHelper& file, DigestBase& digest) const;
    // Feeds the text with every line feed written as carriage return and line feed.
    void CalculateSegmentDigest(const std::string& text, DigestBase& digest) const;

    // Set by a successful run whose signature rests on a weak digest.
    const std::string& GetWarning() const { return warning; }

    static soapWrap::Bytes ReadSignatureFile(const std::string& path);
    static void DigestFile(const FileHelper& file, const std::vector<DigestBase*>& digests);

private:
    std::string signatureFilename;
    std::string warning;
};
