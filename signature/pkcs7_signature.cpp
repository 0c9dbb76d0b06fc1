/*
 * Verifies PKCS#7 signatures against digests registered by the caller and reads times from DER
 * elements. The signature object owns a validator that parses and checks; asking for the hash
 * algorithms creates it from the signature bytes. It has to exist before Verify, which is const
 * and does not create it. Verify passes the digests on and turns the validator's exceptions into a
 * ProcessingResult with error text. The derived classes choose which builder and validator to
 * create.
 */
#include "signature/pkcs7_signature.h"

#include "signature/asn1_builder.h"
#include "signature/digest.h"
#include "signature/library_exceptions.h"
#include "signature/pkcs7_builder.h"
#include "signature/pkcs7_validator.h"

#include <algorithm>
#include <cstring>

using asn::ASN1Builder;
using soapWrap::HashAlgorithm;

namespace {

// Seconds of a time element's content when it ends in "Z".
std::optional<int64_t> TimeOfElement(const unsigned char* element, uint64_t available)
{
    uint8_t lengthBytes = 0;
    const uint64_t length = ASN1Builder::GetASNTagSize(element, available, lengthBytes);
    // One tag byte and one length byte, plus the extra bytes of a long-form length. With no extra
    // bytes, a 15-character time occupies 2 + 15 = 17 bytes.
    const uint64_t header = 2 + uint64_t{lengthBytes};
    if (header + length > available) {
        throw Pkcs7InnerException("The time lies beyond the end of the data");
    }
    const char* text = reinterpret_cast<const char*>(element + header);
    if (length == 0 || text[length - 1] != 'Z') {
        return std::nullopt;
    }
    return ASN1Builder::UTCCentralizedTime2time_t(text, length);
}

}  // namespace

Pkcs7Signature::Pkcs7Signature(const soapWrap::Binary& signatureData) : Signature(signatureData) {}

// Defaulted here, where the builder and validator types are complete; the header only declares
// them, and unique_ptr needs the full type to delete them.
Pkcs7Signature::~Pkcs7Signature() = default;

ProcessingResult Pkcs7Signature::Verify(std::string& error) const
{
    return Verify(false, error);
}

ProcessingResult Pkcs7Signature::Verify(bool checkCertificate, std::string& error) const
{
    DigestBase* fileDigest = GetDigest(0);
    if (fileDigest == nullptr) {
        error = "Calculated digest is not passed for PKCS#7 verification";
        return ProcessingResult::InternalError;
    }
    try {
        if (!validator) {
            throw NotInitializedException("Pkcs7Validator is not initialized");
        }
        pkcs7internal::FileDigests digests;
        for (DigestBase* digest : GetDigests()) {
            digests[digest->GetType()] = soapWrap::Binary{digest->GetValue(), digest->GetLength()};
        }
        // Must precede the validator's Verify, whose content comparison reads this digest.
        validator->SetContentInfoAndMessageDescription(fileDigest, GetAdditionalInfo(0), GetAdditionalInfo(2));
        // A failed RSA check and a rejected certificate chain both return false, so both give
        // InvalidHash; the error text tells them apart.
        return validator->Verify(digests, checkCertificate, error) ? ProcessingResult::Signed
                                                                   : ProcessingResult::InvalidHash;
    } catch (const DigestMismatchException& e) {
        error += e.what();
        return ProcessingResult::InvalidHash;
    } catch (const Pkcs7NotSignedException& e) {
        error += e.what();
        return ProcessingResult::InvalidSignature;
    } catch (const RefusedDigestException& e) {
        error += e.what();
        return ProcessingResult::InvalidSignature;
    } catch (const InvalidFileStructureException& e) {
        error += e.what();
        return ProcessingResult::InvalidSignature;
    } catch (const std::exception& e) {
        error += e.what();
        return ProcessingResult::InternalError;
    }
}

void Pkcs7Signature::Sign(soapWrap::Bytes&, const soapWrap::Binary*, std::string&)
{
    throw Pkcs7InnerException("Operation is not supported within verification library");
}

void Pkcs7Signature::UpdateDigests()
{
    throw Pkcs7InnerException("Operation is not supported within verification library");
}

