#pragma once

#include "core/version.h"
#include "datamodel/actions/condition.h"
#include "datamodel/ide/plugin_dependency.h"
#include "datamodel/indexed_list.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// Plug-in dependency lists refuse a second entry with the same id and an
// equal range.
using PluginDependencyList = IndexedList<PluginDependency, ListKey::WithVersion<ListKey::Id>>;

// One plug-in to integrate into an IDE. The loader calls the setters through
// this class, so subclasses can read their own forms (see EclipsePackage).
class IDEPlugin {
public:
    virtual ~IDEPlugin() = default;

    virtual QString GetId() const { return id; }
    virtual Core::Version GetVersion() const { return version; }
    virtual QString GetFileName() const { return fileName; }
    virtual QString GetDisplayName() const { return displayName; }
    virtual QList<PluginDependency> GetDependencies() const { return dependencies.Items(); }
    virtual Condition GetInstallationCondition() const { return installationCondition; }
    virtual Condition GetRemoveCondition() const { return removeCondition; }
    virtual QList<PluginDependency> GetDeprecatedPackages() const { return deprecatedPackages.Items(); }

    // Throws Core::LogicErrorException "Incorrect id format: " plus the id for
    // an id CheckIdFormat refuses; the old id stays.
    virtual void SetId(const QString& id);
    // Throws the version parser's Core::LogicErrorException; the old version
    // stays.
    virtual void SetVersion(const QString& version);
    virtual void SetFileName(const QString& fileName) { this->fileName = fileName; }
    virtual void SetDisplayName(const QString& displayName) { this->displayName = displayName; }
    // Append unless an entry with the same id and an equal range is present;
    // a repeat is logged as a warning.
    virtual void PushBackDependency(const PluginDependency& dependency);
    virtual void SetInstallationCondition(const Condition& condition) { installationCondition = condition; }
    virtual void SetRemoveCondition(const Condition& condition) { removeCondition = condition; }
    virtual void PushBackDeprecatedPackage(const PluginDependency& package);

protected:
    void StoreVersion(const Core::Version& version) { this->version = version; }

private:
    QString id;
    Core::Version version;
    QString fileName;
    QString displayName;
    PluginDependencyList dependencies;
    Condition installationCondition;
    Condition removeCondition;
    PluginDependencyList deprecatedPackages;
};

} // namespace ZolvaInstaller::DataModel
