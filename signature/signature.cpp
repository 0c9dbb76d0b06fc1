/*
 * Stores the digests and additional information of a signature by number. A lone digest sits in
 * singleDigest, and a second identifier moves everything into digestMap, which then stays in use
 * for good. The lookups therefore ask digestMap first and use singleDigest only while there is no
 * map.
 */
#include "signature/signature.h"

#include "signature/digest.h"
#include "signature/library_exceptions.h"

ProcessingResult Signature::Verify(bool, std::string&) const
{
    throw NotImplementedException("Signature::Verify method is not implemented");
}

void Signature::SetDigest(int32_t identifier, std::unique_ptr<DigestBase> digest)
{
    // Setting 1, then 1 again, keeps one single digest; setting 2 next creates the map with both 1
    // and 2.
    if (!digestMap && (!singleDigest || singleDigestIdentifier == identifier)) {
        singleDigest = std::move(digest);
        singleDigestIdentifier = identifier;
        return;
    }
    if (!digestMap) {
        digestMap = std::make_unique<std::map<int32_t, std::unique_ptr<DigestBase>>>();
        (*digestMap)[singleDigestIdentifier] = std::move(singleDigest);
    }
    (*digestMap)[identifier] = std::move(digest);
}

// The new identifier may differ from the old one, which then no longer finds anything.
void Signature::ReplaceDigest(int32_t identifier, std::unique_ptr<DigestBase> digest)
{
    if (digestMap) {
        throw NotImplementedException("Multiple digest replacement is not implemented.");
    }
    singleDigest = std::move(digest);
    singleDigestIdentifier = identifier;
}

DigestBase* Signature::GetDigest(int32_t identifier) const
{
    if (digestMap) {
        const auto found = digestMap->find(identifier);
        return found == digestMap->end() ? nullptr : found->second.get();
    }
    return singleDigest && singleDigestIdentifier == identifier ? singleDigest.get() : nullptr;
}

// The pointers stay owned by this object and come in ascending identifier order; empty entries are
// left out.
std::vector<DigestBase*> Signature::GetDigests() const
{
    std::vector<DigestBase*> digests;
    if (digestMap) {
        for (const auto& [identifier, digest] : *digestMap) {
            if (digest) {
                digests.push_back(digest.get());
            }
        }
    } else if (singleDigest) {
        digests.push_back(singleDigest.get());
    }
    return digests;
}

// Only the pointer is kept, so the data must outlive its use here; a repeated identifier
// overwrites the earlier pointer.
void Signature::SetAdditionalInfo(int32_t identifier, const soapWrap::Binary* information)
{
    additionalInfo[identifier] = information;
}

const soapWrap::Binary* Signature::GetAdditionalInfo(int32_t identifier) const
{
    const auto found = additionalInfo.find(identifier);
    return found == additionalInfo.end() ? nullptr : found->second;
}

// The size is fixed for algorithm 1 and does not depend on the actual key; a subclass that reports
// another algorithm gets the exception.
uint32_t Signature::GetSignedHashSize() const
{
    if (GetPublicKeyAlgorithm() == 1) {
        return 256;
    }
    throw NotImplementedException("");
}
