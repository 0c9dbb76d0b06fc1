#pragma once

#include "datamodel/actions/deferred_custom_action.h"
#include "datamodel/documents/session/action_install.h"
#include "datamodel/documents/session/action_remove.h"
#include "datamodel/documents/session/vs_action_install.h"
#include "datamodel/documents/session/vs_action_remove.h"
#include "datamodel/indexed_list.h"
#include "datamodel/manifest.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// The deferred work of one installation session: IDE plug-ins to install
// and remove, and custom actions to run, when the session completes. Each
// kind has its own list and duplicate rule; a refused entry is logged as a
// warning and the first one stays.
class SessionManifest : public Manifest {
public:
    SessionManifest() { SetType(ManifestType::sessionmanifest); }

    // The Eclipse installation all Eclipse actions target.
    void SetEclipsePath(const QString& path) { eclipsePath = path; }
    // Refuses the same id with an equal version.
    void PushBackEclipseActionInstall(const ActionInstall& action);
    // Refuses the same id with an equal range.
    void PushBackEclipseActionRemove(const ActionRemove& action);
    // Refuse the same id, an equal version (range) and equal Visual Studio
    // version lists (same order).
    void PushBackVSActionInstall(const VSActionInstall& action);
    void PushBackVSActionRemove(const VSActionRemove& action);
    // Appends every action, repeats too.
    void PushBackDeferredCustomAction(const DeferredCustomAction& action) { deferredCustomActions.append(action); }
    // Drops the deferred custom actions from position `from` on (nothing for
    // a position at or past the end).
    void RemoveDeferredCustomActionsFrom(qsizetype from)
    {
        if (from >= 0 && from < deferredCustomActions.size()) {
            deferredCustomActions.resize(from);
        }
    }

    void RemoveDeferredCustomActionAt(qsizetype index)
    {
        if (index >= 0 && index < deferredCustomActions.size()) {
            deferredCustomActions.removeAt(index);
        }
    }
    // Drops the Eclipse path and both Eclipse lists.
    void ClearEclipseWork()
    {
        eclipsePath.clear();
        eclipseInstallActions = {};
        eclipseRemoveActions = {};
    }

    QString GetEclipsePath() const { return eclipsePath; }
    QList<ActionInstall> GetEclipseInstallActions() const { return eclipseInstallActions.Items(); }
    QList<ActionRemove> GetEclipseRemoveActions() const { return eclipseRemoveActions.Items(); }
    QList<VSActionInstall> GetVSInstallActions() const { return vsInstallActions.Items(); }
    QList<VSActionRemove> GetVSRemoveActions() const { return vsRemoveActions.Items(); }
    QList<DeferredCustomAction> GetDeferredCustomActionActions() const { return deferredCustomActions; }

private:
    QString eclipsePath;
    IndexedList<ActionInstall, ListKey::WithVersion<ListKey::Id>> eclipseInstallActions;
    IndexedList<ActionRemove, ListKey::WithVersion<ListKey::Id>> eclipseRemoveActions;
    IndexedList<VSActionInstall, ListKey::Id> vsInstallActions;
    IndexedList<VSActionRemove, ListKey::Id> vsRemoveActions;
    QList<DeferredCustomAction> deferredCustomActions;
};

} // namespace ZolvaInstaller::DataModel
