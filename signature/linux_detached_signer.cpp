/*
 * Checks a data file against a signature kept in a separate file and reports a status with an
 * error text. The signature is read whole and decoded first, because it names the digest
 * algorithms. The data file is then hashed in one pass for all of them, and the digests go back to
 * the signature by index before the final check. Exceptions thrown on the way are caught in
 * Process and mapped to a status.
 */
#include "signature/linux_detached_signer.h"

#include "signature/digest.h"
#include "signature/file_helper.h"
#include "signature/library_exceptions.h"
#include "signature/pkcs7_data_type.h"
#include "signature/pkcs7_signature.h"
#include "signature/smime_signer.h"

#include <algorithm>
#include <iterator>

using soapWrap::HashAlgorithm;

ProcessingResult LinuxDetachedSigner::Process(bool verify, bool second, bool third, std::string& error)
{
    return Process(verify, second, third, false, error);
}

ProcessingResult LinuxDetachedSigner::Process(bool verify, bool, bool, bool checkCertificate, std::string& error)
{
    const std::string signaturePath = signatureFilename;
    if (!verify) {
        return ProcessingResult::NotSigned;
    }
    warning.clear();
    try {
        if (!inputFile) {
            throw NotInitializedException("The data file is not set");
        }
        const soapWrap::Bytes signatureBytes = ReadSignatureFile(signaturePath);
        const soapWrap::Binary signatureData = soapWrap::View(signatureBytes);
        if (!SmimeSigner::IsAsn1Formatted(signatureData)) {
            throw NotSupportedFileFormatException("Signature file is not a valid DER-encrypted file");
        }
        const soapWrap::Bytes contentInfo = BuildContentInfo(false);
        const soapWrap::Binary contentInfoView = soapWrap::View(contentInfo);
        const soapWrap::Binary contentType{pkcs7DataElement + pkcs7DataIdentifierOffset,
                                           sizeof pkcs7DataElement - pkcs7DataIdentifierOffset};
        JarSignature signature(signatureData);
        signature.SetAdditionalInfo(0, &contentInfoView);
        signature.SetAdditionalInfo(1, &contentType);

        signature.GetHashAlgorithm();
        const std::vector<HashAlgorithm> algorithms = signature.GetHashAlgorithms();
        std::vector<std::unique_ptr<DigestBase>> digests;
        std::vector<DigestBase*> feeding;
        // The digests vector owns the objects and feeding borrows them in the same order. Growing
        // digests moves only the owning pointers, so the borrowed ones stay valid.
        for (HashAlgorithm algorithm : algorithms) {
            digests.push_back(std::make_unique<Digest>(algorithm));
            feeding.push_back(digests.back().get());
        }
        DigestFile(*inputFile, feeding);
        // Index i must stay the position in the algorithm list. Ownership moves to the signature
        // here, so feeding must not be used after this loop.
        for (size_t i = 0; i < digests.size(); ++i) {
            signature.SetDigest(static_cast<int32_t>(i), std::move(digests[i]));
        }
        const ProcessingResult result = signature.Verify(checkCertificate, error);
        // One SHA-1 entry among several algorithms is enough for the warning, but only a result of
        // Signed carries it.
        const bool weak = std::find(algorithms.begin(), algorithms.end(), HashAlgorithm::SHA1) != algorithms.end();
        if (result == ProcessingResult::Signed && weak) {
            warning = "Warning: the signature rests on the weak SHA-1 digest.";
        }
        return result;
    } catch (const Pkcs7NotSignedException& e) {
        // This type and RefusedDigestException derive from std::runtime_error, so their handlers
        // must precede the std::exception one; otherwise both cases would be reported as
        // InternalError.
        error = e.what();
        return ProcessingResult::InvalidSignature;
    } catch (const RefusedDigestException& e) {
        error = e.what();
        return ProcessingResult::InvalidSignature;
    } catch (const std::exception& e) {
        error = e.what();
        return ProcessingResult::InternalError;
    }
}

soapWrap::Bytes LinuxDetachedSigner::BuildContentInfo(bool)
{
    return soapWrap::Bytes(std::begin(pkcs7DataElement), std::end(pkcs7DataElement));
}

soapWrap::Bytes LinuxDetachedSigner::ReadSignatureFile(const std::string& path)
{
    const FileHelper file(path);
    if (file.IsFolder()) {
        throw FileIoException("Cannot open file " + path + ": not a regular file");
    }
    // Read until the end of the file, whatever its size said; one byte more
    // than allowed tells a file that is too large.
    const uint64_t limit = maxSignatureSize + 1;
    // The extra byte makes a full buffer mean "there may be more". A 1000-byte file gets 1001
    // bytes, the read returns 1000 and the loop is skipped. Had it grown to 3000, the buffer would
    // go from 1001 to 2002 to 4004 bytes.
    soapWrap::Bytes bytes(std::min<uint64_t>(static_cast<uint64_t>(FileHelper::GetSize(path)) + 1, limit));
    uint64_t got = static_cast<uint64_t>(file.Read(bytes.data(), 0, bytes.size()));
    while (got == bytes.size() && bytes.size() < limit) {
        bytes.resize(std::min<uint64_t>(bytes.size() * 2, limit));
        got += static_cast<uint64_t>(file.Read(bytes.data() + got, got, bytes.size() - got));
    }
    if (got > maxSignatureSize) {
        throw FileIoException("Signature file " + path + " is larger than 16 MiB");
    }
    // Cuts off the unused end of the buffer, which would otherwise count as part of the signature.
    bytes.resize(static_cast<size_t>(got));
    return bytes;
}

void LinuxDetachedSigner::DigestFile(const FileHelper& file, const std::vector<DigestBase*>& digests)
{
    const auto size = static_cast<uint64_t>(FileHelper::GetSize(file.GetPath()));
    std::vector<unsigned char> chunk(FileHelper::GetBufferSize());
    for (uint64_t offset = 0; offset < size;) {
        // A 20000-byte file is read as 8192, 8192 and 3616 bytes. Bytes appended after the size
        // was taken are not hashed.
        const uint64_t length = std::min<uint64_t>(chunk.size(), size - offset);
        const int64_t got = file.Read(chunk.data(), offset, length);
        if (got <= 0) {
            break;  // the file has shrunk since its size was taken
        }
        for (DigestBase* digest : digests) {
            digest->Update(chunk.data(), static_cast<size_t>(got));
        }
        // Advances by what was really read, so a short read continues at the right place.
        offset += static_cast<uint64_t>(got);
    }
}

void LinuxDetachedSigner::CalculateFileDigest(const FileHelper& file, DigestBase& digest) const
{
    DigestFile(file, {&digest});
}

void LinuxDetachedSigner::CalculateDigest(const FileHelper& file, DigestBase& digest) const
{
    DigestFile(file, {&digest});
}

// Text "a\nb" is fed as "a", a carriage return with line feed, then "b". A carriage return already
// in the text is fed unchanged.
void LinuxDetachedSigner::CalculateSegmentDigest(const std::string& text, DigestBase& digest) const
{
    static const char lineEnd[] = {'\r', '\n'};
    size_t position = 0;
    while (position < text.size()) {
        const size_t lineFeed = text.find('\n', position);
        // The last piece has no line feed, so no line end is added to it.
        if (lineFeed == std::string::npos) {
            digest.Update(text.data() + position, text.size() - position);
            return;
        }
        digest.Update(text.data() + position, lineFeed - position);
        digest.Update(lineEnd, sizeof lineEnd);
        position = lineFeed + 1;
    }
}
