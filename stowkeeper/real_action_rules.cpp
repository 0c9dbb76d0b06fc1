/*
 * Works out what a run does from the requested action, the package's database rows and its
 * installed flag. Decide picks one table per request; each table first separates product packages,
 * which need only the installed flag, from component packages, whose rows are compared by product
 * and directory. Remove and unregister run through one shared table with different cells. Nothing
 * is kept between calls apart from constant texts, so equal inputs give equal decisions.
 */
#include "stowkeeper/real_action_rules.h"

#include "core/core_exception.h"
#include "core/log/log.h"
#include "datamodel/enum_texts.h"

#include <QDir>

namespace ZolvaInstaller::Stowkeeper::RealActionRules {

namespace {

using Core::Log;
using DataModel::ManifestType;
using StowkeeperCommon::DB::ComponentState;

// The emptiness test comes first so that a package without a recorded type counts as a component
// package and never reaches the type mapper.
bool IsProductPackage(const Inputs& inputs)
{
    return !inputs.componentType.isEmpty() &&
           DataModel::ManifestTypeMapper::FromString(inputs.componentType) == ManifestType::product;
}

// This and RowDir keep the positions inside a row in one place: index 1 is the product, index 2
// the directory. A change to the row's layout has to be followed here.
const StowkeeperCommon::DB::Product& RowProduct(const ComponentState& row)
{
    return std::get<1>(row);
}

const StowkeeperCommon::DB::InstallDir& RowDir(const ComponentState& row)
{
    return std::get<2>(row);
}

bool IsSameProduct(const ComponentState& row, const Inputs& inputs)
{
    return RowProduct(row) == inputs.product;
}

// Compared as the database stores a folder: cleaned, so that "D1/" and "D1"
// are the same folder.
bool IsSameDir(const ComponentState& row, const QString& installDir)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(RowDir(row).GetPath())) ==
           QDir::cleanPath(QDir::fromNativeSeparators(installDir));
}

// The directory plays no part: one row of our product in any folder is enough. Without rows the
// answer is false.
bool IsOwnedByUs(const Inputs& inputs)
{
    for (const ComponentState& row : inputs.status.states) {
        if (IsSameProduct(row, inputs)) {
            return true;
        }
    }
    return false;
}

// Both conditions must hold for the same row. With our product A and directory D1, the rows (A,
// D1) and (B, D2) give false, while a row (B, D1) gives true.
bool IsInstalledByOtherProductInSameDir(const Inputs& inputs, const QString& installDir)
{
    for (const ComponentState& row : inputs.status.states) {
        if (!IsSameProduct(row, inputs) && IsSameDir(row, installDir)) {
            return true;
        }
    }
    return false;
}

// Logs the reason and passes the action through, so that a table cell can state both in one return
// expression.
RealAction Say(RealAction action, const QString& line)
{
    Log::LogInfo(line);
    return action;
}

const QString productNotInstalled = "The product is not installed. Nothing to do, the real action is None.";

