#pragma once

#include <QString>

namespace ZolvaInstaller::Core {

// Why the folder a run was given for its logs is not to be used; empty when
// it is (it is made, with mode 0700, when it is missing). Logs go only to a
// folder of the effective user that nobody else can write, reached through
// folders nobody else can change: in a shared folder others could plant a
// link at a log's name or read what the run logs, and a folder on the way
// that another user owns could be swapped for a link to any folder once the
// log folder was checked. What is on the way is looked at before anything
// is made there.
QString LogFolderRefusal(const QString& folder);

} // namespace ZolvaInstaller::Core
