/*
 * Runs one detached check from paths to result record, and adds trusted roots. Both entry points
 * catch every exception and turn it into a return value, since callers across the C linkage cannot
 * be expected to handle one.
 */
#include "signature/verify_detached.h"

#include "signature/file_helper.h"
#include "signature/library_exceptions.h"
#include "signature/linux_detached_signer.h"
#include "signature/pkcs7_validator.h"
#include "signature/verification_response.h"

#include <memory>

verify_detached_result verify_detached_x509(const char* file, const char* signatureFile, bool checkCertificate)
{
    // Declared outside the try block so that the handlers can still name the files.
    std::string filePath;
    std::string signaturePath;
    try {
        filePath = file ? file : "";
        signaturePath = signatureFile ? signatureFile : "";
        auto dataFile = std::make_unique<FileHelper>(filePath);
        if (dataFile->IsFolder()) {
            // A folder has no content to hash; it must never pass for a signed empty file.
            throw FileIoException("Cannot open file " + filePath + ": not a regular file");
        }
        LinuxDetachedSigner signer;
        // Ownership passes to the signer and dataFile is empty afterwards, so the folder test has
        // to come first.
        signer.SetInputFile(std::move(dataFile));
        signer.SetSignatureFilename(signaturePath);
        std::string error;
        const ProcessingResult result = signer.Process(true, false, false, checkCertificate, error);
        // A warning does not change the status: the file still counts as signed, and the warning
        // is only added to the message.
        if (result == ProcessingResult::Signed && !signer.GetWarning().empty()) {
            return verification::response(VerificationStatus::Signed, filePath + " is signed. " + signer.GetWarning());
        }
        return verification::response(result, error, filePath);
    } catch (const std::exception& e) {
        // Composing the message allocates and may throw in turn; the last resort is a record
        // without a message, which needs no allocation.
        try {
            return verification::response(e, filePath, signaturePath);
        } catch (...) {
            return {static_cast<int32_t>(VerificationStatus::Error), nullptr};
        }
    } catch (...) {
        try {
            return verification::response(InternalErrorException("unknown error"), filePath, signaturePath);
        } catch (...) {
            return {static_cast<int32_t>(VerificationStatus::Error), nullptr};
        }
    }
}

bool addCA(const char* pem, std::string& error)
{
    try {
        pkcs7internal::Pkcs7Validator::AddCA(pem);
        return true;
    } catch (const std::exception& e) {
        // Storing the reason may itself throw. The caller then still gets false, but cannot count
        // on the reason.
        try {
            error = e.what();
        } catch (...) {
        }
        return false;
    } catch (...) {
        return false;
    }
}
