#pragma once

#include "tests/support/privileges.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace ZolvaInstaller::Testing {

// How the owner of a package folder puts other bytes at a file's name.
enum class OwnerSwap {
    // A new file renamed over it, as whoever may change its folder can.
    RenamedOver,
    // Written into the file itself, as its owner can.
    WrittenInto,
};

// As the user `owner` (group the same), in a child process: puts `content`
// at `path` as `how` says. True when done.
inline bool SwapAsOwner(unsigned owner, const QString& path, const QByteArray& content, OwnerSwap how)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray written = how == OwnerSwap::RenamedOver ? target + ".swapped" : target;
    // Only system calls in the child of a process with threads.
    return RunAsUser(owner, owner, [&] {
               const int file = ::open(written.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
               if (file < 0) {
                   return 1;
               }
               const bool whole = ::write(file, content.constData(), size_t(content.size())) == content.size();
               if (::close(file) != 0 || !whole) {
                   return 1;
               }
               return written == target || std::rename(written.constData(), target.constData()) == 0 ? 0 : 1;
           }) == 0;
}

} // namespace ZolvaInstaller::Testing
