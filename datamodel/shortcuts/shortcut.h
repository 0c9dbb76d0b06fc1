#pragma once

#include "datamodel/actions/condition.h"
#include "datamodel/display/media_resource.h"
#include "datamodel/language_map.h"
#include "datamodel/shortcuts/localized_config.h"

#include <QString>
#include <QStringList>

namespace ZolvaInstaller::DataModel {

// A shortcut a product wants: the program it starts, its arguments, working
// folder and icon, its texts per language and the condition under which it
// is created. Id, file name and working folder are stored as given; check
// names with CheckContainedRelativePath before turning them into paths.
class Shortcut {
public:
    void SetId(const QString& id) { this->id = id; }
    void SetFileName(const QString& fileName) { this->fileName = fileName; }
    // Appends; repeated parameters are kept in order.
    void PushBackParameter(const QString& parameter) { parameters.append(parameter); }
    void SetIcon(const MediaResource& icon) { this->icon = icon; }
    void SetWorkingDirectory(const QString& folder) { workingDirectory = folder; }
    // Files the texts under their language unless that language is present;
    // the first entry of a language stays, silently.
    void PushBackLocalized(const LocalizedConfig& config) { localized.Insert(config); }
    void SetInstallCondition(const Condition& condition) { installCondition = condition; }

    QString GetId() const { return id; }
    QString GetFileName() const { return fileName; }
    QStringList GetParameters() const { return parameters; }
    MediaResource GetIcon() const { return icon; }
    QString GetWorkingDirectory() const { return workingDirectory; }
    Condition GetInstallCondition() const { return installCondition; }
    // The texts of the current language, else of the neutral language, else
    // default (neutral, empty) texts.
    LocalizedConfig GetCurrentLocalizedConfig() const { return localized.Current(); }
    // The texts filed under exactly `language`, else default texts.
    LocalizedConfig GetLocalizedConfig(const QString& language) const { return localized.Exact(language); }

private:
    QString id;
    QString fileName;
    QStringList parameters;
    MediaResource icon;
    QString workingDirectory;
    LanguageMap<LocalizedConfig> localized;
    Condition installCondition;
};

} // namespace ZolvaInstaller::DataModel
