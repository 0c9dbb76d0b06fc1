#pragma once

#include "signature/processing_result.h"
#include "signature/verify_detached.h"

#include <exception>
#include <string>

namespace verification {

// Each builds the result record with a malloc'd copy of its message; when
// the copy cannot be made the record is {5, null}.
verify_detached_result response(VerificationStatus status, const std::string& text);
verify_detached_result response(ProcessingResult result, const std::string& errorText, const std::string& filePath);
verify_detached_result response(const std::exception& exception, const std::string& filePath,
                                const std::string& signaturePath);

}  // namespace verification
