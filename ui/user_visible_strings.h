#pragma once

#include "core/user_visible_strings_base.h"

namespace ZolvaInstaller::InstallClient::UI {

// The texts the installer window's C++ side puts together itself.
class UserVisibleStrings : public Core::UserVisibleStringsBase {
public:
    // Joins the last two entries of a list of alternatives ("a, b or c").
    static constexpr const char* ConjunctionOr = QT_TRANSLATE_NOOP("UserVisibleStrings", "[ConjunctionOr]");
};

} // namespace ZolvaInstaller::InstallClient::UI
