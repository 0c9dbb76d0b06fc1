#include "database/session.h"

#include "core/core_exception.h"
#include "core/io/io_exception.h"
#include "core/io/replaceable_path.h"
#include "core/log/log.h"
#include "core/platform/private_temp_folder.h"
#include "core/platform/user_account.h"
#include "datamodel/documents/session/session_manifest.h"
#include "datamodel/id_format.h"
#include "manifestloader/manifest_writer.h"
#include "manifestloader/own_manifest_file.h"
#include "manifestloader/session_manifest_converters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace ZolvaInstaller::StowkeeperCommon {

using namespace Qt::StringLiterals;
using DataModel::SessionManifest;

namespace {

const QString tag = u"<Session>"_s;

QString SessionFolder(const QString& directory)
{
    if (directory.isEmpty()) {
        // The shared temporary folder itself is writable by everyone.
        return QDir::cleanPath(QDir::tempPath() + u"/zolva-sessions-"_s + QString::number(::geteuid()));
    }
    return QDir::cleanPath(QDir(directory).absolutePath());
}

QString RefusedFolderText(const QString& folder)
{
    return u"%1 Session folder '%2' is refused: it must be a folder (not a symbolic link) of the effective user "
           "that nobody else can write."_s.arg(tag, folder);
}

QString RefusedFileText(const QString& file)
{
    return u"%1 Session file '%2' is refused: it must be a regular file (not a symbolic link) of the effective "
           "user that nobody else can write."_s.arg(tag, file);
}

// What a user can do about a session folder that another user's run (an
// administrator's, which kept the user's HOME) made in the user's data
// folder: the topmost folder on the way that is not the user's lies in a
// folder of the user's, who can move it out of the way but not delete it.
// Empty when no folder on the way is another user's or none can be moved.
QString RemedyForAnothersFolder(const QString& folder)
{
    QString topmost;
    uid_t owner = 0;
    for (QString at = folder; QFileInfo(at).path() != at; at = QFileInfo(at).path()) {
        struct stat state {};
        if (::lstat(QFile::encodeName(at).constData(), &state) != 0) {
            continue;
        }
        if (state.st_uid == ::geteuid()) {
            break;
        }
        topmost = at;
        owner = state.st_uid;
    }
    struct stat parent {};
    if (topmost.isEmpty() || ::lstat(QFile::encodeName(QFileInfo(topmost).path()).constData(), &parent) != 0 ||
        parent.st_uid != ::geteuid()) {
        return QString();
    }
    return u" '%1' is not yours (it belongs to user %2): move it out of the way, for instance with mv '%1' '%1.old', "
           "or ask that user to remove it."_s.arg(topmost)
        .arg(owner);
}

// Empty when the folder and the file (if there is one) may be used, else
// why not.
QString Refusal(const QString& file)
{
    const QString folder = QFileInfo(file).absolutePath();
    if (!Core::Platform::EnsurePrivateFolder(folder)) {
        return RefusedFolderText(folder) + RemedyForAnothersFolder(folder);
    }
    if (OwnManifestFile::Exists(file) && !Core::Platform::IsPrivateFile(file)) {
        return RefusedFileText(file);
    }
    return QString();
}

} // namespace

Session::Session(const QString& id, const QString& directory)
{
    const QString sessionId = id.isEmpty() ? QString::fromLatin1(defaultSessionId) : id;
    DataModel::CheckIdFormat(sessionId);
    path = ManifestPath(sessionId, directory);

    const QString refusal = Refusal(path);
    if (!refusal.isEmpty()) {
        Core::Log::LogError(refusal);
        throw Core::DataIntegrityViolationException(refusal);
    }
    auto read = OwnManifestFile::Read<SessionManifest>(path, tag);
    if (read.state == OwnManifestFile::State::Unreadable) {
        throw Core::IO::IOException(u"%1 Session file '%2' cannot be read and cannot be kept aside."_s.arg(tag, path));
    }
    manifest = std::move(read.manifest);
    found = manifest != nullptr;
    if (!manifest) {
        Core::Log::LogInfo(
            u"%1 Session manifest with id %2 was not opened. New manifest will be created."_s.arg(tag, sessionId));
        manifest = std::make_unique<SessionManifest>();
        manifest->SetId(sessionId);
        manifest->SetVersion(QString::fromLatin1(sessionManifestVersion));
        manifest->SetType(DataModel::ManifestType::sessionmanifest);
    }
}

Session::~Session() = default;

namespace {

// The nearest folder of `path` (itself included) that exists.
QString NearestExisting(QString path)
{
    while (!QFileInfo::exists(path) && QFileInfo(path).path() != path) {
        path = QFileInfo(path).path();
    }
    return path;
}

QString DataFolderOfHome(const QString& home)
{
    return home.isEmpty() ? QString() : QDir::cleanPath(home + u"/.local/share"_s);
}

// The data folder in the home the password database gives the effective
// user; empty when it names none.
QString AccountDataFolder()
{
    const std::optional<Core::Platform::UserAccount> account = Core::Platform::AccountById(::geteuid());
    return account ? DataFolderOfHome(account->home) : QString();
}

} // namespace

