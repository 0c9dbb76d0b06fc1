#pragma once

#include "installclient/operations/component_node.h"
#include "installclient/operations/i_operation.h"
#include "installclient/operations/protect_dir_procedure.h"

#include <QMap>
#include <QString>

namespace ZolvaInstaller::InstallClient {
struct ComponentGraph;
}

namespace ZolvaInstaller::InstallClient::Operations {

// Makes sure the folders an installation writes to exist before the back end
// runs: the installation directory of each selected component (one per
// directory id), the installer cache, the download cache and the database
// folder. Never fails: a folder that cannot be made ready gives
// SuccessWithFail. The rollback removes, as far as they are empty, only the
// folders the run created.
class ProtectIntallLocationOperation : public IOperation {
    Q_OBJECT

public:
    // The graph is not owned; `databaseFile` may be empty (no database).
    ProtectIntallLocationOperation(const QString& id, const QString& description, ComponentGraph* graph,
                                   const QString& installerCache, const QString& downloadCache,
                                   const QString& databaseFile);

    // The product's folder of the installer cache, where the note that an
    // install made the product's installation folder is kept (see
    // MadeInstallFolderNote); without one no note is kept.
    void SetProductCacheFolder(const QString& folder) { productCacheFolder = folder; }

    void Rollback() override;
    bool UndoesOnRollback() const override { return !SkipRollback(); }
    bool OnlyPreparesTheRun() const override { return true; }
    // "protect.operation.<session id>".
    QString GetId() const override;
    std::unique_ptr<InstallProgressBase> GetProgressInfo() const override;
    QString GetDescription() const override { return description; }

protected:
    void Run() override;

private:
    bool ProtectInstallDirectories();
    void NoteWhetherMade(const ComponentNode& root, const QString& path);

    const QString description;
    ComponentGraph* const graph;
    const QString installerCache;
    const QString downloadCache;
    const QString databaseFolder;
    QString productCacheFolder;
    // The product's installation folder, when this run noted it as made by
    // the product's first install.
    QString notedInstallDir;
    QMap<QString, ProtectedDir> installDirectories;
    ProtectedDir installerCacheDir;
    ProtectedDir downloadCacheDir;
    ProtectedDir databaseDir;
};

// Makes sure the download location of a download-only run exists.
class ProtectDownloadLocationOperation : public IOperation {
    Q_OBJECT

public:
    ProtectDownloadLocationOperation(const QString& id, const QString& description,
                                     const QString& downloadLocation);

    void Rollback() override;
    bool UndoesOnRollback() const override { return !SkipRollback(); }
    bool OnlyPreparesTheRun() const override { return true; }
    std::unique_ptr<InstallProgressBase> GetProgressInfo() const override;
    QString GetDescription() const override { return description; }

protected:
    void Run() override;

private:
    const QString description;
    const QString downloadLocation;
    ProtectedDir downloadDir;
};

} // namespace ZolvaInstaller::InstallClient::Operations
