/*
 * Fills the record of an installed product from texts and package states. Versions and dates are
 * parsed before they are assigned, so a failure keeps the old value. Settings and packages keep
 * the first entry of a kind and log a repeat instead of throwing, so loading can go on after a
 * duplicate.
 */
#include "datamodel/documents/state_manifest.h"

#include "core/log/log.h"
#include "datamodel/documents/document_date_p.h"
#include "datamodel/first_entry_p.h"

namespace ZolvaInstaller::DataModel {

void StateManifest::SetManifestVersion(const QString& version)
{
    manifestVersion = Core::Version(version);
}

void StateManifest::SetInstallDate(const QString& date)
{
    // The second argument starts the exception message, which is how a reader tells a bad install
    // date from a bad modify date.
    installDate = ParseDocumentDate(date, "Incorrect install date: ");
}

void StateManifest::SetModifyDate(const QString& date)
{
    modifyDate = ParseDocumentDate(date, "Incorrect modify date: ");
}

void StateManifest::PushBackSetting(const QString& name, const QString& value)
{
    // Set only when the name is already present, so it is meaningful only inside the branch below.
    QString held;
    if (!InsertIfAbsent(settings, name, value, held)) {
        Core::Log::LogWarning(QStringLiteral("<StateManifest::PushBackSetting> StateManifest %1. Setting [%2] already "
                                             "has value [%3] which changed to [%4]")
                                  .arg(GetId(), name, held, value));
    }
}

void StateManifest::PushBackPackage(const PackageState& package)
{
    // The id alone does not make a duplicate: the same package in version 1.0 for two languages
    // gives two states, while 1.0 and 1.0.0 in one language count as a repeat.
    if (!packages.AppendUnique(package, ListMatch::SameVersionAndLanguage())) {
        Core::Log::LogWarning(
            QStringLiteral("<StateManifest::PushBackPackage>. StateManifest %1 already has Package %2")
                .arg(GetId(), package.GetId()));
    }
}

QString StateManifest::GetInstallDateString() const
{
    return DocumentDateText(installDate);
}

QString StateManifest::GetModifyDateString() const
{
    return DocumentDateText(modifyDate);
}

} // namespace ZolvaInstaller::DataModel
