#pragma once

#include <QString>

#include <string>

namespace ZolvaInstaller::Testing {

// Writes the detached signature of a file next to it ("<path>.sig"): DER
// PKCS#7 over the file's bytes, SHA-256, with the intermediate certificate of
// the test PKI (tests/support/test_pki.h). `signer` names a signing
// certificate of that PKI: "signer" is trusted by a suite that adds the test
// root, and so is "expired"; "stranger" (untrusted root), "otherorg",
// "server", "md5cert", "sha1cert", "rsa512", "rsa1024", "servercasigner"
// (under a CA for servers only), "notyet" and "nodigsig" are refused by the
// verifier, each by its rule. Throws std::runtime_error when signing fails.
void SignFile(const QString& path, const std::string& signer = "signer");

// Makes this process's signature checks trust the test root (once per
// process; later calls do nothing). Throws std::runtime_error on failure.
void TrustTestRoot();

} // namespace ZolvaInstaller::Testing
