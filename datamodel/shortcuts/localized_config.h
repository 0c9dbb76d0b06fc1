#pragma once

#include <QString>

namespace ZolvaInstaller::DataModel {

// The texts of a shortcut in one language.
class LocalizedConfig {
public:
    // The neutral language, every text empty.
    LocalizedConfig();

    // Stores the normalised tag (GetLanguage).
    void SetLanguage(const QString& language);
    // The name of the folder that holds the shortcut.
    void SetDirectory(const QString& directory) { this->directory = directory; }
    void SetTitle(const QString& title) { this->title = title; }
    void SetDescription(const QString& description) { this->description = description; }

    QString GetLanguage() const { return language; }
    QString GetDirectory() const { return directory; }
    QString GetTitle() const { return title; }
    QString GetDescription() const { return description; }

private:
    QString language;
    QString directory;
    QString title;
    QString description;
};

} // namespace ZolvaInstaller::DataModel
