#pragma once

#include "core/commandline/installer_command_line_builder.h"
#include "datamodel/payload/check_sum.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace ZolvaInstaller::InstallClient {

// Starts a second, detached installer in the self-remove mode and hands it,
// as command-line properties, the folders and files to delete. Filled by the
// facade, run once after a run and dropped.
class SelfRemover {
public:
    // The property that names the cache database to check ("checkDataBaseLocation").
    static const QString databaseToCheckKey;
    // The properties that name the other instances' databases to check:
    // this text followed by 1, 2, ...
    static const QString otherDataBaseToCheckKey;
    // Whether the property names a database to check, not a location.
    static bool IsDataBaseToCheck(const QString& key);

    // `effectiveUserHome` is never accepted as a location to remove. The log
    // folder handed on is the folder of `mainLogPath` (none when it is empty).
    explicit SelfRemover(const QString& effectiveUserHome, const QString& mainLogPath);
    // The same with the path of the main log that is open now.
    explicit SelfRemover(const QString& effectiveUserHome);

    void SetInstallerLocation(const QString& location) { installerLocation = location; }
    QString GetInstallerLocation() const { return installerLocation; }
    // Relative to the installer location.
    void SetInstallerExecutableFileName(const QString& name) { installerExecutableFileName = name; }
    QString GetInstallerExecutableFileName() const { return installerExecutableFileName; }
    void SetInstallerExecutableCheckSums(const QList<DataModel::CheckSum>& checkSums)
    {
        installerExecutableCheckSums = checkSums;
    }
    QList<DataModel::CheckSum> GetInstallerExecutableCheckSums() const { return installerExecutableCheckSums; }
    // When it differs from the installer location, the installer is copied
    // into a fresh folder beside it and started from there.
    void SetWorkingDirectory(const QString& directory) { workingDirectory = directory; }
    QString GetWorkingDirectory() const { return workingDirectory; }
    QString GetLogFolder() const { return logFolder; }

    // Stores `path` under `key`, replacing an earlier path of that key. A
    // path that is empty, relative, holds an unresolved "[" name, is "/", a
    // top-level folder, the effective home or a folder holding it is refused
    // (LocationRemovalRefusal) with an error line;
    // false then.
    bool AppendLocationToRemove(const QString& key, const QString& path);
    const QMap<QString, QString>& GetLocationsToRemove() const { return locationsToRemove; }
    // The cache database the second instance looks at again, once it holds
    // the installer's lock, before it removes anything; passed as the
    // property databaseToCheckKey, which names nothing to remove.
    void SetDataBaseToCheck(const QString& path) { databaseToCheck = path; }
    QString GetDataBaseToCheck() const { return databaseToCheck; }
    // The same for the databases of the other instances on this machine.
    void SetOtherDataBasesToCheck(const QStringList& paths) { otherDatabasesToCheck = paths; }
    QStringList GetOtherDataBasesToCheck() const { return otherDatabasesToCheck; }

    // "--log-dir" and the log folder (when there is one), "--self-remove",
    // then one "--property KEY=VALUE" pair per location and for the database
    // to check, in key order.
    QStringList GetArguments() const;

    // Copies the installer when needed, verifies its executable against the
    // listed checksums (an empty list is refused) and starts it detached.
    // What starts is the file that passed the check (or its private copy,
    // when others may change it), never what its name leads to by then.
    // Every failure leaves one error line and starts nothing.
    void Run();

    // For tests: called with the executable's path once it passed its
    // check, right before it is started. Empty to stop.
    static void SetCheckedHook(std::function<void(const QString&)> hook);

private:
    // The folder to start from: the installer location itself, or a fresh
    // copy of it beside the requested working directory. Empty on failure.
    QString PrepareWorkingDirectory();

    Core::CommandLine::InstallerCommandLineBuilder builder;
    QString effectiveUserHome;
    QString installerLocation;
    QString installerExecutableFileName;
    QList<DataModel::CheckSum> installerExecutableCheckSums;
    QString workingDirectory;
    QString logFolder;
    QMap<QString, QString> locationsToRemove;
    QString databaseToCheck;
    QStringList otherDatabasesToCheck;
};

}  // namespace ZolvaInstaller::InstallClient
