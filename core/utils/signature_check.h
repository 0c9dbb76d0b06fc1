#pragma once

#include <QByteArray>
#include <QFlags>
#include <QString>

namespace ZolvaInstaller::Core::Utils {

// What a signature check found; a valid signature gives 61 (all bits), a
// missing signature file next to an existing file gives 5.
enum SignatureStateFlag {
    SignatureChecked = 1,
    SignedFileExists = 4,
    SignatureFileExists = 8,
    SignatureValid = 16,
    SignatureTrusted = 32,
};
Q_DECLARE_FLAGS(SignatureState, SignatureStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(SignatureState)

// Checks of a file's detached signature: the file's name followed by
// ".sig", in the same folder, verified with certificate checking.
namespace Signature {

QString GetFileName(const QString& path);
bool Verify(const QString& path, SignatureState* state = nullptr);
bool Verify(const QString& path, const QString& signaturePath, SignatureState* state = nullptr);
// Verify for `content`, the bytes already read from the file at `path`:
// those bytes are checked against the signature file next to the path, so a
// file changed on disk after it was read cannot pass for them. Logs what
// Verify logs, naming the path.
bool VerifyContent(const QByteArray& content, const QString& path, SignatureState* state = nullptr);
// The signature library's verdict alone, logged.
bool verify(const QString& path, const QString& signaturePath);
// Why the file at `path` did not pass its signature check, as one sentence
// that names the file: none given, missing, a folder, unreadable, without a
// signature file, not checkable where the system refuses the memory file
// the check reads, not the bytes that were signed, or signed by a signer that
// breaks a rule of the chain or signer check, named as "<rule>: <details>"
// (no trusted root, organisation not trusted, no code-signing usage, a weak
// key or certificate signature, not yet valid). Only for messages: call it
// after a refusal.
QString DescribeRefusal(const QString& path);

}  // namespace Signature

}  // namespace ZolvaInstaller::Core::Utils
