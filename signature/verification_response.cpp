/*
 * Turns the outcome of a check into the C result record. The overloads for a processing result and
 * for an exception only compose a text and choose a status; both end in the first overload, which
 * makes the copy handed to the caller.
 */
#include "signature/verification_response.h"

#include <cstdlib>
#include <cstring>

namespace verification {

verify_detached_result response(VerificationStatus status, const std::string& text)
{
    // malloc rather than new, because the caller releases the message with free. The extra byte
    // holds the terminator.
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    // Running out of memory here is reported in the record, not thrown. Composing the texts in the
    // other overloads can still throw.
    if (copy == nullptr) {
        return {static_cast<int32_t>(VerificationStatus::Error), nullptr};
    }
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return {static_cast<int32_t>(status), copy};
}

verify_detached_result response(ProcessingResult result, const std::string& errorText, const std::string& filePath)
{
    // There is no default branch, so a compiler can warn when a new enumerator is not handled. A
    // value outside the listed ones falls through to the logic error below.
    switch (result) {
    case ProcessingResult::NotSigned:
        return response(VerificationStatus::NotSigned, filePath + " is not signed.");
    case ProcessingResult::Signed:
        return response(VerificationStatus::Signed, filePath + " is signed.");
    case ProcessingResult::InvalidSignature:
        return response(VerificationStatus::InvalidSignature, filePath + " has invalid signature. " + errorText);
    case ProcessingResult::InvalidHash:
        return response(VerificationStatus::InvalidHash, filePath + " has invalid hash. " + errorText);
    case ProcessingResult::InvalidStructure:
        return response(VerificationStatus::InvalidStructure, filePath + " has invalid structure. " + errorText);
    case ProcessingResult::InternalError:
        return response(VerificationStatus::Error,
                        "Internal error occured while verifying " + filePath + ". " + errorText);
    }
    return response(VerificationStatus::Error, "Logic error occured while verifying " + filePath + ". " + errorText);
}

verify_detached_result response(const std::exception& exception, const std::string& filePath,
                                const std::string& signaturePath)
{
    std::string text = "Could not verify " + filePath;
    // Without a signature path the text reads "Could not verify a.bin: reason".
    if (!signaturePath.empty()) {
        text += " with signature " + signaturePath;
    }
    return response(VerificationStatus::Error, text + ": " + exception.what());
}

}  // namespace verification