QString Session::StableFolder()
{
    // The environment may name another user's data folder (an administrator
    // run that kept the user's HOME or XDG_DATA_HOME): what is made there
    // would be this user's in a folder the other user can swap, and would
    // keep that user's own runs from making their session folder there. The
    // environment's data folder comes first, then the one in $HOME, then the
    // one in the home the password database gives.
    const QString first = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QStringList refused;
    const auto usable = [&](const QString& data) {
        if (data.isEmpty()) {
            return false;
        }
        const QString reason = Core::IO::ReasonPathIsReplaceable(NearestExisting(data), ::geteuid());
        if (!reason.isEmpty()) {
            refused << u"the data folder '%1' is not used (%2)"_s.arg(data, reason);
        }
        return reason.isEmpty();
    };
    QString chosen;
    if (usable(first)) {
        chosen = first;
    } else if (const QString home = DataFolderOfHome(qEnvironmentVariable("HOME")); home != first && usable(home)) {
        chosen = home;
    } else if (const QString account = AccountDataFolder(); account != first && account != home && usable(account)) {
        chosen = account;
    } else {
        return first + u"/zolva/sessions"_s;
    }
    if (!refused.isEmpty()) {
        static std::atomic<bool> told{false};
        if (!told.exchange(true)) {
            Core::Log::LogInfo(u"%1 The sessions are kept in '%2': %3"_s.arg(tag, chosen, refused.join(u"; "_s)));
        }
    }
    return chosen + u"/zolva/sessions"_s;
}

QString Session::ManifestPath(const QString& id, const QString& directory)
{
    const QString sessionId = id.isEmpty() ? QString::fromLatin1(defaultSessionId) : id;
    return SessionFolder(directory) + u'/' + GenerateSessionObjectId(sessionId) + u".json"_s;
}

bool Session::IsEmpty() const
{
    return manifest->GetDeferredCustomActionActions().isEmpty() && manifest->GetEclipseInstallActions().isEmpty() &&
           manifest->GetEclipseRemoveActions().isEmpty();
}

void Session::ClearEclipseWork()
{
    manifest->ClearEclipseWork();
}

Session::EclipseState Session::GetEclipseState() const
{
    return {GetEclipsePath(), GetEclipseInstallActions(), GetEclipseRemoveActions()};
}

void Session::RestoreEclipseState(const EclipseState& state)
{
    manifest->ClearEclipseWork();
    manifest->SetEclipsePath(state.path);
    Append(state.installations);
    Append(state.removals);
}

void Session::RemoveDeferredCustomAction(qsizetype index)
{
    manifest->RemoveDeferredCustomActionAt(index);
}

namespace {

std::atomic<std::int64_t> firstSessionMicros{0};

} // namespace

qint64 Session::FirstSessionNumberOfThisProcess()
{
    return qint64(firstSessionMicros.load());
}

QString Session::GenerateSessionId()
{
    // Calls within one microsecond, or after the clock went back, still get
    // ids of their own: the larger of now and the last id plus one.
    static std::atomic<std::int64_t> lastMicros{0};
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::int64_t last = lastMicros.load();
    std::int64_t next = 0;
    do {
        next = std::max(now, last + 1);
    } while (!lastMicros.compare_exchange_weak(last, next));
    // Two threads may store their ids in either order: the smaller stays.
    std::int64_t first = firstSessionMicros.load();
    while ((first == 0 || next < first) && !firstSessionMicros.compare_exchange_weak(first, next)) {
    }
    return u"zolva.sessionmanifest.%1"_s.arg(qint64(next));
}

QString Session::GenerateSessionObjectId(const QString& id)
{
    return DataModel::Manifest::GenerateObjectId(id, QString::fromLatin1(sessionManifestVersion), QString());
}

void Session::SetEclipsePath(const QString& eclipsePath)
{
    manifest->SetEclipsePath(eclipsePath);
}

void Session::Append(const DataModel::DeferredCustomAction& action)
{
    manifest->PushBackDeferredCustomAction(action);
}

void Session::RemoveDeferredCustomActions(qsizetype from)
{
    manifest->RemoveDeferredCustomActionsFrom(from);
}

void Session::Append(const QList<DataModel::ActionInstall>& actions)
{
    for (const DataModel::ActionInstall& action : actions) {
        manifest->PushBackEclipseActionInstall(action);
    }
}

void Session::Append(const QList<DataModel::ActionRemove>& actions)
{
    for (const DataModel::ActionRemove& action : actions) {
        manifest->PushBackEclipseActionRemove(action);
    }
}

QString Session::GetEclipsePath() const
{
    return manifest->GetEclipsePath();
}

QList<DataModel::DeferredCustomAction> Session::GetDeferredCustomActions() const
{
    return manifest->GetDeferredCustomActionActions();
}

QList<DataModel::ActionInstall> Session::GetEclipseInstallActions() const
{
    return manifest->GetEclipseInstallActions();
}

QList<DataModel::ActionRemove> Session::GetEclipseRemoveActions() const
{
    return manifest->GetEclipseRemoveActions();
}

Core::ReturnCode Session::Save() const
{
    const QString refusal = Refusal(path);
    if (!refusal.isEmpty()) {
        Core::Log::LogError(refusal);
        return Core::ReturnCode::Error;
    }
    if (ManifestWriter::WriteFile(*manifest, path) != Core::ReturnCode::Success) {
        Core::Log::LogError(u"%1 Session file '%2' was not saved."_s.arg(tag, path));
        return Core::ReturnCode::Error;
    }
    // A new file gets the mode the umask leaves; the next run accepts only a
    // file nobody else can write.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return Core::ReturnCode::Success;
}

} // namespace ZolvaInstaller::StowkeeperCommon
