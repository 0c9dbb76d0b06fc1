/*
 * Computes message digests through OpenSSL and translates between algorithms and their names,
 * lengths, NIDs and object identifiers. One table drives both halves: constructing a digest finds
 * its EVP function there, and the static look-ups search the same rows by different columns. A
 * computation runs from construction through Update calls to GetValue, which finishes the context;
 * Reinitialize must come before the object takes further data. An unknown algorithm or identifier
 * ends in an exception whose type depends on the look-up.
 */
#include "signature/digest.h"

#include "signature/library_exceptions.h"

#include <openssl/evp.h>
#include <openssl/obj_mac.h>

#include <cstring>

using soapWrap::HashAlgorithm;

namespace {

// One row ties an algorithm to its forms. `derIdentifier` holds the content bytes of the object
// identifier without tag and length; shorter ones are padded with zeros, so `derLength` has to go
// along with it.
struct AlgorithmInfo {
    HashAlgorithm algorithm;
    const char* name;
    const char* typeName;
    const EVP_MD* (*md)();
    uint32_t length;
    int nid;
    int signatureNid;
    const char* dottedIdentifier;
    unsigned char derIdentifier[9];
    size_t derLength;
};

const AlgorithmInfo algorithms[] = {
    {HashAlgorithm::SHA1, "SHA-1", "SHA1", &EVP_sha1, 20, NID_sha1, NID_sha1WithRSAEncryption, "1.3.14.3.2.26",
     {0x2B, 0x0E, 0x03, 0x02, 0x1A}, 5},
    {HashAlgorithm::MD5, "MD-5", "MD5", &EVP_md5, 16, NID_md5, NID_md5WithRSAEncryption, "1.2.840.113549.2.5",
     {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x05}, 8},
    {HashAlgorithm::SHA224, "SHA-224", "SHA224", &EVP_sha224, 28, NID_sha224, NID_sha224WithRSAEncryption,
     "2.16.840.1.101.3.4.2.4", {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x04}, 9},
    {HashAlgorithm::SHA256, "SHA-256", "SHA256", &EVP_sha256, 32, NID_sha256, NID_sha256WithRSAEncryption,
     "2.16.840.1.101.3.4.2.1", {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01}, 9},
    {HashAlgorithm::SHA384, "SHA-384", "SHA384", &EVP_sha384, 48, NID_sha384, NID_sha384WithRSAEncryption,
     "2.16.840.1.101.3.4.2.2", {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x02}, 9},
    {HashAlgorithm::SHA512, "SHA-512", "SHA512", &EVP_sha512, 64, NID_sha512, NID_sha512WithRSAEncryption,
     "2.16.840.1.101.3.4.2.3", {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x03}, 9},
};

// Returns null for an algorithm without a row, so that callers can throw their own exception type;
// Require is for those content with DigestException.
const AlgorithmInfo* Find(HashAlgorithm algorithm)
{
    for (const auto& info : algorithms) {
        if (info.algorithm == algorithm) {
            return &info;
        }
    }
    return nullptr;
}

const AlgorithmInfo& Require(HashAlgorithm algorithm)
{
    const AlgorithmInfo* info = Find(algorithm);
    if (info == nullptr) {
        throw DigestException("Undefined type of digest");
    }
    return *info;
}

}  // namespace

std::string DigestBase::GetTypeName() const
{
    // This type has no row in the table, so Require would throw. It can be named, but a Digest of
    // it cannot be constructed.
    if (algorithm == HashAlgorithm::PEHeaderHash) {
        return "PE Header Hash";
    }
    return Require(algorithm).typeName;
}

std::string DigestBase::GetAlgorithmIdentifier() const
{
    const AlgorithmInfo* info = Find(algorithm);
    if (info == nullptr) {
        throw Pkcs7InnerException("unknown hash algorithm");
    }
    return info->dottedIdentifier;
}

Digest::Digest(HashAlgorithm algorithm) : DigestBase(algorithm)
{
    md = GetMd(algorithm);
    if (md == nullptr) {
        throw DigestException("Cannot create " + GetTypeName() + " digest type");
    }
    context = EVP_MD_CTX_new();
    if (context == nullptr) {
        throw DigestException("Cannot create " + GetTypeName() + " digest context");
    }
    if (EVP_DigestInit_ex(context, md, nullptr) != 1) {
        // The destructor doesn't run when a constructor throws, so the context has to be freed
        // here.
        EVP_MD_CTX_free(context);
        throw DigestException("Cannot initialize " + GetTypeName() + " digest context");
    }
}

Digest::~Digest()
{
    EVP_MD_CTX_free(context);
}

