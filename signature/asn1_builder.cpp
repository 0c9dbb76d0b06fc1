/*
 * Writes and reads DER elements, each a tag, a length and content. String and time builders go
 * through EncodeWithOpenSsl, which lets OpenSSL do the encoding; sequences, sets and
 * context-specific elements are put together by hand on top of AppendHeader. Nested structures are
 * made from the inside out, because a header needs the length of its finished content. On the
 * reading side GetASNTagSize decodes a header, and DiveIntoTag and JumpOverTag use it to enter an
 * element or step past it.
 */
#include "signature/asn1_builder.h"

#include "signature/library_exceptions.h"
#include "signature/utilities.h"

#include <openssl/asn1.h>
#include <openssl/objects.h>

#include <cctype>
#include <memory>

namespace asn {

namespace {

// Tags are full identifier octets with the constructed bit 0x20 already set: 0xA0 is the context
// class 0x80 plus 0x20, number 0.
constexpr unsigned char sequenceTag = 0x30;
constexpr unsigned char setTag = 0x31;
constexpr unsigned char contextSpecificTag = 0xA0;

// Lengths below 128 take one octet. A longer one takes an octet of 0x80 plus the count of length
// octets, then the length with its high byte first: 300 is 0x012C and gives 82 01 2C.
void AppendHeader(unsigned char tag, uint32_t length, soapWrap::Bytes& out)
{
    out.push_back(tag);
    if (length < 0x80) {
        out.push_back(static_cast<unsigned char>(length));
        return;
    }
    const uint32_t count = ASN1Builder::IntSizeInBytes(length);
    out.push_back(static_cast<unsigned char>(0x80 + count));
    for (uint32_t i = count; i-- > 0;) {
        out.push_back(static_cast<unsigned char>(length >> (8 * i)));
    }
}

uint32_t BuildHeader(unsigned char tag, uint32_t length, soapWrap::Bytes& out)
{
    out.clear();
    AppendHeader(tag, length, out);
    return static_cast<uint32_t>(out.size());
}

uint32_t BuildConstructed(unsigned char tag, const unsigned char* content, uint32_t length, soapWrap::Bytes& out)
{
    // Assembled in a local buffer so that content may point into out, as when an element is
    // wrapped in place.
    soapWrap::Bytes result;
    AppendHeader(tag, length, result);
    result.insert(result.end(), content, content + length);
    out = std::move(result);
    return static_cast<uint32_t>(out.size());
}

// Encodes one OpenSSL string or time object; T names its type in messages.
template <class Object, class Setter, class Encoder, class Releaser>
uint32_t EncodeWithOpenSsl(const char* typeName, Object* object, Setter set, Encoder encode, Releaser release,
                           soapWrap::Bytes& out)
{
    if (object == nullptr) {
        throw Pkcs7InnerException(std::string(typeName) + " allocation failed");
    }
    // From here the object is released on each way out, exceptions included.
    std::unique_ptr<Object, Releaser> owner(object, release);
    if (!set(object)) {
        throw Pkcs7InnerException(std::string(typeName) + " initialization failed");
    }
    // A null pointer tells the i2d functions to allocate the buffer themselves; it then has to go
    // back through OPENSSL_free.
    unsigned char* encoded = nullptr;
    const int size = encode(object, &encoded);
    if (size < 0) {
        throw InternalErrorException(std::string(typeName) + " DER-encoding failed with error: " +
                                     std::to_string(size));
    }
    out.assign(encoded, encoded + size);
    OPENSSL_free(encoded);
    return static_cast<uint32_t>(size);
}

void RefuseContextSpecific(const char* typeName, bool contextSpecific)
{
    if (contextSpecific) {
        throw ArgumentException(std::string(typeName) + " cannot be content-specific");
    }
}

// Call only after RefuseContextSpecific: the object is created by the caller.
uint32_t BuildString(const char* typeName, ASN1_STRING* object, int (*encode)(ASN1_STRING*, unsigned char**),
                     const unsigned char* data, uint32_t length, soapWrap::Bytes& out)
{
    // ASN1_STRING_set copies the bytes, so data may even lie in out, which is overwritten only
    // after encoding.
    return EncodeWithOpenSsl(
        typeName, object,
        [&](ASN1_STRING* s) { return ASN1_STRING_set(s, data, static_cast<int>(length)) == 1; },
        encode, &ASN1_STRING_free, out);
}

int EncodeIa5(ASN1_STRING* s, unsigned char** out) { return i2d_ASN1_IA5STRING(s, out); }
int EncodeBmp(ASN1_STRING* s, unsigned char** out) { return i2d_ASN1_BMPSTRING(s, out); }
int EncodeOctets(ASN1_STRING* s, unsigned char** out) { return i2d_ASN1_OCTET_STRING(s, out); }
int EncodeBits(ASN1_STRING* s, unsigned char** out) { return i2d_ASN1_BIT_STRING(s, out); }

// Reads `count` decimal digits; false when any of them is not a digit.
bool ReadDigits(const char* text, int count, int& value)
{
    value = 0;
    for (int i = 0; i < count; ++i) {
        // The cast matters: isdigit is undefined for negative values, which a plain char above
        // 0x7F can have.
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Fills fields with year, month, day, hour, minute and second. Only the first yearDigits + 10
// characters are read, so a closing Z is neither needed nor looked at. On false the fields may be
// partly written.
bool ReadTime(const char* text, uint64_t length, int yearDigits, int fields[6])
{
    if (length < static_cast<uint64_t>(yearDigits + 10)) {
        return false;
    }
    if (!ReadDigits(text, yearDigits, fields[0])) {
        return false;
    }
    for (int i = 1; i < 6; ++i) {
        if (!ReadDigits(text + yearDigits + 2 * (i - 1), 2, fields[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

uint32_t ASN1Builder::BuildObjectIdentifier(const char* oidText, soapWrap::Bytes& out)
{
    // The 1 restricts OpenSSL to dotted numbers, so names such as sha256 are refused. A null text
    // is taken as empty, because std::string needs a real pointer for the message below.
    std::unique_ptr<ASN1_OBJECT, decltype(&ASN1_OBJECT_free)> object(OBJ_txt2obj(oidText ? oidText : "", 1),
                                                                      &ASN1_OBJECT_free);
    if (!object) {
        throw ArgumentException(std::string("Incorrect object identifier: ") + (oidText ? oidText : ""));
    }
    const int size = i2d_ASN1_OBJECT(object.get(), nullptr);
    if (size < 0) {
        throw InternalErrorException("Cannon get size of the ASN.1 object.");
    }
    soapWrap::Bytes result(static_cast<size_t>(size));
    // i2d moves the pointer it is given past the written bytes, hence a separate cursor. The
    // earlier call with a null target only measured the size.
    unsigned char* cursor = result.data();
    i2d_ASN1_OBJECT(object.get(), &cursor);
    out = std::move(result);
    return static_cast<uint32_t>(size);
}

uint32_t ASN1Builder::BuildLinkString(const char* text, uint32_t length, bool contextSpecific, soapWrap::Bytes& out)
{
    RefuseContextSpecific("ASN1_IA5STRING", contextSpecific);
    return BuildString("ASN1_IA5STRING", ASN1_IA5STRING_new(), &EncodeIa5,
                       reinterpret_cast<const unsigned char*>(text), length, out);
}

uint32_t ASN1Builder::BuildSpcString(const unsigned char* text, uint32_t length, bool contextSpecific,
                                     soapWrap::Bytes& out)
{
    RefuseContextSpecific("ASN1_BMPSTRING", contextSpecific);
    return BuildString("ASN1_BMPSTRING", ASN1_BMPSTRING_new(), &EncodeBmp, text, length, out);
}

uint32_t ASN1Builder::BuildOctetString(const unsigned char* data, uint32_t length, bool contextSpecific,
                                       soapWrap::Bytes& out)
{
    RefuseContextSpecific("ASN1_OCTET_STRING", contextSpecific);
    return BuildString("ASN1_OCTET_STRING", ASN1_OCTET_STRING_new(), &EncodeOctets, data, length, out);
}

uint32_t ASN1Builder::BuildBitString(const unsigned char* data, uint32_t length, bool contextSpecific,
                                     soapWrap::Bytes& out)
{
    RefuseContextSpecific("ASN1_BIT_STRING", contextSpecific);
    return BuildString("ASN1_BIT_STRING", ASN1_BIT_STRING_new(), &EncodeBits, data, length, out);
}

// The time is in seconds since 1970. OpenSSL refuses years outside 1950 to 2049 for this type,
// which surfaces as the initialization exception.
uint32_t ASN1Builder::BuildUTC(int64_t time, soapWrap::Bytes& out)
{
    return EncodeWithOpenSsl(
        "ASN1_UTCTIME", ASN1_UTCTIME_new(),
        [time](ASN1_UTCTIME* t) { return ASN1_UTCTIME_set(t, static_cast<time_t>(time)) != nullptr; },
        [](ASN1_UTCTIME* t, unsigned char** o) { return i2d_ASN1_UTCTIME(t, o); }, &ASN1_UTCTIME_free, out);
}

uint32_t ASN1Builder::BuildNull(soapWrap::Bytes& out)
{
    out = {0x05, 0x00};
    return 2;
}

uint32_t ASN1Builder::BuildSequence(const unsigned char* content, uint32_t length, soapWrap::Bytes& out)
{
    return BuildConstructed(sequenceTag, content, length, out);
}

uint32_t ASN1Builder::BuildSet(const unsigned char* content, uint32_t length, soapWrap::Bytes& out)
{
    return BuildConstructed(setTag, content, length, out);
}

// Returns the size of the header alone: for a length of 300 the result is 4 and out holds 31 82 01
// 2C.
uint32_t ASN1Builder::BuildSet(uint32_t length, soapWrap::Bytes& out)
{
    return BuildHeader(setTag, length, out);
}

uint32_t ASN1Builder::BuildContextSpecific(uint32_t length, soapWrap::Bytes& out)
{
    return BuildHeader(contextSpecificTag, length, out);
}

uint32_t ASN1Builder::BuildChoice(uint8_t choice, uint32_t length, soapWrap::Bytes& out)
{
    if (choice > 4) {
        throw Pkcs7InnerException("illegal ASN.1 choice");
    }
    // Choice 0 gives 0xA0, the same as BuildContextSpecific, and choice 3 gives 0xA3.
    return BuildHeader(static_cast<unsigned char>(contextSpecificTag + choice), length, out);
}

uint32_t ASN1Builder::GetASNTagSize(const unsigned char* element, uint64_t available, uint8_t& lengthBytes)
{
    if (element == nullptr || available < 2) {
        throw Pkcs7InnerException("ASN.1 element header is truncated");
    }
    const unsigned char first = element[1];
    if (first < 0x80) {
        lengthBytes = 0;
        return first;
    }
    // The low bits count the length octets that follow: in 30 82 01 2C the 82 means two, and the
    // result is 0x012C, 300. A count of 0 is the indefinite form, which DER does not allow.
    const unsigned count = first - 0x80u;
    if (count == 0) {
        throw NotSupportedException("ASN.1 tags with indefinite length are not supported.");
    }
    if (count > 4) {
        throw NotSupportedException("ASN.1 tags with size more that 4 bytes are not supported");
    }
    if (available < 2 + uint64_t{count}) {
        throw Pkcs7InnerException("ASN.1 element header is truncated");
    }
    lengthBytes = static_cast<uint8_t>(count);
    return Byte2Int32(element + 2, static_cast<int>(count));
}

const unsigned char* ASN1Builder::DiveIntoTag(const unsigned char* element, uint64_t available)
{
    uint8_t lengthBytes = 0;
    GetASNTagSize(element, available, lengthBytes);
    return element + 2 + lengthBytes;
}

const unsigned char* ASN1Builder::JumpOverTag(const unsigned char* element, uint64_t available)
{
    uint8_t lengthBytes = 0;
    const uint64_t contentLength = GetASNTagSize(element, available, lengthBytes);
    // Summed in 64 bits, since a content length near 0xFFFFFFFF plus the header would wrap in 32.
    // A total equal to available is accepted and gives the end pointer, which must not be read.
    const uint64_t total = 2 + uint64_t{lengthBytes} + contentLength;
    if (total > available) {
        throw Pkcs7InnerException("ASN.1 element is longer than the data");
    }
    return element + total;
}

int64_t ASN1Builder::UTCCentralizedTime2time_t(const char* text, uint64_t length)
{
    // With length 0 both attempts below fail before they touch the text, so null ends in the parse
    // exception.
    if (text == nullptr) {
        length = 0;
    }
    int fields[6] = {};
    // The four-digit form has to be tried first, as its 14 digits would also pass as a two-digit
    // year. A UTCTime with its Z has 13 characters, too few for this attempt, and falls to the
    // next.
    if (ReadTime(text, length, 4, fields)) {
        // GeneralizedTime: the year is written in full.
    } else if (ReadTime(text, length, 2, fields)) {
        // 49 becomes 2049 and 70 becomes 1970; 50 to 69 become 1950 to 1969 and are then rejected
        // by the range check below.
        fields[0] += fields[0] >= 50 ? 1900 : 2000;
    } else {
        throw Pkcs7InnerException("Cannot parse timestamp UTC field");
    }
    if (fields[0] < 1970 || fields[0] > 9999 || fields[1] < 1 || fields[1] > 12) {
        throw Pkcs7InnerException("Cannot convert provided UTC time to time_t");
    }
    struct tm broken {};
    // struct tm counts years from 1900 and months from 0, so January 2024 is 124 and 0.
    broken.tm_year = fields[0] - 1900;
    broken.tm_mon = fields[1] - 1;
    broken.tm_mday = fields[2];
    broken.tm_hour = fields[3];
    broken.tm_min = fields[4];
    broken.tm_sec = fields[5];
    return mktime_utc(broken);
}

uint32_t ASN1Builder::IntSizeInBytes(uint32_t value)
{
    if (value < 0x100) {
        return 1;
    }
    if (value < 0x10000) {
        return 2;
    }
    if (value < 0x1000000) {
        return 3;
    }
    return 4;
}

// Writes the value with its high byte first and no leading zero bytes: 300 gives 01 2C, and 0
// still gives one byte, 00.
uint32_t ASN1Builder::Int2Byte(uint32_t value, soapWrap::Bytes& out)
{
    const uint32_t count = IntSizeInBytes(value);
    out.clear();
    for (uint32_t i = count; i-- > 0;) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
    return count;
}

uint32_t ASN1Builder::ShortInt2Byte(uint16_t value, soapWrap::Bytes& out)
{
    if (value < 0x100) {
        out = {static_cast<unsigned char>(value)};
        return 1;
    }
    out = {static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    return 2;
}

uint32_t ASN1Builder::Byte2Int32(const unsigned char* bytes, int count)
{
    if (count < 1) {
        return 0;
    }
    if (count > 4) {
        throw ArgumentException("Byte2Int32: more than 4 bytes");
    }
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        // Earlier bytes move up by eight bits at each step: 01 2C gives 1, then 256 + 44 = 300.
        value = (value << 8) | bytes[i];
    }
    return value;
}

// Produces the byte order BuildSpcString expects, two bytes for each wide character: A (0x41)
// becomes 00 41.
uint32_t ASN1Builder::String2Byte(const std::wstring& wideText, soapWrap::Bytes& out)
{
    out.clear();
    for (wchar_t c : wideText) {
        const auto unit = static_cast<uint32_t>(c) & 0xFFFFu;
        out.push_back(static_cast<unsigned char>(unit >> 8));
        out.push_back(static_cast<unsigned char>(unit));
    }
    return static_cast<uint32_t>(out.size());
}

}  // namespace asn
