/*
 * Adds plug-in actions to a session, sorted by IDE and by install or remove into four separate
 * lists. An install and a remove of the same plug-in therefore never count as repeats of each
 * other. Eclipse actions are compared by id and version, Visual Studio actions also by the
 * versions of Visual Studio they are for.
 */
#include "datamodel/documents/session/session_manifest.h"

#include "core/log/log.h"

namespace ZolvaInstaller::DataModel {

namespace {

// Equal versions (ranges) and equal Visual Studio version lists.
struct SameVersionAndVSVersions {
    // A template, so that one comparison serves both install and remove actions, which share these
    // two getters.
    template <class Action> bool operator()(const Action& held, const Action& added) const
    {
        // The lists are compared in order, so the same Visual Studio versions in another order
        // make a different action.
        return held.GetVersion() == added.GetVersion() && held.GetVSVersions() == added.GetVSVersions();
    }
};

} // namespace

void SessionManifest::PushBackEclipseActionInstall(const ActionInstall& action)
{
    if (!eclipseInstallActions.AppendUnique(action, ListMatch::SameVersion())) {
        Core::Log::LogWarning(QStringLiteral("<SessionManifest::PushBackEclipseActionInstall>. SessionManifest [%1] "
                                             "already has ActionInstall [%2] with version [%3]")
                                  .arg(GetId(), action.GetId(), action.GetVersion().ToString()));
    }
}

void SessionManifest::PushBackEclipseActionRemove(const ActionRemove& action)
{
    // Ranges are tested for equality, not overlap: two overlapping but unequal ranges for one id
    // both stay.
    if (!eclipseRemoveActions.AppendUnique(action, ListMatch::SameVersion())) {
        Core::Log::LogWarning(QStringLiteral("<SessionManifest::PushBackEclipseActionRemove>. SessionManifest [%1] "
                                             "already has ActionRemove [%2] with version [%3]")
                                  .arg(GetId(), action.GetId(), action.GetVersion().ToString()));
    }
}

void SessionManifest::PushBackVSActionInstall(const VSActionInstall& action)
{
    // The list's key is the id alone, so this comparison tells apart actions that share one.
    // Plug-in A 1.0 for one Visual Studio version and A 1.0 for another both stay; a second A 1.0
    // for the first is refused.
    if (!vsInstallActions.AppendUnique(action, SameVersionAndVSVersions())) {
        // The count is made a string because arg with several arguments takes strings only.
        Core::Log::LogWarning(QStringLiteral("<SessionManifest::PushBackVSActionInstall>. SessionManifest [%1] already "
                                             "has VSActionInstall [%2] with version [%3] and [%4] VS versions")
                                  .arg(GetId(), action.GetId(), action.GetVersion().ToString(),
                                       QString::number(action.GetVSVersions().size())));
    }
}

void SessionManifest::PushBackVSActionRemove(const VSActionRemove& action)
{
    // Same rule as for installs, with the range to remove in place of the version.
    if (!vsRemoveActions.AppendUnique(action, SameVersionAndVSVersions())) {
        Core::Log::LogWarning(QStringLiteral("<SessionManifest::PushBackVSActionRemove>. SessionManifest [%1] already "
                                             "has VSActionRemove [%2] with version [%3] and [%4] VS versions")
                                  .arg(GetId(), action.GetId(), action.GetVersion().ToString(),
                                       QString::number(action.GetVSVersions().size())));
    }
}

} // namespace ZolvaInstaller::DataModel
