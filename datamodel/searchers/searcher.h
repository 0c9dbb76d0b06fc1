#pragma once

#include "core/version_range.h"
#include "datamodel/actions/certificate.h"
#include "datamodel/searchers/deb_searcher.h"
#include "datamodel/searchers/rpm_searcher.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// The kind of searcher a definition describes.
enum class SearcherType : qint32 {
    Unknown = 0,
    Registry = 1,
    File = 2,
    Environment = 3,
    Msi = 4,
    Rpm = 5,
    Deb = 6,
    Up = 7,
    GraphUp = 8,
    Custom = 9,
    FixedValue = 10,
};

// How the values of one or more meta-variables are found: in a file, an
// environment variable, an installed component ("Up", a unified package) of
// the cache database or of the component graph, the output of a custom
// program or library, or a fixed value. The definition only holds and checks
// the criteria; the meta-variable code builds the searcher for its kind.
class Searcher : public Certificate, public DebSearcher, public RpmSearcher {
public:
    Searcher();

    // The meta-variables this searcher supplies, appended as given.
    void PushBackId(const QString& id) { ids.append(id); }
    QList<QString> GetIds() const { return ids; }
    // The first id, or an empty text.
    QString GetId() const { return ids.value(0); }

    void SetDefaultValue(const QString& value) { defaultValue = value; }
    void SetGlobal(const bool& global) { this->global = global; }
    void SetRegistryKey(const QString& key) { registryKey = key; }
    void SetRegistryValue(const QString& value) { registryValue = value; }
    void SetRegistryType(const QString& type) { registryType = type; }
    void SetRegistryData(const QString& data) { registryData = data; }
    void SetFileName(const QString& fileName) { this->fileName = fileName; }
    // The version setters parse bracket notation; a parse error throws the
    // parser's Core::LogicErrorException and the old range stays.
    void SetFileVersion(const QString& range);
    void SetEnvironmentVar(const QString& name) { environmentVar = name; }
    // Braced GUIDs; throw Core::LogicErrorException "Incorrect MSI product
    // code format: " (upgrade, component) plus the code.
    void SetMsiProductCode(const QString& code);
    void SetMsiUpgradeCode(const QString& code);
    // Appended; repeated codes are kept.
    void PushBackMsiComponentCode(const QString& code);
    void SetMsiProductVersion(const QString& range);
    void SetMsiInstallPath(const QString& path) { msiInstallPath = path; }
    // Ids as CheckIdFormat accepts them; Core::LogicErrorException otherwise.
    void SetUpName(const QString& id);
    void SetUpVersion(const QString& range);
    // The language setters store the normalised tag (GetLanguage).
    void SetUpLanguage(const QString& language);
    void SetUpProductName(const QString& name) { upProductName = name; }
    void SetUpProductVersion(const QString& range);
    void SetUpProductLanguage(const QString& language);
    void SetGraphUpName(const QString& id);
    void SetGraphUpVersion(const QString& range);
    void SetGraphUpLanguage(const QString& language);
    void SetCustomFileName(const QString& fileName) { customFileName = fileName; }
    void SetCustomFunction(const QString& function) { customFunction = function; }
    // Appended; repeated parameters are kept.
    void PushBackCustomParameter(const QString& parameter) { customParameters.append(parameter); }
    // "json", "xml" or "ini" for the custom searcher; stored as given.
    void SetCustomOutputFormat(const QString& format) { customOutputFormat = format; }

    QString GetDefaultValue() const { return defaultValue; }
    bool GetGlobal() const { return global; }
    QString GetRegistryKey() const { return registryKey; }
    QString GetRegistryValue() const { return registryValue; }
    QString GetRegistryType() const { return registryType; }
    QString GetRegistryData() const { return registryData; }
    QString GetFileName() const { return fileName; }
    Core::VersionRange GetFileVersion() const { return fileVersion; }
    QString GetEnvironmentVar() const { return environmentVar; }
    QString GetMsiProductCode() const { return msiProductCode; }
    QString GetMsiUpgradeCode() const { return msiUpgradeCode; }
    QList<QString> GetMsiComponentCodes() const { return msiComponentCodes; }
    Core::VersionRange GetMsiProductVersion() const { return msiProductVersion; }
    QString GetMsiInstallPath() const { return msiInstallPath; }
    QString GetUpName() const { return upName; }
    Core::VersionRange GetUpVersion() const { return upVersion; }
    QString GetUpLanguage() const { return upLanguage; }
    QString GetUpProductName() const { return upProductName; }
    Core::VersionRange GetUpProductVersion() const { return upProductVersion; }
    QString GetUpProductLanguage() const { return upProductLanguage; }
    QString GetGraphUpName() const { return graphUpName; }
    Core::VersionRange GetGraphUpVersion() const { return graphUpVersion; }
    QString GetGraphUpLanguage() const { return graphUpLanguage; }
    QString GetCustomFileName() const { return customFileName; }
    QString GetCustomFunction() const { return customFunction; }
    QList<QString> GetCustomParameters() const { return customParameters; }
    QString GetCustomOutputFormat() const { return customOutputFormat; }

    // Whether the criterion of each kind is set (a non-empty text).
    bool IsRegistrySearcherActivated() const { return !registryKey.isEmpty(); }
    bool IsFileSearcherActivated() const { return !fileName.isEmpty(); }
    bool IsEnvironmentSearcherActivated() const { return !environmentVar.isEmpty(); }
    bool IsMsiSearcherActivated() const;
    bool IsUpSearcherActivated() const { return !upName.isEmpty(); }
    bool IsGraphUpSearcherActivated() const { return !graphUpName.isEmpty(); }
    bool IsCustomSearcherActivated() const { return !customFileName.isEmpty(); }

    // The kind of the first criterion set, in the order file, custom,
    // registry, environment, MSI, RPM, Debian, Up, graph Up, fixed value:
    // the default value decides only when nothing else is set.
    SearcherType DetectSearcherType() const;

private:
    QList<QString> ids;
    QString defaultValue;
    bool global = false;
    QString registryKey;
    QString registryValue;
    QString registryType;
    QString registryData;
    QString fileName;
    Core::VersionRange fileVersion;
    QString environmentVar;
    QString msiProductCode;
    QString msiUpgradeCode;
    QList<QString> msiComponentCodes;
    Core::VersionRange msiProductVersion;
    QString msiInstallPath;
    QString upName;
    Core::VersionRange upVersion;
    QString upLanguage;
    QString upProductName;
    Core::VersionRange upProductVersion;
    QString upProductLanguage;
    QString graphUpName;
    Core::VersionRange graphUpVersion;
    QString graphUpLanguage;
    QString customFileName;
    QString customFunction;
    QList<QString> customParameters;
    QString customOutputFormat;
};

} // namespace ZolvaInstaller::DataModel
