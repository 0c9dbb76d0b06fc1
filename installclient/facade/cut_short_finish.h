#pragma once

#include "installclient/engine/object_index.h"

#include <QList>

namespace ZolvaInstaller::InstallClient {

// What a run refused for want of anything to do finished of earlier runs of
// its command that were killed after their work (IInstaller::FinishCutShortRun),
// so that the run can say so and answer for it.
struct CutShortFinish {
    // Products unregistered by a removal that was killed before its end:
    // this run completed their removal (the back end's caches, the
    // installation folder's logs and, when the install made it, the folder,
    // the installer's copy of the package), or it could not (the reason is
    // logged; what tells the next run the removal is unfinished stays).
    QList<Index> removalsCompleted;
    QList<Index> removalsLeft;
    // The machine is as the uninterrupted run leaves it before its end: for
    // a removal, nothing at all is registered any more, so the same gated
    // self-removal may follow.
    bool selfRemovalDue = false;
};

} // namespace ZolvaInstaller::InstallClient
