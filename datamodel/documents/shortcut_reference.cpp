/*
 * Tracks which packages own a shared shortcut, an owner being an id together with a version.
 * Adding and removing both compare versions by value, so an owner can be removed with another
 * spelling of its version.
 */
#include "datamodel/documents/shortcut_reference.h"

#include "core/core_exception.h"
#include "core/log/log.h"

#include <functional>

namespace ZolvaInstaller::DataModel {

void ShortcutReference::PushBackPackage(const Manifest& package)
{
    if (!packages.AppendUnique(package, ListMatch::SameVersion())) {
        Core::Log::LogWarning(
            QStringLiteral("<SharedManifest::PushBackPackage>. Shortcut [%1] already has Package [%2]")
                .arg(id, package.GetId()));
    }
}

void ShortcutReference::RemovePackage(const QString& id, const QString& version)
{
    // Holds whichever of the two comparisons applies; they are lambdas of different types, so a
    // plain auto variable could not.
    std::function<bool(const Manifest&)> sameVersion;
    try {
        const Core::Version parsed(version);
        // The parsed version is captured by copy because it ends with the try block, before
        // removeIf runs the comparison.
        sameVersion = [parsed](const Manifest& owner) { return owner.GetVersion() == parsed; };
    } catch (const Core::LogicErrorException&) {
        // A text that does not parse must not stop the removal, so it is matched literally; the
        // reference stays valid, as the parameter outlives the call.
        sameVersion = [&version](const Manifest& owner) { return owner.GetVersion().ToString() == version; };
    }
    packages.Edit().removeIf([&](const Manifest& owner) { return owner.GetId() == id && sameVersion(owner); });
}

} // namespace ZolvaInstaller::DataModel
