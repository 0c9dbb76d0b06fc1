#pragma once

#include "core/utils/checksum_verification.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

struct stat;

namespace ZolvaInstaller::Core::Utils {

// A payload opened once and checked against its checksum, used afterwards
// only through what was checked: the bytes that passed are the bytes that
// are extracted, copied or run, whatever happens to the file's name or
// content in between.
//
// A file nobody else can change (this process's user's own, without write
// access for the group or others, with one name) is hashed and then read
// through the same open descriptor. Any other file (a user's offline
// package, a download cache of theirs, a second name of a file) is copied
// while it is hashed into a new file without a name in the temporary folder,
// or in the payload's own folder when the temporary folder refuses it, or
// in memory for a program where neither folder may run one (nobody else can
// reach a file without a name), and the copy is what is used.
class CheckedPayload {
public:
    ~CheckedPayload();
    CheckedPayload(const CheckedPayload&) = delete;
    CheckedPayload& operator=(const CheckedPayload&) = delete;

    // The payload at `path`, checked against the strongest of `checksums`
    // (logging as VerifyRequiredChecksum does: an empty list is refused).
    // Null when the file is missing, not a regular file, unreadable, cannot
    // be copied or does not match.
    template <ChecksumEntry Checksum>
    static std::unique_ptr<CheckedPayload> Open(const QString& path, const QList<Checksum>& checksums)
    {
        if (checksums.isEmpty()) {
            ChecksumDetail::LogNoChecksumsRefused(path);
            return nullptr;
        }
        const Checksum& chosen = GetChecksumToVerify(checksums);
        return OpenChecked(path, chosen.GetAlgorithm(), chosen.GetValue(), true);
    }

    // The payload at `path` checked as Open does, always into a private copy
    // with `mode` (of 0755), whoever can change the original: for a program
    // that lacks the mode it is to run with, which the original keeps.
    template <ChecksumEntry Checksum>
    static std::unique_ptr<CheckedPayload> OpenCopy(const QString& path, const QList<Checksum>& checksums,
                                                    mode_t mode)
    {
        if (checksums.isEmpty()) {
            ChecksumDetail::LogNoChecksumsRefused(path);
            return nullptr;
        }
        const Checksum& chosen = GetChecksumToVerify(checksums);
        return OpenChecked(path, chosen.GetAlgorithm(), chosen.GetValue(), true, mode);
    }

    // The program at `path` checked as Open does, to be started through
    // ProgramPath(): the file itself when nobody else can change it, else a
    // private copy with its mode, made where programs may run.
    template <ChecksumEntry Checksum>
    static std::unique_ptr<CheckedPayload> OpenProgram(const QString& path, const QList<Checksum>& checksums)
    {
        if (checksums.isEmpty()) {
            ChecksumDetail::LogNoChecksumsRefused(path);
            return nullptr;
        }
        const Checksum& chosen = GetChecksumToVerify(checksums);
        return OpenChecked(path, chosen.GetAlgorithm(), chosen.GetValue(), true, std::nullopt, true);
    }

    // A name under which the checked bytes are read by this process
    // ("/proc/self/fd/<n>"); valid as long as the object lives.
    QString ReadPath() const;
    // A name under which another process started by this one runs the
    // checked bytes ("/proc/<this process>/fd/<n>"); valid as long as the
    // object lives.
    QString ProgramPath() const;
    // The open, checked file (read-only).
    int Descriptor() const { return descriptor; }
    const QString& Original() const { return original; }
    // Whether the checked bytes are a private copy of the original.
    bool IsCopy() const { return copied; }

    // Whether nobody but this process's user (and root) can change the file
    // with this status: the user's own or root's, no write for the group or
    // others, one name.
    static bool IsOwnedAlone(const struct stat& status);
    // Copies the open file `source` into a new file without a name in the
    // temporary folder (in `fallbackFolder` when the temporary folder
    // refuses it) with `mode`, feeding each piece to `hash` as it is copied.
    // When `mode` makes the copy a program, it goes first where programs may
    // run: a folder whose file system runs none ("noexec") comes last, after
    // a file in memory.
    // The copy, opened for reading only, or -1 with errno set.
    static int CopyPrivately(int source, QCryptographicHash* hash, mode_t mode, const QString& fallbackFolder);

    // Called with the original's path after each passed check, before the
    // payload is used; for tests that change the file at that moment. Not
    // for production use.
    static void SetCheckedHook(std::function<void(const QString&)> hook);

private:
    CheckedPayload(int descriptor, QString original, bool copied);
    // `copyMode`: copy whoever owns the file, with this mode. `program`: a
    // copy keeps the file's mode, so that it may run.
    static std::unique_ptr<CheckedPayload> OpenChecked(const QString& path, ChecksumAlgorithm algorithm,
                                                       const QString& expected, bool check,
                                                       std::optional<mode_t> copyMode = std::nullopt,
                                                       bool program = false);

    int descriptor = -1;
    QString original;
    bool copied = false;
};

}  // namespace ZolvaInstaller::Core::Utils