// Decides in three stages: the installed flag, then whether there are rows at all, then what the
// rows say together. Only the last stage can produce a locked directory.
Decision ComponentInstall(const Inputs& inputs)
{
    // Checked before the installed flag, so a missing directory ends the decision even for a
    // package that is not installed yet.
    if (!inputs.installDir) {
        throw Core::CoreException("Install dir variable is not initialized.");
    }
    const QString& installDir = *inputs.installDir;
    Log::LogInfo(QString("Install dir requested: %1").arg(installDir));
    const auto& rows = inputs.status.states;
    // The flag outweighs the rows: leftover rows of a package that is not installed cause a
    // warning, but the answer stays Install.
    if (!inputs.status.isInstalled) {
        Log::LogInfo("Package status is not installed.");
        if (!rows.isEmpty()) {
            Log::LogWarning("But there is info about the package to be installed in Cache DB. Real action is Install.");
        }
        return {RealAction::Install, std::nullopt};
    }
    Log::LogInfo("Package status is installed. Checking package state from Cache DB.");
    if (rows.isEmpty()) {
        return {Say(RealAction::RegisterOnly,
                    "There is no info in Cache DB about the installed package. Real action is register only."),
                std::nullopt};
    }
    // The loop only collects facts and never returns early, because a later row may matter more
    // than an earlier one. The checks after it set the precedence, which makes the result
    // independent of row order up to the locked directory.
    bool sameDirSeen = false;
    bool sameDirOfOurProductSeen = false;
    bool ourProductElsewhereSeen = false;
    for (const ComponentState& row : rows) {
        Log::LogInfo(QString("Found install dir from DB: %1").arg(RowDir(row).GetPath()));
        if (IsSameDir(row, installDir)) {
            Log::LogInfo("The package is already installed in the requested install dir.");
            sameDirSeen = true;
            if (IsSameProduct(row, inputs)) {
                Log::LogInfo("The package is installed to the requested install dir and owner product is the same.");
                sameDirOfOurProductSeen = true;
            }
        } else if (IsSameProduct(row, inputs)) {
            Log::LogInfo("Package is already installed under the same product, but another install dir.");
            ourProductElsewhereSeen = true;
        }
    }
    if (sameDirOfOurProductSeen) {
        return {Say(RealAction::None, QString("The package is already installed to the dir '%1' under the same "
                                              "product. Real Action is None.")
                                          .arg(installDir)),
                std::nullopt};
    }
    // Must stay ahead of the sameDirSeen check. With our product A and requested directory D1, the
    // rows (A, D2) and (B, D1) set both flags; the answer is None, whereas the other order would
    // give RegisterOnly and the package a second registration for A.
    if (ourProductElsewhereSeen) {
        Log::LogWarning("The package is already registered under our product, but with another install dir. Real "
                        "action is None.");
        return {RealAction::None, std::nullopt};
    }
    if (sameDirSeen) {
        return {Say(RealAction::RegisterOnly, QString("The package is already installed to the dir '%1' under "
                                                      "another product. Real action is Register.")
                                                  .arg(installDir)),
                std::nullopt};
    }
    // Here every row belongs to another product and names another directory, since each other
    // combination has returned above.
    Log::LogInfo("Package is installed, but not to the requested directory and registered under another product.");
    const ManifestType type = inputs.packageType;
    if (type == ManifestType::exe || type == ManifestType::msi || type == ManifestType::rpm) {
        // The rows are known not to be empty at this point, so first() is valid. With rows (B, D2)
        // and (C, D3) and D1 requested, an msi package is registered with D2.
        const StowkeeperCommon::DB::InstallDir& where = RowDir(rows.first());
        Log::LogInfo(QString("Package cannot be installed to another dir (msi, rpm, exe types). Real action is "
                             "Register with install dir locked to '%1'.")
                         .arg(where.GetPath()));
        // The directory is copied into the decision, so the caller may use it after the inputs are
        // gone.
        return {RealAction::RegisterOnly, where};
    }
    // Other package types can exist in several directories, so the request is carried out as a
    // separate installation in the requested one.
    return {RealAction::Install, std::nullopt};
}

// Remove and unregister share their tables; these are the cells in which
// they differ.
struct RemovalTexts {
    // For a product package that is installed.
    RealAction productInstalled;
    QString productInstalledLine;
    // For an installed component package of ours that no other product has in the requested
    // directory.
    RealAction ownedAlone;
    QString ownedAloneLine;
    // For the same package when another product has it in that directory too, but the run is
    // forced.
    RealAction sharedForced;
    QString sharedForcedLine;
    // Text only, as the action is None in both tables: the package is not installed and has no
    // rows.
    QString nothingRecordedLine;
};

// Walks the cells common to both requests and takes the differing ones from texts. Product
// packages are settled first because they need no installation directory.
RealAction ComponentRemoval(const Inputs& inputs, const RemovalTexts& texts)
{
    if (IsProductPackage(inputs)) {
        return inputs.status.isInstalled ? Say(texts.productInstalled, texts.productInstalledLine)
                                         : Say(RealAction::None, productNotInstalled);
    }
    // Unlike an install, a missing directory is no error here; it is logged and the run has
    // nothing to do. The check also guards the dereference of installDir below.
    if (!inputs.installDir) {
        Log::LogWarning("Install dir variable is not initialized. It means we've not found the specified "
                        "component<->product in DB. So, the real action is None.");
        return RealAction::None;
    }
    // The two facts differ in scope: owned accepts our row in any directory, shared looks only at
    // the requested one. If A is ours, with rows (A, D1) and (B, D2) and D1 requested, the package
    // is owned and not shared.
    const bool owned = IsOwnedByUs(inputs);
    const bool shared = IsInstalledByOtherProductInSameDir(inputs, *inputs.installDir);
    if (inputs.status.isInstalled) {
        if (!owned) {
            return Say(RealAction::None,
                       "The package is not installed for our product. Nothing to do, the real action is None.");
        }
        if (!shared) {
            return Say(texts.ownedAlone, texts.ownedAloneLine);
        }
        Log::LogInfo("The package is registered with the same install dir under another product.");
        // Force lets a remove go ahead although another product is registered with the same
        // directory. Without it both requests end in unregistering only.
        if (inputs.forced) {
            return Say(texts.sharedForced, texts.sharedForcedLine);
        }
        return Say(RealAction::UnRegisterOnly, "The real action is Unregister.");
    }
    Log::LogInfo("Package is not installed.");
    if (inputs.status.states.isEmpty()) {
        return Say(RealAction::None, texts.nothingRecordedLine);
    }
    // The package itself is gone but our row is still there, so only the registration is left to
    // clear, for a remove request as well.
    if (owned) {
        return Say(RealAction::UnRegisterOnly,
                   "The package is registered under our product in Cache DB. The real action is Unregister.");
    }
    return Say(RealAction::None, "The package is registered under another product. The real action is None.");
}

