#pragma once

#include "signature/base.h"
#include "signature/binary.h"
#include "signature/hash_algorithm.h"
#include "signature/processing_result.h"

#include <memory>
#include <string>

class DigestBase;
class FileHelper;

// One processing run over a data file and its signature.
class Signer : public Base {
public:
    Signer();
    // Removes the output file, if any, then closes both files.
    virtual ~Signer();
    Signer(const Signer&) = delete;
    Signer& operator=(const Signer&) = delete;

    virtual ProcessingResult Process(bool verify, bool second, bool third, std::string& error) = 0;
    virtual soapWrap::Bytes BuildContentInfo(bool flag) = 0;
    virtual soapWrap::Bytes BuildContentInfo(soapWrap::HashAlgorithm algorithm, bool flag);
    virtual bool IsCatSpecificContentInfo() { return false; }
    virtual DigestBase* GetDigest() { return nullptr; }
    virtual int GetFileType() { return 4; }

    // The data file, opened for reading by its creator; the signer owns it.
    void SetInputFile(std::unique_ptr<FileHelper> file);

protected:
    std::unique_ptr<FileHelper> inputFile;
    std::unique_ptr<FileHelper> outputFile;
};