std::unique_ptr<DigestBase> Digest::Copy() const
{
    // The new object first gets a context of its own, which then takes over the running state.
    // Both can go on separately, for example to finish one while the other takes more data. A
    // value kept in `cachedValue` is not carried over.
    auto copy = std::make_unique<Digest>(algorithm);
    if (EVP_MD_CTX_copy_ex(copy->context, context) != 1) {
        throw DigestException("Cannot copy " + GetTypeName() + " digest state");
    }
    return copy;
}

void Digest::Update(const void* data, size_t length)
{
    if (context == nullptr) {
        throw DigestException("Wrong digest context");
    }
    if (EVP_DigestUpdate(context, data, length) != 1) {
        throw DigestException("Error while " + GetTypeName() + " digest update");
    }
}

uint32_t Digest::GetLength() const
{
    return GetLength(algorithm);
}

int Digest::GetValue(unsigned char* out)
{
    if (context == nullptr) {
        throw DigestException("Using digest within not initialized context");
    }
    unsigned int produced = 0;
    // Finishing ends the computation: a second call needs Reinitialize first. The buffer is filled
    // before the length is compared, so it must already have room for GetLength() bytes.
    if (EVP_DigestFinal_ex(context, out, &produced) != 1) {
        throw DigestException("Cannot get value of " + GetTypeName() + " digest");
    }
    if (produced != GetLength()) {
        throw DigestException("Wrong length of the digest value. Expected: " + std::to_string(GetLength()) +
                              ", got: " + std::to_string(produced));
    }
    return 1;
}

const unsigned char* Digest::GetValue()
{
    if (cachedValue.empty()) {
        // The value goes to a local buffer first, so a failure leaves the cache empty rather than
        // holding unfinished bytes. The returned pointer stays valid until Reinitialize or the
        // object's end.
        soapWrap::Bytes value(GetLength());
        GetValue(value.data());
        cachedValue = std::move(value);
    }
    return cachedValue.data();
}

void Digest::Reinitialize()
{
    if (EVP_DigestInit_ex(context, md, nullptr) != 1) {
        throw DigestException("Cannot initialize " + GetTypeName() + " digest context");
    }
    cachedValue.clear();
}

const EVP_MD* Digest::GetMd(HashAlgorithm algorithm)
{
    return Require(algorithm).md();
}

uint32_t Digest::GetLength(HashAlgorithm algorithm)
{
    return Require(algorithm).length;
}

HashAlgorithm Digest::GetTypeByLength(uint32_t length)
{
    // This works because the lengths in the table differ: 20 gives SHA-1 and 32 gives SHA-256. A
    // new row with an existing length would be hidden by the earlier one.
    for (const auto& info : algorithms) {
        if (info.length == length) {
            return info.algorithm;
        }
    }
    throw DigestException("Incorrect length of digest");
}

int Digest::GetNID(HashAlgorithm algorithm)
{
    const AlgorithmInfo* info = Find(algorithm);
    if (info == nullptr) {
        throw NotSupportedFileFormatException(
            "The signature is built on a digest calculated with not supported hash algorithm");
    }
    return info->nid;
}

HashAlgorithm Digest::GetTypeByNid(int nid)
{
    for (const auto& info : algorithms) {
        // NID_undef is what OpenSSL reports for an unknown object, so it must not match a row.
        if (nid != NID_undef && (info.nid == nid || info.signatureNid == nid)) {
            return info.algorithm;
        }
    }
    throw NotSupportedFileFormatException("Unknown object Numerical Identifier (NID) for hash algorithm");
}

HashAlgorithm Digest::GetTypeByOid(const soapWrap::Binary& identifier)
{
    for (const auto& info : algorithms) {
        // The length is compared first, both to keep memcmp inside the caller's bytes and to tell
        // an identifier from a longer one with the same beginning.
        if (identifier.data != nullptr && identifier.length == info.derLength &&
            std::memcmp(identifier.data, info.derIdentifier, info.derLength) == 0) {
            return info.algorithm;
        }
    }
    throw Pkcs7InnerException("Unknown object identifier for hash algorithm");
}

std::string Digest::GetOidString(HashAlgorithm algorithm)
{
    // MD5 has an identifier in the table, which GetAlgorithmIdentifier returns, but this look-up
    // refuses it.
    if (algorithm == HashAlgorithm::MD5) {
        throw NotImplementedException("Not implemented");
    }
    const AlgorithmInfo* info = Find(algorithm);
    if (info == nullptr) {
        throw Pkcs7InnerException("Unknown hash algorithm");
    }
    return info->dottedIdentifier;
}

std::string Digest::GetName(HashAlgorithm algorithm)
{
    const AlgorithmInfo* info = Find(algorithm);
    if (info == nullptr) {
        throw NotSupportedException("Unknown hash algorithm");
    }
    return info->name;
}
