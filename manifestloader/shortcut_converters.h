#pragma once

#include "manifestloader/condition_converters.h"
#include "manifestloader/display_converters.h"
#include "manifestloader/localized_config_converters.h"

namespace ZolvaInstaller {

namespace DataModel {
class Shortcut;
}

// The shortcuts a unified package asks for.
class ShortcutConverters : public virtual ConditionConverters,
                           public virtual DisplayConverters,
                           public virtual LocalizedConfigConverters {
public:
    // `id`, `fileName` and `localized` required; an empty `localized` array
    // gives a shortcut without texts. Of several texts for one language the
    // first stays. Id, file name and working directory are stored as
    // written; the install condition is kept for evaluation later.
    static DataModel::Shortcut JsonObjectToShortcut(const Core::Json::JsonObject& json);
};

} // namespace ZolvaInstaller
