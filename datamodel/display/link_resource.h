/*
 * Holds the texts of one link. The setters check nothing and unset fields stay empty, so a reader
 * must cope with an empty or malformed URL or a missing file name.
 */
#pragma once

#include <QString>

namespace ZolvaInstaller::DataModel {

// One link shown beside a product.
class LinkResource {
public:
    void SetId(const QString& id) { this->id = id; }
    void SetTitle(const QString& title) { this->title = title; }
    void SetUrl(const QString& url) { this->url = url; }
    void SetFileName(const QString& fileName) { this->fileName = fileName; }

    QString GetId() const { return id; }
    QString GetTitle() const { return title; }
    QString GetUrl() const { return url; }
    QString GetFileName() const { return fileName; }

private:
    QString id;
    QString title;
    QString url;
    QString fileName;
};

} // namespace ZolvaInstaller::DataModel
