#pragma once

#include "core/core_enums.h"

#include <QString>

namespace ZolvaInstaller::InstallClient {

// The message that tells a user whose run did not complete where its logs
// are and where help is. The console's (`silent`) names the log folder as
// it is. The window's is rich text in which the folder is a link that opens
// it: its address percent-encodes every byte of the path but ASCII letters,
// digits, "-", ".", "_", "~" and "/", so that it holds nothing that rich text
// or an address would read as anything but the path, and the folder's name
// shown is escaped as text.
class SupportMessage {
public:
    // The message names the action of `mode` (an installation for a mode
    // that is no action).
    static QString Text(const QString& logFolder, bool silent, Core::InstallMode mode = Core::InstallMode::Install);

    // The link to a local folder as rich text: the folder's address and its
    // path shown as text.
    static QString FolderLink(const QString& folder);
};

} // namespace ZolvaInstaller::InstallClient
