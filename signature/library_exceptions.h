#pragma once

// Errors of the detached-signature library. They never leave the library:
// its entry functions turn them into a status and a message. Each type puts
// its own heading and ": " in front of the message it is given; the types
// derived from FileIoException hand that text on, so "File operation error: "
// comes first for all of them.

#include <stdexcept>
#include <string>

#define ZOLVA_SIGNATURE_EXCEPTION(Name, BaseType, Heading)                                                    \
    class Name : public BaseType {                                                                            \
    public:                                                                                                   \
        explicit Name(const std::string& message) : BaseType(std::string(Heading) + ": " + message) {}      \
        explicit Name(const char* message) : Name(std::string(message ? message : "")) {}                     \
    }

#define ZOLVA_SIGNATURE_PLAIN_EXCEPTION(Name)                                                                  \
    class Name : public std::runtime_error {                                                                  \
    public:                                                                                                   \
        explicit Name(const std::string& message) : std::runtime_error(message) {}                            \
        explicit Name(const char* message) : Name(std::string(message ? message : "")) {}                     \
    }

ZOLVA_SIGNATURE_EXCEPTION(FileIoException, std::runtime_error, "File operation error");
ZOLVA_SIGNATURE_EXCEPTION(FileNotFoundException, FileIoException, "File not found");
ZOLVA_SIGNATURE_EXCEPTION(NotSupportedFileFormatException, FileIoException, "File format is not supported");
ZOLVA_SIGNATURE_EXCEPTION(InvalidFileStructureException, FileIoException, "Invalid structure of the file");
ZOLVA_SIGNATURE_EXCEPTION(DigestException, std::runtime_error, "Digest calculation error");
ZOLVA_SIGNATURE_EXCEPTION(Pkcs7InnerException, std::runtime_error, "Error during processing PKCS7 structure");
ZOLVA_SIGNATURE_EXCEPTION(Pkcs7NotSignedException, std::runtime_error, "PKCS7 object is not signed");
ZOLVA_SIGNATURE_EXCEPTION(OutOfRangeException, std::runtime_error, "Out of range");
ZOLVA_SIGNATURE_EXCEPTION(NotInitializedException, std::runtime_error, "Use of a non initialized object");
ZOLVA_SIGNATURE_EXCEPTION(NotImplementedException, std::runtime_error, "Not implemented");
ZOLVA_SIGNATURE_EXCEPTION(ArgumentException, std::runtime_error, "Invalid argument");
// A signature that is well formed but rests on a digest algorithm this
// library no longer trusts: a verification failure, not an internal error.
ZOLVA_SIGNATURE_EXCEPTION(RefusedDigestException, std::runtime_error, "Digest algorithm refused");
ZOLVA_SIGNATURE_PLAIN_EXCEPTION(DigestMismatchException);
ZOLVA_SIGNATURE_PLAIN_EXCEPTION(InternalErrorException);
ZOLVA_SIGNATURE_PLAIN_EXCEPTION(NotSupportedException);

#undef ZOLVA_SIGNATURE_EXCEPTION
#undef ZOLVA_SIGNATURE_PLAIN_EXCEPTION