const QString ownedAloneStart = "The package is installed under our product and there are no other products having "
                                "the same package with the same install dir. ";

} // namespace

// A product package is decided from the installed flag alone, so it never hits the exception for a
// missing directory.
Decision FromRequestedInstall(const Inputs& inputs)
{
    Log::LogInfo("User requested action is install.");
    if (IsProductPackage(inputs)) {
        if (inputs.status.isInstalled) {
            return {Say(RealAction::None, "The product is installed. Nothing to do, the real action is None."),
                    std::nullopt};
        }
        return {Say(RealAction::Install, "The product is not installed, install it."), std::nullopt};
    }
    return ComponentInstall(inputs);
}

// The requested directory is not consulted; any row of our product counts. Repair can turn into
// Install, namely when our row exists but the package is not installed.
RealAction FromRequestedRepair(const Inputs& inputs)
{
    Log::LogInfo("User requested action is Repair.");
    if (IsProductPackage(inputs)) {
        return inputs.status.isInstalled ? Say(RealAction::Repair, "The product is installed, repair it.")
                                         : Say(RealAction::None, productNotInstalled);
    }
    const bool owned = IsOwnedByUs(inputs);
    if (inputs.status.isInstalled) {
        Log::LogInfo("Package is installed.");
        if (owned) {
            return Say(RealAction::Repair, "The package is installed under our product. Real action is Repair.");
        }
        return Say(RealAction::None, "Repair is call for the product which is not installed under our product. "
                                     "Something goes wrong in installer logic.");
    }
    if (owned) {
        return Say(RealAction::Install, "The package is not installed, but is registered under our product in "
                                        "Cache DB. Real action is Install.");
    }
    return Say(RealAction::None,
               "The package is not installed at all. Something goes wrong in installer logic. Real action is None.");
}

RealAction FromRequestedRemove(const Inputs& inputs)
{
    Log::LogInfo("User requested action is Remove.");
    // Built on the first call and reused afterwards. The initialisers follow the field order of
    // RemovalTexts, and several neighbours have the same type, so a swapped pair may still
    // compile.
    static const RemovalTexts texts{
        RealAction::Remove,
        "The product is installed, remove it.",
        RealAction::Remove,
        ownedAloneStart + "Real action is Remove.",
        RealAction::Remove,
        "Force mode is enabled. So, the real action is Remove.",
        "Cache DB does not contain any data about the package. Nothing to remove. The real action is None.",
    };
    return ComponentRemoval(inputs, texts);
}

RealAction FromRequestedUnRegister(const Inputs& inputs)
{
    Log::LogInfo("User requested action is Unregister.");
    // Each action cell is UnRegisterOnly, so no path through the shared table can answer Remove
    // for this request.
    static const RemovalTexts texts{
        RealAction::UnRegisterOnly,
        "The product is installed, unregister it.",
        RealAction::UnRegisterOnly,
        ownedAloneStart + "Real action is Unregister.",
        RealAction::UnRegisterOnly,
        "Force mode is enabled. The real action is Unregister.",
        "Cache DB does not contain any data about the package. Nothing to unregister. The real action is None.",
    };
    return ComponentRemoval(inputs, texts);
}

// Only the install table can name a locked directory; the other branches leave it without a value.
Decision Decide(Core::CommandLine::RequestedAction requested, const Inputs& inputs)
{
    using Core::CommandLine::RequestedAction;
    switch (requested) {
    case RequestedAction::Install:
        return FromRequestedInstall(inputs);
    case RequestedAction::Repair:
        return {FromRequestedRepair(inputs), std::nullopt};
    case RequestedAction::Remove:
        return {FromRequestedRemove(inputs), std::nullopt};
    case RequestedAction::Unregister:
        return {FromRequestedUnRegister(inputs), std::nullopt};
    case RequestedAction::CompleteSession:
        return {RealAction::CompleteSession, std::nullopt};
    // Leaves the switch for the return below, which also catches values outside the enumeration.
    case RequestedAction::None:
        break;
    }
    return {RealAction::None, std::nullopt};
}

} // namespace ZolvaInstaller::Stowkeeper::RealActionRules
