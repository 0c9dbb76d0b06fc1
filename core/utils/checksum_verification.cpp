/*
 * Turns a file, a byte array, an open file or a finished digest into a hex hash and compares it
 * with the expected text, logging the result. The Verify functions in ChecksumDetail pass their
 * comparison to Judge, which turns a CoreException into a logged failure. Checks by path also
 * share the VerifiedFiles record, so an unchanged file that passed once is not hashed again.
 */
#include "core/utils/checksum_verification.h"

#include "core/core_exception.h"
#include "core/crypto/file_hash.h"
#include "core/log/log.h"
#include "core/utils/verified_files.h"

namespace ZolvaInstaller::Core::Utils {

QCryptographicHash::Algorithm AsQtHashAlgorithm(ChecksumAlgorithm algorithm)
{
    switch (algorithm) {
    case ChecksumAlgorithm::Sha256:
        return QCryptographicHash::Sha256;
    case ChecksumAlgorithm::Sha384:
        return QCryptographicHash::Sha384;
    case ChecksumAlgorithm::Sha512:
        return QCryptographicHash::Sha512;
    }
    // Reached only by a value outside the cases above. Within Judge this counts as a failed check,
    // but a direct caller must handle the exception itself.
    throw CoreException(
        QString("<AsQtHashAlgorithm>: Checksum algorithm %1 is not supported.").arg(static_cast<int>(algorithm)));
}

namespace {

// Only letter case is ignored: "AB12" matches "ab12", while a stray space in the expected text
// makes the check fail.
bool CompareLogged(const QString& path, const QString& computed, const QString& expected)
{
    Log::LogDebug(QString("<VerifyFileChecksum>: '%1' checksum is '%2', expected checksum: '%3'.")
                      .arg(path, computed, expected));
    return computed.toLower() == expected.toLower();
}

void LogCorrect(const QString& path)
{
    Log::LogInfo(QString("<VerifyFileChecksum>: Checksum of the file '%1' is correct.").arg(path));
}

void LogAnsweredEarlier(const QString& path)
{
    Log::LogDebug(
        QString("<VerifyFileChecksum>: '%1' passed this check earlier in this run and is unchanged.").arg(path));
}

// Logs the outcome of a comparison, or why it could not be made: a check
// that was called off (`*calledOff` set) is not a failure of the file.
template <class Compare>
bool Judge(const QString& path, Compare compare, const bool* calledOff = nullptr)
{
    // A mismatch leaves the try block normally and ends at the final return. Exceptions other than
    // CoreException pass through to the caller.
    try {
        if (compare()) {
            LogCorrect(path);
            return true;
        }
        Log::LogWarning(QString("<VerifyFileChecksum>: Checksum of the file '%1' is not correct.").arg(path));
    } catch (const CoreException& e) {
        if (calledOff && *calledOff) {
            Log::LogInfo(QString("<VerifyFileChecksum>: The check of '%1' is called off before its end.").arg(path));
        } else {
            Log::LogError(QString("File '%1' checksum verification failed. Reason: %2").arg(path, e.GetReason()));
        }
    }
    return false;
}

}  // namespace

bool VerifyFileChecksum(const QString& path, ChecksumAlgorithm algorithm, const QString& expected,
                        const std::function<bool()>& stop)
{
    if (VerifiedFiles::IsKnownGood(path, algorithm, expected)) {
        LogAnsweredEarlier(path);
        return true;
    }
    // Taken before hashing, so that a write during the read is not recorded as part of the state
    // that passed.
    const VerifiedFiles::Snapshot before = VerifiedFiles::Take(path);
    const bool matches =
        CompareLogged(path, Crypto::FileHashAsString(path, AsQtHashAlgorithm(algorithm), stop), expected);
    if (matches) {
        VerifiedFiles::Remember(path, algorithm, expected, before);
    }
    return matches;
}

// Bypasses Judge and VerifiedFiles: the caller reports a mismatch, and a match is not remembered.
bool VerifyArrivedDigest(const QString& path, const QByteArray& digest, const QString& expected)
{
    return CompareLogged(path, QString::fromLatin1(digest.toHex()), expected);
}

namespace ChecksumDetail {

void LogNoChecksums(const QString& path)
{
    Log::LogWarning(
        QString("<VerifyFileChecksum>: Cannot verify checksum for '%1': no integrity checkers present in manifest.")
            .arg(path));
}

void LogNoChecksumsRefused(const QString& path)
{
    Log::LogError(QString("<VerifyFileChecksum>: '%1' is refused: the signed manifest lists no checksum for it.")
                      .arg(path));
}

void LogMissing(const QString& path)
{
    Log::LogWarning(QString("<VerifyFileChecksum>: file '%1' does not exist.").arg(path));
}

void LogPassedEarlier(const QString& path)
{
    LogAnsweredEarlier(path);
    LogCorrect(path);
}

bool VerifyChosen(const QString& path, ChecksumAlgorithm algorithm, const QString& expected,
                  const std::function<bool()>& stop)
{
    // Gives a missing file its own warning; one that vanishes after this test still fails through
    // the exception that hashing throws.
    if (!QFileInfo::exists(path)) {
        LogMissing(path);
        return false;
    }
    bool calledOff = false;
    // Keeps the last answer of `stop`, so Judge can tell a cancelled check from a read error once
    // hashing has thrown. An empty `stop` counts as false.
    const auto noted = [&] { return calledOff = stop && stop(); };
    return Judge(path, [&] { return VerifyFileChecksum(path, algorithm, expected, noted); }, &calledOff);
}

bool VerifyChosenContent(const QByteArray& content, const QString& path, ChecksumAlgorithm algorithm,
                         const QString& expected)
{
    return Judge(path, [&] {
        const QByteArray digest = QCryptographicHash::hash(content, AsQtHashAlgorithm(algorithm));
        return CompareLogged(path, QString::fromLatin1(digest.toHex()), expected);
    });
}

// `path` only names the file in the log; the bytes come from `file`, and VerifiedFiles is left to
// the caller.
bool VerifyChosenOpenFile(QFile& file, const QString& path, ChecksumAlgorithm algorithm, const QString& expected)
{
    return Judge(path, [&] {
        return CompareLogged(path, QString::fromLatin1(Crypto::OpenFileHash(file, AsQtHashAlgorithm(algorithm)).toHex()),
                             expected);
    });
}

// Must produce the same form as ListedFileKey, as the two are compared as text: "/pkg" with
// "a/../lib.so" gives "/pkg/lib.so". Symbolic links are not resolved, and an absolute `fileName`
// ignores `baseFolder`.
QString PayloadKey(const QString& baseFolder, const QString& fileName)
{
    return QDir::cleanPath(QFileInfo(QDir(baseFolder), fileName).absoluteFilePath());
}

// A relative `file` is resolved against the current directory, not the payload folder.
QString ListedFileKey(const QString& file)
{
    return QDir::cleanPath(QFileInfo(file).absoluteFilePath());
}

}  // namespace ChecksumDetail

}  // namespace ZolvaInstaller::Core::Utils
