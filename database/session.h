#pragma once

#include "core/core_enums.h"
#include "datamodel/documents/session/action_install.h"
#include "datamodel/documents/session/action_remove.h"

#include <QList>
#include <QString>

#include <memory>

namespace ZolvaInstaller::DataModel {
class DeferredCustomAction;
class SessionManifest;
} // namespace ZolvaInstaller::DataModel

namespace ZolvaInstaller::StowkeeperCommon {

// The session file: the work that back-end runs of one installation session
// defer to the run that completes it (deferred custom actions, Eclipse
// plug-ins to install and remove). Every run of the session opens the file
// of the session id in the same folder, adds its work and saves it; the
// completing run reads it back.
//
// What the file holds may run later with administrator rights, so only a
// private folder and file are used: the folder must be a real folder of the
// effective user that nobody else can write (it is made so when missing),
// and the file, when present, a regular file of that user that nobody else
// can write. A file that cannot be read is kept aside as ".corrupt" with an
// error line before the session starts empty.
class Session {
public:
    static constexpr const char* defaultSessionId = "zolva.sessionmanifest.0";
    static constexpr const char* sessionManifestVersion = "1.0";

    // Opens the session `id` ("zolva.sessionmanifest.0" when empty) in
    // `directory` (relative to the working folder; when empty, a private
    // per-user folder in the temporary folder). Loads the file, or starts an
    // empty session manifest when there is none or it cannot be read (logged).
    // Throws Core::LogicErrorException "Incorrect id format: " plus the id
    // for an id the data model refuses, before any path is built from it;
    // Core::DataIntegrityViolationException when the folder or the file is
    // refused; Core::IO::IOException when an unreadable file cannot be kept
    // aside. Nothing is written here.
    Session(const QString& id, const QString& directory);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The folder the back end keeps its sessions in: a private folder of the
    // effective user in the user's data folder, the same for every run of the
    // user whatever its log folder or start time.
    static QString StableFolder();
    // The file the session with `id` is kept in, in `directory` (the shared
    // temporary fallback when empty); an empty id is the default session.
    static QString ManifestPath(const QString& id, const QString& directory);

    // "zolva.sessionmanifest.<microseconds since 1970 UTC>"; never the same
    // id twice in a process (from any thread): when the clock has not moved
    // on since the last id, the last id's number plus one.
    static QString GenerateSessionId();
    // The number of the first id GenerateSessionId gave in this process; 0
    // before it gave one. Every later id of the process has a larger number,
    // and an id another run gave before this process's first is smaller.
    static qint64 FirstSessionNumberOfThisProcess();
    // The id's object id with version 1.0, as in
    // "zolva.sessionmanifest.0,v=1.0"; the file is named after it plus ".json".
    static QString GenerateSessionObjectId(const QString& id);

    void SetEclipsePath(const QString& path);
    // Always appended.
    void Append(const DataModel::DeferredCustomAction& action);
    // Takes back the deferred custom actions from position `from` on, as a
    // run does when the operation that appended them is rolled back.
    void RemoveDeferredCustomActions(qsizetype from);
    // In order; an action with the id and version (range) of one the session
    // holds is dropped with a warning.
    void Append(const QList<DataModel::ActionInstall>& actions);
    void Append(const QList<DataModel::ActionRemove>& actions);

    QString GetEclipsePath() const;
    QList<DataModel::DeferredCustomAction> GetDeferredCustomActions() const;
    QList<DataModel::ActionInstall> GetEclipseInstallActions() const;
    QList<DataModel::ActionRemove> GetEclipseRemoveActions() const;
    const DataModel::SessionManifest& GetManifest() const { return *manifest; }

    // The absolute path of the session file.
    QString GetPath() const { return path; }
    // Whether the file was there and read when the session was opened.
    bool WasFound() const { return found; }
    // Whether the session holds no work (no deferred custom action, no
    // Eclipse action).
    bool IsEmpty() const;
    // Drops the Eclipse path and actions, as a run does that carried them out.
    void ClearEclipseWork();
    // The Eclipse part of the session, to put back as it was when the run
    // that added to it is rolled back.
    struct EclipseState {
        QString path;
        QList<DataModel::ActionInstall> installations;
        QList<DataModel::ActionRemove> removals;
    };
    EclipseState GetEclipseState() const;
    void RestoreEclipseState(const EclipseState& state);
    // Drops the deferred custom action at `index`, as a run does that ran it.
    void RemoveDeferredCustomAction(qsizetype index);

    // Writes the whole session to its file, replacing it at once (the old
    // file stays on any failure); a missing folder is made private first.
    // Error, logged, when the folder or the file is refused or the file
    // cannot be written; the content stays in memory. Never throws for that.
    Core::ReturnCode Save() const;

private:
    std::unique_ptr<DataModel::SessionManifest> manifest;
    QString path;
    bool found = false;
};

} // namespace ZolvaInstaller::StowkeeperCommon
