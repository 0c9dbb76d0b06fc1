/*
 * Builds filled-in database records in memory so that tests need not repeat the column names. Each
 * function sets the id and then the columns by name, or passes them to the constructor, and
 * returns the record by value; storing it is up to the caller.
 */
#pragma once

#include "database/db/component.h"
#include "database/db/install_dir.h"
#include "database/db/package_record.h"
#include "database/db/product.h"

#include <QString>

namespace ZolvaInstaller::Testing {

// Records of the cache database as the back end registers them.
inline StowkeeperCommon::DB::Component MakeComponent(const QString& id, const QString& version,
                                                     const QString& language = QString(""), const QString& type = "zip")
{
    StowkeeperCommon::DB::Component component;
    component.SetId(id);
    component.Set("version", version);
    component.Set("language", language);
    component.Set("type", type);
    return component;
}

inline StowkeeperCommon::DB::Product MakeProduct(const QString& id, const QString& version,
                                                 const QString& language = QString(""))
{
    StowkeeperCommon::DB::Product product;
    product.SetId(id);
    product.Set("version", version);
    product.Set("language", language);
    return product;
}

inline StowkeeperCommon::DB::InstallDir MakeDir(const QString& id, const QString& path)
{
    return StowkeeperCommon::DB::InstallDir(id, path, 0);
}

inline StowkeeperCommon::DB::PackageRecord MakePackage(const QString& id, const QString& version,
                                                       const QString& installerId = "zolva.installer")
{
    StowkeeperCommon::DB::PackageRecord package;
    package.SetId(id);
    package.Set("version", version);
    package.Set("installer_id", installerId);
    package.Set("installer_cache_path", "/var/cache/zolva/" + id);
    package.Set("download_cache_path", "/var/cache/zolva/downloads/" + id);
    return package;
}

} // namespace ZolvaInstaller::Testing
