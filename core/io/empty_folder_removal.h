#pragma once

#include <QString>

#include <memory>

namespace ZolvaInstaller::Core::IO {

class FolderWalk;

// Removes empty folders an installation made below `folder`, each reached
// from it one segment at a time, never through a link and never onto a
// folder something is mounted on (a volume, or a bind mount of a folder from
// elsewhere): an empty folder the mount shows is not one the installation
// made. The folder itself is opened as named. One object serves one thread;
// folders removed deepest first cost a step or two each.
class EmptyFolderRemovalOnOneMount {
public:
    explicit EmptyFolderRemovalOnOneMount(const QString& folder);
    ~EmptyFolderRemovalOnOneMount();
    EmptyFolderRemovalOnOneMount(const EmptyFolderRemovalOnOneMount&) = delete;
    EmptyFolderRemovalOnOneMount& operator=(const EmptyFolderRemovalOnOneMount&) = delete;

    // Removes the empty folder `path` (absolute and clean, below the
    // folder). False with errno set otherwise: ENOTEMPTY, ENOENT, EXDEV for
    // a folder on its way that something is mounted on, EBUSY for a folder
    // that something is mounted on itself.
    bool Remove(const QString& path);

    // Why a removal failed, for a log line ("something is mounted on a
    // folder on its way", or the system's text for `error`).
    static QString Reason(int error);

private:
    std::unique_ptr<FolderWalk> walk;
};

} // namespace ZolvaInstaller::Core::IO
