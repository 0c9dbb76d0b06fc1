#pragma once

#include "datamodel/display/link_resource.h"
#include "datamodel/display/media_resource.h"

#include <QList>
#include <QString>

namespace ZolvaInstaller::DataModel {

// Everything a manifest tells the user in one language. The description
// getters fall back to more general texts when their own is empty.
class LocalizedResource {
public:
    // The neutral language, every text empty.
    LocalizedResource();

    // Stores the normalised tag (GetLanguage).
    void SetLanguage(const QString& language);
    void SetTitle(const QString& title) { this->title = title; }
    void SetWhatsIncludedTitle(const QString& title) { whatsIncludedTitle = title; }
    void SetDescription(const QString& text) { description = text; }
    void SetInstallDescription(const QString& text) { installDescription = text; }
    void SetRemoveDescription(const QString& text) { removeDescription = text; }
    void SetModifyDescription(const QString& text) { modifyDescription = text; }
    void SetRepairDescription(const QString& text) { repairDescription = text; }
    void SetConsoleDescription(const QString& text) { consoleDescription = text; }
    void SetInstallConsoleDescription(const QString& text) { installConsoleDescription = text; }
    void SetRemoveConsoleDescription(const QString& text) { removeConsoleDescription = text; }
    void SetModifyConsoleDescription(const QString& text) { modifyConsoleDescription = text; }
    void SetRepairConsoleDescription(const QString& text) { repairConsoleDescription = text; }
    // The version as displayed: free text, never parsed.
    void SetVersion(const QString& version) { this->version = version; }
    void SetLicenseText(const MediaResource& licenseText) { this->licenseText = licenseText; }
    void SetSplashScreen(const MediaResource& splashScreen) { this->splashScreen = splashScreen; }
    // The name of the add/remove-programs record.
    void SetArpName(const QString& arpName) { this->arpName = arpName; }
    // Appends; duplicates are kept in order.
    void PushBackLink(const LinkResource& link) { links.append(link); }

    QString GetLanguage() const { return language; }
    QString GetTitle() const { return title; }
    QString GetWhatsIncludedTitle() const { return whatsIncludedTitle; }
    QString GetDescription() const { return description; }
    QString GetVersion() const { return version; }
    QString GetArpName() const { return arpName; }
    MediaResource GetLicenseText() const { return licenseText; }
    MediaResource GetSplashScreen() const { return splashScreen; }
    QList<LinkResource> GetLinks() const { return links; }

    // The mode's description, else the general one.
    QString GetInstallDescription() const;
    QString GetRemoveDescription() const;
    QString GetModifyDescription() const;
    QString GetRepairDescription() const;
    // The console description, else the general one.
    QString GetConsoleDescription() const;
    // The first non-empty of the mode's console description, the console
    // description, the mode's description and the general description.
    QString GetInstallConsoleDescription() const;
    QString GetRemoveConsoleDescription() const;
    QString GetModifyConsoleDescription() const;
    QString GetRepairConsoleDescription() const;

private:
    QString ModeConsoleDescription(const QString& modeConsole, const QString& mode) const;

    QString language;
    QString title;
    QString whatsIncludedTitle;
    QString description;
    QString installDescription;
    QString removeDescription;
    QString modifyDescription;
    QString repairDescription;
    QString consoleDescription;
    QString installConsoleDescription;
    QString removeConsoleDescription;
    QString modifyConsoleDescription;
    QString repairConsoleDescription;
    QString version;
    MediaResource licenseText;
    MediaResource splashScreen;
    QString arpName;
    QList<LinkResource> links;
};

} // namespace ZolvaInstaller::DataModel