// Creates the validator if there is none, runs body and lets the four named exception types pass
// unchanged, so callers can still tell them apart. Other standard exceptions become
// Pkcs7InnerException with the same text.
template <class Body>
auto Pkcs7Signature::WithValidatorErrors(Body body) -> decltype(body())
{
    try {
        if (!validator) {
            InitializeValidator(signatureData);
        }
        return body();
    } catch (const Pkcs7NotSignedException&) {
        throw;
    } catch (const RefusedDigestException&) {
        throw;
    } catch (const InvalidFileStructureException&) {
        throw;
    } catch (const Pkcs7InnerException&) {
        throw;
    } catch (const std::exception& e) {
        throw Pkcs7InnerException(e.what());
    }
}

HashAlgorithm Pkcs7Signature::GetHashAlgorithm()
{
    // Forces a fresh parse of signatureData. It also drops the hash kept from an earlier Verify,
    // so GetHash returns false until Verify runs again.
    validator.reset();
    return WithValidatorErrors([this] { return validator->GetHashAlgorithm(); });
}

std::vector<HashAlgorithm> Pkcs7Signature::GetHashAlgorithms()
{
    return WithValidatorErrors([this] {
        std::vector<HashAlgorithm> algorithms = validator->GetHashAlgorithms();
        // Called for its side effect: it stores the first signer's algorithm in the validator.
        validator->GetHashAlgorithm();
        return algorithms;
    });
}

uint64_t Pkcs7Signature::GetSignedSize()
{
    throw NotImplementedException("Pkcs7Signature::GetSignedSize() is not implemented");
}

uint32_t Pkcs7Signature::GetHashLength() const
{
    if (!validator) {
        throw NotInitializedException("Pkcs7Validator is not initialized");
    }
    return validator->GetHashLength();
}

// On entry length is the buffer's capacity, on success the hash size. Without a validator, or
// before Verify has computed a hash, the result is false.
bool Pkcs7Signature::GetHash(unsigned char* buffer, uint32_t& length) const
{
    return validator && validator->GetHash(buffer, length);
}

std::optional<int64_t> Pkcs7Signature::ExtractTimeBlob(const soapWrap::Binary& element) const
{
    return TimeOfElement(element.data, element.data ? element.length : 0);
}

void MacSignature::InitializeBulder(const soapWrap::Binary& data)
{
    builder = std::make_unique<pkcs7internal::Pkcs7BuilderForMacOS>(data);
}

void MacSignature::InitializeValidator(const soapWrap::Binary& data)
{
    validator = std::make_unique<pkcs7internal::Pkcs7ValidatorForMacOS>(data);
}

// Finds the TSTInfo identifier by its bytes, then walks the DER elements behind it. No timestamp
// gives nullopt; a timestamp without the identifier throws.
std::optional<int64_t> MacSignature::GetTimestampGeneralizedTime(const soapWrap::Binary* timestamp)
{
    if (timestamp == nullptr || timestamp->data == nullptr) {
        return std::nullopt;
    }
    // id-ct-TSTInfo, 1.2.840.113549.1.9.16.1.4
    static const unsigned char tstInfo[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x10, 0x01, 0x04};
    const unsigned char* begin = timestamp->data;
    const unsigned char* end = begin + timestamp->length;
    const unsigned char* found = timestamp->length > sizeof tstInfo
                                     ? std::search(begin, end, std::begin(tstInfo), std::end(tstInfo))
                                     : end;
    if (found == end) {
        throw Pkcs7InnerException("Cannot find timestamp token in timestamp");
    }
    const unsigned char* cursor = found + sizeof tstInfo;
    // Captures cursor by reference, so the count shrinks with each step and bounds the next one.
    const auto remaining = [&] { return static_cast<uint64_t>(end - cursor); };
    // [0] EXPLICIT, OCTET STRING, then the TSTInfo SEQUENCE: step into each header.
    for (int header = 0; header < 3; ++header) {
        cursor = ASN1Builder::DiveIntoTag(cursor, remaining());
    }
    // version, policy, messageImprint, serialNumber: step over each element.
    for (int field = 0; field < 4; ++field) {
        cursor = ASN1Builder::JumpOverTag(cursor, remaining());
    }
    // After the four skipped fields the cursor stands on genTime.
    return TimeOfElement(cursor, remaining());
}

// Only the builder differs; validation and time reading are inherited from MacSignature.
void JarSignature::InitializeBulder(const soapWrap::Binary& data)
{
    builder = std::make_unique<pkcs7internal::Pkcs7BuilderForJar>(data);
}
