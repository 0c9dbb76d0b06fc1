/*
 * Wraps data as PKCS#7 content and tests whether bytes or a file hold exactly one ASN.1 element.
 * BuildContentInfo works from the inside out, since each outer header needs the size of what it
 * encloses. Both IsAsn1Formatted overloads rely on IsOneElement, which looks only at the header.
 */
#include "signature/smime_signer.h"

#include "signature/asn1_builder.h"
#include "signature/file_helper.h"
#include "signature/library_exceptions.h"
#include "signature/pkcs7_data_type.h"

#include <climits>
#include <iterator>

ProcessingResult SmimeSigner::Process(bool, bool, bool, std::string&)
{
    return ProcessingResult::NotSigned;
}

soapWrap::Bytes SmimeSigner::BuildContentInfo(bool)
{
    throw NotImplementedException("SmimeSigner::BuildContentInfo() is not implemented");
}

soapWrap::Bytes SmimeSigner::BuildContentInfo(const unsigned char* data, size_t length)
{
    // The margin of 16 leaves room for the headers, so the 32-bit sizes below cannot wrap.
    if (length > UINT32_MAX - 16) {
        throw ArgumentException("Content is too large");
    }
    soapWrap::Bytes octets;
    asn::ASN1Builder::BuildOctetString(data, static_cast<uint32_t>(length), false, octets);
    soapWrap::Bytes choice;
    asn::ASN1Builder::BuildChoice(0, static_cast<uint32_t>(octets.size()), choice);
    soapWrap::Bytes result(std::begin(pkcs7DataElement), std::end(pkcs7DataElement));
    result.insert(result.end(), choice.begin(), choice.end());
    result.insert(result.end(), octets.begin(), octets.end());
    contentLength = length;
    // The data ends the result, so 100 bytes of data in a result of 120 start at offset 20.
    contentOffset = result.size() - length;
    return result;
}

namespace {

// True when the element whose header starts `head` spans exactly `total` bytes.
bool IsOneElement(const unsigned char* head, uint64_t available, uint64_t total)
{
    if (head == nullptr || available < 2) {
        return false;
    }
    try {
        uint8_t lengthBytes = 0;
        const uint64_t content = asn::ASN1Builder::GetASNTagSize(head, available, lengthBytes);
        // The 2 stands for the tag and the first length byte. With 2 further length bytes and 256
        // of content, the total must be 260; trailing bytes make it false.
        return total == 2 + uint64_t{lengthBytes} + content;
    } catch (const NotSupportedException&) {
        return false;
    } catch (const Pkcs7InnerException&) {
        return false;
    }
}

}  // namespace

bool SmimeSigner::IsAsn1Formatted(const soapWrap::Binary& bytes)
{
    return IsOneElement(bytes.data, bytes.length, bytes.length);
}

bool SmimeSigner::IsAsn1Formatted(const FileHelper& file)
{
    // Ten bytes hold a tag, the first length byte and up to eight more, so the file's content need
    // not be read.
    unsigned char head[10] = {};
    const int64_t got = file.Read(head, 0, sizeof head);
    const int64_t size = FileHelper::GetSize(file.GetPath());
    return got >= 0 && IsOneElement(head, static_cast<uint64_t>(got), static_cast<uint64_t>(size));
}
