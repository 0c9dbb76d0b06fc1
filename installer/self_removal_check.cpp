/*
 * Decides whether a self-removing copy may go on and which locations it may take, changing nothing
 * itself: databases are opened for reading only. Refusal looks at the named cache database first,
 * then at the other instances' databases, and LocationRefusal judges one location at a time. Both
 * answer with an empty string for yes and with the reason for no. UseSignedLocations has to come
 * before them, since its lists start empty: until then the cache, instances and back-end folders
 * are refused, and no instance database is searched for.
 */
#include "installer/self_removal_check.h"

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "database/db/cache_database.h"
#include "installclient/package/application_cache_claim.h"
#include "installclient/package/back_end_folder.h"
#include "installclient/package/self_removal_mark.h"
#include "installclient/package/self_remover.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <utility>

namespace ZolvaInstaller::InstallClient {

namespace {

// One of these keys is enough to make Refusal ask more of the named database: it must hold no
// back-end records, and it must exist or be marked as taken.
const QStringList backEndKeys{"stowkeeperDataBaseLocation", "stowkeeperLocation", "stowkeeperSharedManifestLocation"};
// The tables whose rows refer to the back end.
const QStringList backEndTables{"component", "component_owner", "package", "install_dir"};

// Works on the text alone: "/a/b/../c/" becomes "/a/c", but links are not resolved. Paths compared
// with each other must therefore both have been through here or through the same cleaning.
QString Clean(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}

} // namespace

SelfRemovalCheck::SelfRemovalCheck(QString ownFolder, QString installerId, QString applicationCache)
    : ownFolder(Clean(ownFolder)), installerId(std::move(installerId)), applicationCache(Clean(applicationCache))
{
}

void SelfRemovalCheck::UseSignedLocations(QStringList caches, QStringList instances, QStringList backEnds,
                                          QString folder, QString name)
{
    // The three lists are kept as given, while LocationRefusal looks up a cleaned path in them by
    // exact text. The caller has to pass entries that are absolute and cleaned already, or a
    // rightful location is refused.
    installerCaches = std::move(caches);
    instancesFolders = std::move(instances);
    backEndFolders = std::move(backEnds);
    stateFolder = Clean(folder);
    databaseName = std::move(name);
}

QStringList SelfRemovalCheck::InstanceDatabases() const
{
    QStringList databases;
    // An empty path would make QDir mean the current directory, so without both parts nothing is
    // searched.
    if (stateFolder.isEmpty() || databaseName.isEmpty()) {
        return databases;
    }
    const QDir instances(QDir(stateFolder).filePath(Core::installerInstancesFolderName));
    // Hidden is asked for as well, so that an instance folder whose name starts with a dot is not
    // passed over.
    for (const QString& id : instances.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        const QString database = QDir(instances.filePath(id)).filePath(databaseName);
        // exists() follows links and is false for one whose target is gone. The second test keeps
        // such a link in the list, and DatabaseRefusal then refuses it as not being a file.
        if (QFileInfo::exists(database) || QFileInfo(database).isSymLink()) {
            databases << database;
        }
    }
    return databases;
}

QString SelfRemovalCheck::Refusal(const QMultiMap<QString, QString>& properties) const
{
    const QString database = properties.value(SelfRemover::databaseToCheckKey);
    // A relative path would depend on the directory the copy was started in, so it counts as no
    // database named.
    if (database.isEmpty() || !QDir::isAbsolutePath(database)) {
        return QStringLiteral("no cache database to look at was named");
    }
    bool backEndGoes = false;
    for (const QString& key : backEndKeys) {
        backEndGoes = backEndGoes || properties.contains(key);
    }
    // Both flags follow the back end. With only "installerLocation" given they are false, and a
    // missing database or one with rows of other installers lets the removal go on; with
    // "stowkeeperLocation" added, either one stops it.
    if (const QString refusal = DatabaseRefusal(database, backEndGoes, backEndGoes); !refusal.isEmpty()) {
        return refusal;
    }
    // The back end's program goes only when no instance has records: the
    // instances named, and every instance found beside them (one installed
    // while this copy waited for the lock included).
    const bool programGoes = properties.contains("stowkeeperLocation");
    QStringList others = InstanceDatabases();
    for (auto property = properties.cbegin(); property != properties.cend(); ++property) {
        // The key is matched as a prefix, so that several databases can be named under keys with
        // different endings. Those InstanceDatabases found already are not added twice.
        if (property.key().startsWith(SelfRemover::otherDataBaseToCheckKey) && !others.contains(property.value())) {
            others << property.value();
        }
    }
    for (const QString& other : std::as_const(others)) {
        // This one was read above under rules at least as strict: whenever programGoes is true,
        // backEndGoes is true too.
        if (Clean(other) == Clean(database)) {
            continue;
        }
        // mustExist stays false here: an instance whose database is gone has no records that could
        // hold the back end.
        if (const QString refusal = DatabaseRefusal(other, programGoes); !refusal.isEmpty()) {
            return refusal;
        }
    }
    return QString();
}

QString SelfRemovalCheck::DatabaseRefusal(const QString& database, bool recordsMatter, bool mustExist) const
{
    const QFileInfo file(database);
    if (!file.exists() && !file.isSymLink()) {
        // Nothing can refer to the installer from a database that is gone;
        // but the back end's locations go only where a database said it is
        // no longer used, or where this installer's removal took it.
        if (mustExist && !IsSelfRemovalMarked(installerId, ownFolder, Clean(database))) {
            return QStringLiteral("the cache database '%1' does not exist, so nothing says the back end is no "
                                  "longer used")
                .arg(database);
        }
        return QString();
    }
    // isFile() follows links, so a link to a proper database would pass it; the second test
    // refuses the link itself.
    if (!file.isFile() || file.isSymLink()) {
        return QStringLiteral("the cache database '%1' is not a file").arg(database);
    }
    try {
        StowkeeperCommon::DB::CacheDatabase cache(database, Core::Database::OpenMode::Read);
        // Asked whatever recordsMatter says: one package of this installer is enough to keep
        // everything.
        if (!cache.GetPackagesByInstallerId(installerId).isEmpty()) {
            return QStringLiteral("the cache database '%1' refers to this installer again").arg(database);
        }
        if (recordsMatter) {
            for (const QString& table : backEndTables) {
                if (cache.GetRecordsCount(table) != 0) {
                    return QStringLiteral("the cache database '%1' holds records again").arg(database);
                }
            }
        }
    } catch (const Core::CoreException& exception) {
        // A database that cannot be read might still refer to the installer, so a failure to read
        // refuses instead of counting as empty.
        return QStringLiteral("the cache database '%1' cannot be read: %2").arg(database, exception.GetReason());
    }
    return QString();
}

// Each known key has its own test and returns from it; a key that matches none falls through to
// the refusal at the end. A new kind of location therefore stays until a branch is added for it.
QString SelfRemovalCheck::LocationRefusal(const QString& key, const QString& path, const QString& database) const
{
    const QString location = Clean(path);
    const QString name = QFileInfo(location).fileName();
    if (key == "installerLocation" || key == "workingDirectory") {
        return location == ownFolder ? QString() : QStringLiteral("it is not the folder this installer runs from");
    }
    if (key == "applicationCacheLocation") {
        if (location != applicationCache) {
            return QStringLiteral("it is not this application's cache folder");
        }
        return IsClaimedApplicationCache(location) ? QString() : QStringLiteral("this installer did not create it");
    }
    if (key == "installerCacheLocation") {
        // The path must be listed and its last part must be the installer's id, so a cache root or
        // another installer's folder beside it does not pass.
        return installerCaches.contains(location) && name == installerId
                   ? QString()
                   : QStringLiteral("it is not this installer's cache folder");
    }
    if (key == "instancesLocation") {
        return instancesFolders.contains(location) ? QString()
                                                   : QStringLiteral("it is not this installer's instances folder");
    }
    if (key == "stowkeeperDataBaseLocation") {
        return location == Clean(database) ? QString() : QStringLiteral("it is not the cache database looked at");
    }
    if (key == "stowkeeperSharedManifestLocation") {
        // Compares the parent folders: for a database "/s/c.db" only a manifest directly in "/s"
        // passes, not one in a folder below it.
        const bool beside = QFileInfo(location).absolutePath() == QFileInfo(Clean(database)).absolutePath();
        return beside && name == Core::sharedManifestFileName
                   ? QString()
                   : QStringLiteral("it is not the shared manifest beside the cache database");
    }
    if (key == "stowkeeperLocation") {
        if (!backEndFolders.contains(location)) {
            return QStringLiteral("it is not the back end's folder that the installer's manifest names");
        }
        return IsBackEndFolder(location)
                   ? QString()
                   : QStringLiteral("it holds neither a signed back-end manifest nor the back end's signed file list");
    }
    return QStringLiteral("it is not a location of the installer");
}

} // namespace ZolvaInstaller::InstallClient
