#pragma once

/* The door into the detached-signature library: checks a data file against
 * its detached DER PKCS#7 signature file and the library's trusted roots.
 * Plain C linkage; the message of a result is allocated with malloc and is
 * released by the caller with free. */

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#define ZOLVA_SIGNATURE_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#include <string>
extern "C" {
#endif

typedef struct verify_detached_result {
    int32_t status; /* a VerificationStatus value */
    char* message;  /* owned by the caller; null only with status 5 */
} verify_detached_result;

/* Paths are UTF-8; a null pointer counts as the empty path. With
 * checkCertificate the signer's certificate chain must also lead to a
 * trusted root, and the signer must be an accepted code signer. */
ZOLVA_SIGNATURE_EXPORT verify_detached_result verify_detached_x509(const char* file, const char* signatureFile,
                                                                   bool checkCertificate);

#ifdef __cplusplus
/* Adds one PEM certificate to the trusted roots of this process. On failure
 * returns false and puts the reason into `error`. */
ZOLVA_SIGNATURE_EXPORT bool addCA(const char* pem, std::string& error);
}

enum class VerificationStatus : int32_t {
    Signed = 0,
    NotSigned = 1,
    InvalidSignature = 2,
    InvalidHash = 3,
    InvalidStructure = 4,
    Error = 5,
};
#endif
