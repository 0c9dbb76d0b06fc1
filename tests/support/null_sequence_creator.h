/*
 * Stands in for a real sequence creator where a test needs the interface but no operations. The
 * setters discard their arguments and the builders return an empty pointer, so the object holds no
 * state and the setters may be called in any order, or not at all. A derived test class overrides
 * just the calls it wants to record or answer.
 */
#pragma once

#include "installclient/installerstate/i_sequence_creator.h"

namespace ZolvaInstaller::Testing {

// A sequence creator that drops every setting and builds no sequence (each
// builder returns null). Tests derive from it to look at the calls they need.
class NullSequenceCreator : public InstallClient::InstallerState::ISequenceCreator {
public:
    using IOperationsSequence = InstallClient::InstallerState::IOperationsSequence;
    using IStrategyPackage = InstallClient::InstallerState::IStrategyPackage;

    // Nothing passed to these setters is kept, pointers included, so the arguments need not
    // outlive the call.
    void SetCacheLocations(const QString&, const QString&) override {}
    void SetInstanceId(const QString&) override {}
    void SetInstallerId(const QString&) override {}
    void SetPackageManifest(const DataModel::PackageManifest*) override {}
    void SetIgnoreErrors(bool) override {}
    void SetStowkeeperLocation(const QString&) override {}
    void SetStowkeeperCheckSums(const QList<DataModel::CheckSum>&) override {}
    void SetLogDir(const QString&) override {}
    void SetInstallSessionId(const QString&) override {}
    void SetRollbackSessionId(const QString&) override {}
    void SetRemoveSessionId(const QString&) override {}
    void SetRepairSessionId(const QString&) override {}
    void SetCacheDb(StowkeeperCommon::DB::CacheDatabase*) override {}
    // The result is null whatever was set before, so code under test that uses the sequence
    // without a check needs an override here.
    std::unique_ptr<IOperationsSequence> CreateModifySequence(InstallClient::ComponentGraph*,
                                                              IStrategyPackage*) override
    {
        return nullptr;
    }
    std::unique_ptr<IOperationsSequence> CreateRepairSequence(InstallClient::ComponentGraph*,
                                                              IStrategyPackage*) override
    {
        return nullptr;
    }
    std::unique_ptr<IOperationsSequence> CreateRemoveSequence(InstallClient::ComponentGraph*) override
    {
        return nullptr;
    }
    // The download manager is left untouched, so no download starts from here.
    std::unique_ptr<IOperationsSequence> CreateDownloadSequence(InstallClient::ComponentGraph*, IStrategyPackage*,
                                                                const QString&,
                                                                Core::DownloadManager::IDownloadManager*) override
    {
        return nullptr;
    }
};

} // namespace ZolvaInstaller::Testing
