#pragma once

#include "signature/binary.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace asn {

// Builds and takes apart DER elements with one-byte tags. Every Build
// operation replaces `out` with the encoding and returns its size. Readers
// are told how many bytes are present and never look past them.
class ASN1Builder {
public:
    static uint32_t BuildObjectIdentifier(const char* oidText, soapWrap::Bytes& out);
    static uint32_t BuildLinkString(const char* text, uint32_t length, bool contextSpecific, soapWrap::Bytes& out);
    // `text` must already be UTF-16, high byte first (see String2Byte).
    static uint32_t BuildSpcString(const unsigned char* text, uint32_t length, bool contextSpecific,
                                   soapWrap::Bytes& out);
    static uint32_t BuildOctetString(const unsigned char* data, uint32_t length, bool contextSpecific,
                                     soapWrap::Bytes& out);
    static uint32_t BuildBitString(const unsigned char* data, uint32_t length, bool contextSpecific,
                                   soapWrap::Bytes& out);
    static uint32_t BuildUTC(int64_t time, soapWrap::Bytes& out);
    static uint32_t BuildNull(soapWrap::Bytes& out);
    static uint32_t BuildSequence(const unsigned char* content, uint32_t length, soapWrap::Bytes& out);
    static uint32_t BuildSet(const unsigned char* content, uint32_t length, soapWrap::Bytes& out);

    // Headers only (tag and length octets); the caller appends the content.
    static uint32_t BuildSet(uint32_t length, soapWrap::Bytes& out);
    static uint32_t BuildContextSpecific(uint32_t length, soapWrap::Bytes& out);
    static uint32_t BuildChoice(uint8_t choice, uint32_t length, soapWrap::Bytes& out);

    // Content length of the element at `element`, of which `available` bytes
    // are present; `lengthBytes` receives the number of long-form length
    // octets (0 for the short form). The header must lie within the bytes.
    static uint32_t GetASNTagSize(const unsigned char* element, uint64_t available, uint8_t& lengthBytes);
    // First content byte; the header must lie within the bytes.
    static const unsigned char* DiveIntoTag(const unsigned char* element, uint64_t available);
    // Just past the element; the whole element must lie within the bytes.
    static const unsigned char* JumpOverTag(const unsigned char* element, uint64_t available);
    // Seconds since 1970 of a GeneralizedTime (YYYYMMDDHHMMSS) or UTCTime
    // (YYMMDDHHMMSS; YY of 50 or more is 19YY) text of `length` bytes.
    static int64_t UTCCentralizedTime2time_t(const char* text, uint64_t length);

    static uint32_t IntSizeInBytes(uint32_t value);
    static uint32_t Int2Byte(uint32_t value, soapWrap::Bytes& out);
    static uint32_t ShortInt2Byte(uint16_t value, soapWrap::Bytes& out);
    static uint32_t Byte2Int32(const unsigned char* bytes, int count);
    static uint32_t String2Byte(const std::wstring& wideText, soapWrap::Bytes& out);
};

}  // namespace asn
