#pragma once

#include <QByteArray>
#include <QCryptographicHash>

#include <cstddef>

struct evp_md_ctx_st;

namespace ZolvaInstaller::Core::Crypto {

// A digest of data that arrives in pieces, computed with OpenSSL. An
// algorithm OpenSSL has no digest for, or a failure of OpenSSL on the way,
// leaves the digest invalid: Result() is then empty.
class StreamingDigest {
public:
    explicit StreamingDigest(QCryptographicHash::Algorithm algorithm = QCryptographicHash::Sha256);
    ~StreamingDigest();
    StreamingDigest(const StreamingDigest&) = delete;
    StreamingDigest& operator=(const StreamingDigest&) = delete;

    bool IsValid() const { return context != nullptr; }
    void Add(const void* data, std::size_t size);
    // The raw digest of everything added so far; more may be added after it.
    QByteArray Result() const;

private:
    void Drop();

    evp_md_ctx_st* context = nullptr;
};

}  // namespace ZolvaInstaller::Core::Crypto
