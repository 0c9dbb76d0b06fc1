#pragma once

#include "datamodel/display/media_resource.h"

#include <QString>

namespace ZolvaInstaller::DataModel {

// The add/remove-programs record a package registers.
class ARP {
public:
    ARP();

    // The record's key. Throws Core::LogicErrorException for an id
    // CheckIdFormat refuses; the old id stays.
    void SetId(const QString& id);
    void SetPublisher(const QString& publisher) { this->publisher = publisher; }
    void SetHelpLink(const QString& link) { helpLink = link; }
    void SetUrlInfoAbout(const QString& url) { urlInfoAbout = url; }
    void SetUrlUpdateInfo(const QString& url) { urlUpdateInfo = url; }
    void SetIcon(const MediaResource& icon) { this->icon = icon; }

    QString GetId() const { return id; }
    QString GetPublisher() const { return publisher; }
    QString GetHelpLink() const { return helpLink; }
    QString GetUrlInfoAbout() const { return urlInfoAbout; }
    QString GetUrlUpdateInfo() const { return urlUpdateInfo; }
    MediaResource GetIcon() const { return icon; }

private:
    QString id;
    QString publisher;
    QString helpLink;
    QString urlInfoAbout;
    QString urlUpdateInfo;
    MediaResource icon;
};

} // namespace ZolvaInstaller::DataModel
