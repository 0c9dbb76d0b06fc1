#pragma once

#include "core/checksum_algorithm.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QString>

#include <concepts>
#include <functional>

namespace ZolvaInstaller::Core::Utils {

// What the checks need of a manifest's expected checksum and payload; the
// data model's CheckSum and Payload are such types.
template <class T>
concept ChecksumEntry = requires(const T& checksum) {
    { checksum.GetAlgorithm() } -> std::convertible_to<ChecksumAlgorithm>;
    { checksum.GetValue() } -> std::convertible_to<QString>;
};

template <class T>
concept PayloadEntry = requires(const T& payload) {
    { payload.GetFileName() } -> std::convertible_to<QString>;
    requires ChecksumEntry<typename decltype(payload.GetCheckSums())::value_type>;
};

// The entry with the strongest algorithm (the first of equals). The list
// must not be empty.
template <ChecksumEntry Checksum>
const Checksum& GetChecksumToVerify(const QList<Checksum>& checksums)
{
    const Checksum* strongest = &checksums.first();
    for (const Checksum& checksum : checksums) {
        if (checksum.GetAlgorithm() > strongest->GetAlgorithm()) {
            strongest = &checksum;
        }
    }
    return *strongest;
}

// Qt's algorithm for a checksum algorithm; throws CoreException for any
// other value.
QCryptographicHash::Algorithm AsQtHashAlgorithm(ChecksumAlgorithm algorithm);

// Whether the file's hash equals `expected` (in any letter case). Throws
// what hashing throws for a missing or unreadable file, and once `stop`
// (asked before each block read) answers true.
bool VerifyFileChecksum(const QString& path, ChecksumAlgorithm algorithm, const QString& expected,
                        const std::function<bool()>& stop = {});
// VerifyFileChecksum for a file whose `digest` (raw bytes) was computed as
// its content was written: the same comparison and log line, nothing read.
bool VerifyArrivedDigest(const QString& path, const QByteArray& digest, const QString& expected);

namespace ChecksumDetail {
void LogNoChecksums(const QString& path);
void LogNoChecksumsRefused(const QString& path);
void LogMissing(const QString& path);
// The lines of a check answered from an earlier check of the unchanged file.
void LogPassedEarlier(const QString& path);
// Verifies against one chosen checksum, logging the outcome; never throws.
// A check that `stop` ends is logged as called off and fails.
bool VerifyChosen(const QString& path, ChecksumAlgorithm algorithm, const QString& expected,
                  const std::function<bool()>& stop = {});
// The same for bytes read from the file at `path`.
bool VerifyChosenContent(const QByteArray& content, const QString& path, ChecksumAlgorithm algorithm,
                         const QString& expected);
// The same for the content of a file open for reading.
bool VerifyChosenOpenFile(QFile& file, const QString& path, ChecksumAlgorithm algorithm, const QString& expected);
QString PayloadKey(const QString& baseFolder, const QString& fileName);
QString ListedFileKey(const QString& file);
}  // namespace ChecksumDetail

// Whether the file passes the strongest of the listed checksums; a file for
// which nothing is listed passes. Never throws. A `stop` that answers true
// (asked before each block read) ends the check as failed.
template <ChecksumEntry Checksum>
bool VerifyFileChecksum(const QString& path, const QList<Checksum>& checksums,
                        const std::function<bool()>& stop = {})
{
    if (checksums.isEmpty()) {
        ChecksumDetail::LogNoChecksums(path);
        return true;
    }
    const Checksum& chosen = GetChecksumToVerify(checksums);
    return ChecksumDetail::VerifyChosen(path, chosen.GetAlgorithm(), chosen.GetValue(), stop);
}

// VerifyFileChecksum for a file that is installed, extracted or run: a file
// for which the signed manifest lists no checksum fails (logged as an
// error), since nothing could tell it from another file put in its place.
template <ChecksumEntry Checksum>
bool VerifyRequiredChecksum(const QString& path, const QList<Checksum>& checksums)
{
    if (checksums.isEmpty()) {
        ChecksumDetail::LogNoChecksumsRefused(path);
        return false;
    }
    return VerifyFileChecksum(path, checksums);
}

// VerifyFileChecksum for `content`, the bytes already read from the file at
// `path`: those bytes are hashed, so a file changed on disk after it was
// read cannot pass for them. Logs what VerifyFileChecksum logs.
template <ChecksumEntry Checksum>
bool VerifyContentChecksum(const QByteArray& content, const QString& path, const QList<Checksum>& checksums)
{
    if (checksums.isEmpty()) {
        ChecksumDetail::LogNoChecksums(path);
        return true;
    }
    const Checksum& chosen = GetChecksumToVerify(checksums);
    return ChecksumDetail::VerifyChosenContent(content, path, chosen.GetAlgorithm(), chosen.GetValue());
}

// VerifyFileChecksum for the content of `file`, open for reading, whose name
// is `path` (for the log): what is hashed is the file that was opened, not
// whatever the name holds by now.
// Only what is started, loaded or copied is opened so: a file for which
// nothing is listed fails, as with VerifyRequiredChecksum.
template <ChecksumEntry Checksum>
bool VerifyOpenFileChecksum(QFile& file, const QString& path, const QList<Checksum>& checksums)
{
    if (checksums.isEmpty()) {
        ChecksumDetail::LogNoChecksumsRefused(path);
        return false;
    }
    const Checksum& chosen = GetChecksumToVerify(checksums);
    return ChecksumDetail::VerifyChosenOpenFile(file, path, chosen.GetAlgorithm(), chosen.GetValue());
}

// Whether every listed file that is one of the payloads (resolved against
// the base folder) passes its checksums; other files are not looked at. A
// file listed by several payload entries must pass each entry that has
// checksums (an entry without them never stands in for one with them), and
// a file that only entries without checksums list fails: nothing could tell
// it from another.
template <PayloadEntry Payload>
bool ValidatePotentialPayload(const QString& baseFolder, const QList<Payload>& payloads, const QList<QString>& files)
{
    if (payloads.isEmpty()) {
        return true;
    }
    using Checksums = decltype(payloads.first().GetCheckSums());
    QMultiHash<QString, Checksums> known;
    for (const Payload& payload : payloads) {
        known.insert(ChecksumDetail::PayloadKey(baseFolder, payload.GetFileName()), payload.GetCheckSums());
    }
    for (const QString& file : files) {
        const QString key = ChecksumDetail::ListedFileKey(file);
        bool listed = false;
        bool checked = false;
        for (auto found = known.constFind(key); found != known.cend() && found.key() == key; ++found) {
            listed = true;
            if (found.value().isEmpty()) {
                continue;
            }
            checked = true;
            if (!VerifyFileChecksum(key, found.value())) {
                return false;
            }
        }
        if (listed && !checked) {
            ChecksumDetail::LogNoChecksumsRefused(key);
            return false;
        }
    }
    return true;
}

}  // namespace ZolvaInstaller::Core::Utils
