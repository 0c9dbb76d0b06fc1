#include "signature/signer.h"

#include "signature/file_helper.h"
#include "signature/library_exceptions.h"

Signer::Signer() = default;

Signer::~Signer()
{
    if (outputFile) {
        try {
            outputFile->Remove();
        } catch (...) {
            // The object goes anyway; a leftover file is all that remains.
        }
    }
}

soapWrap::Bytes Signer::BuildContentInfo(soapWrap::HashAlgorithm, bool)
{
    throw NotImplementedException("BuildContentInfo method with a chosen hash algorithm");
}

void Signer::SetInputFile(std::unique_ptr<FileHelper> file)
{
    inputFile = std::move(file);
}
