/*
 * Starts a shortcut's texts in the neutral language and normalises a language set later.
 */
#include "datamodel/shortcuts/localized_config.h"

#include "datamodel/language.h"

namespace ZolvaInstaller::DataModel {

LocalizedConfig::LocalizedConfig() : language(NeutralLanguage) {}

void LocalizedConfig::SetLanguage(const QString& language)
{
    // Qualified because the plain name would find this class's getter, which takes no argument.
    this->language = DataModel::GetLanguage(language);
}

} // namespace ZolvaInstaller::DataModel
