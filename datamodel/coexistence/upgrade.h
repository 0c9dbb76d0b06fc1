#pragma once

#include "core/version_range.h"
#include "datamodel/datamodel_enums.h"
#include "datamodel/indexed_list.h"

#include <QList>
#include <QMap>
#include <QString>

namespace ZolvaInstaller::DataModel {

// One rule for installed software that a package upgrades: which software
// (by component or product id, version range and language, by MSI codes, or
// by RPM or Debian package) and what happens to it.
class Upgrade {
public:
    Upgrade();

    // Throws Core::LogicErrorException for an id CheckIdFormat refuses.
    void SetId(const QString& id);
    // The version setters parse bracket notation; a parse error throws the
    // parser's Core::LogicErrorException and the old range stays.
    void SetVersion(const QString& range);
    // The range that matches no version, for a rule that names no id,
    // version or language.
    void SetVersionToNull() { version = Core::VersionRange::GetNull(); }
    // Stores the normalised tag (GetLanguage).
    void SetLanguage(const QString& language);
    void SetAction(const CoexistenceAction& action) { this->action = action; }
    void SetPreventDowngrade(const bool& prevent) { preventDowngrade = prevent; }
    void SetUpgradeMode(const bool& upgradeMode) { this->upgradeMode = upgradeMode; }
    // Braced GUIDs; throw Core::LogicErrorException "Incorrect MSI product
    // code format: " (upgrade, component) plus the code.
    void SetMsiProductCode(const QString& code);
    void SetMsiUpgradeCode(const QString& code);
    // Appends unless the code (exact text) is listed; a repeat is logged as a
    // warning.
    void PushBackMsiComponentCode(const QString& code);
    void SetMsiProductVersion(const QString& range);
    // Inserts unless the name is present; the first value stays and a repeat
    // is logged as a warning.
    void PushBackMsiRemoveProperty(const QString& name, const QString& value);
    // Package-name rules of DebSearcher and RpmSearcher.
    void SetRpmName(const QString& name);
    void SetRpmVersion(const QString& range);
    void SetDebName(const QString& name);
    void SetDebVersion(const QString& range);

    QString GetId() const { return id; }
    Core::VersionRange GetVersion() const { return version; }
    QString GetLanguage() const { return language; }
    CoexistenceAction GetAction() const { return action; }
    bool IsPreventDowngrade() const { return preventDowngrade; }
    bool IsUpgradeMode() const { return upgradeMode; }
    QString GetMsiProductCode() const { return msiProductCode; }
    QString GetMsiUpgradeCode() const { return msiUpgradeCode; }
    QList<QString> GetMsiComponentCodes() const { return msiComponentCodes.Items(); }
    Core::VersionRange GetMsiProductVersion() const { return msiProductVersion; }
    QMap<QString, QString> GetMsiRemoveProperty() const { return msiRemoveProperties; }
    QString GetRpmName() const { return rpmName; }
    Core::VersionRange GetRpmVersion() const { return rpmVersion; }
    QString GetDebName() const { return debName; }
    Core::VersionRange GetDebVersion() const { return debVersion; }

private:
    QString id;
    Core::VersionRange version;
    QString language;
    CoexistenceAction action = CoexistenceAction::remove;
    bool preventDowngrade = true;
    bool upgradeMode = false;
    QString msiProductCode;
    QString msiUpgradeCode;
    IndexedList<QString, ListKey::Value> msiComponentCodes;
    Core::VersionRange msiProductVersion;
    QMap<QString, QString> msiRemoveProperties;
    QString rpmName;
    Core::VersionRange rpmVersion;
    QString debName;
    Core::VersionRange debVersion;
};

} // namespace ZolvaInstaller::DataModel
