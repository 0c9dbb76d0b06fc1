/*
 * Turns text values into the fields of one upgrade rule. Ids and codes pass a format check before
 * the assignment, and version texts are parsed into a temporary range first, so a throw leaves the
 * earlier value in place. The PushBack methods keep the first entry and log a repeat instead of
 * throwing.
 */
#include "datamodel/coexistence/upgrade.h"

#include "core/log/log.h"
#include "datamodel/any_version_range.h"
#include "datamodel/first_entry_p.h"
#include "datamodel/id_format.h"
#include "datamodel/language.h"
#include "datamodel/text_format_p.h"

namespace ZolvaInstaller::DataModel {

// The ranges start out accepting any version, so one that is not set restricts nothing.
Upgrade::Upgrade()
    : version(AnyVersionRange()), msiProductVersion(AnyVersionRange()), rpmVersion(AnyVersionRange()),
      debVersion(AnyVersionRange())
{
}

void Upgrade::SetId(const QString& id)
{
    CheckIdFormat(id);
    this->id = id;
}

void Upgrade::SetVersion(const QString& range)
{
    version = Core::VersionRange(range);
}

void Upgrade::SetLanguage(const QString& language)
{
    // The qualifier is needed: unqualified, the name would find the member getter, which takes no
    // argument.
    this->language = DataModel::GetLanguage(language);
}

void Upgrade::SetMsiProductCode(const QString& code)
{
    TextFormat::CheckMsiProductCode(code);
    msiProductCode = code;
}

void Upgrade::SetMsiUpgradeCode(const QString& code)
{
    TextFormat::CheckMsiUpgradeCode(code);
    msiUpgradeCode = code;
}

void Upgrade::PushBackMsiComponentCode(const QString& code)
{
    TextFormat::CheckMsiComponentCode(code);
    // The warning prints the rule's id, which is empty until SetId has run.
    if (!msiComponentCodes.AppendUnique(code)) {
        Core::Log::LogWarning(
            QStringLiteral("<Upgrade::PushBackMsiComponentCode> Upgrade [%1] already has msiComponentCode [%2]")
                .arg(id, code));
    }
}

void Upgrade::SetMsiProductVersion(const QString& range)
{
    msiProductVersion = Core::VersionRange(range);
}

void Upgrade::PushBackMsiRemoveProperty(const QString& name, const QString& value)
{
    QString held;
    // held receives the value already stored, so the warning shows the one that stays. Pushing A=1
    // and then A=2 keeps 1 and logs value [1] for key [A].
    if (!InsertIfAbsent(msiRemoveProperties, name, value, held)) {
        Core::Log::LogWarning(
            QStringLiteral("<Upgrade::PushBackMsiRemoveProperty>. msiRemoveProperties already has value [%1] for key "
                           "[%2]")
                .arg(held, name));
    }
}

void Upgrade::SetRpmName(const QString& name)
{
    TextFormat::CheckRpmName(name);
    rpmName = name;
}

void Upgrade::SetRpmVersion(const QString& range)
{
    rpmVersion = Core::VersionRange(range);
}

void Upgrade::SetDebName(const QString& name)
{
    TextFormat::CheckDebName(name);
    debName = name;
}

void Upgrade::SetDebVersion(const QString& range)
{
    debVersion = Core::VersionRange(range);
}

} // namespace ZolvaInstaller::DataModel
