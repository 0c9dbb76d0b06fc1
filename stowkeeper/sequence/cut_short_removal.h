#pragma once

namespace ZolvaInstaller::StowkeeperCommon::DB {
class CacheDatabase;
} // namespace ZolvaInstaller::StowkeeperCommon::DB

namespace ZolvaInstaller::Stowkeeper {
class DataManager;
} // namespace ZolvaInstaller::Stowkeeper

// A removal deletes a package's files before it unregisters the package. One
// cut short in between leaves a registration whose files are gone in part or
// in whole; an installation of the package would then take it as installed
// and do nothing. So a removal first writes a note, in the package's cache
// folder beside the file list of its installation folder, naming the product
// it removes the package for; the removal of the cache folder at its end
// takes the note with it. An installation of the package into that folder
// that finds the note and the registration finishes the removal first, and
// then installs.
namespace ZolvaInstaller::Stowkeeper::Sequence {

// Writes the note for the run's package, installation folder and product.
// Throws Core::IO::IOException when it cannot be written (nothing is changed
// then).
void NoteRemovalBegins(const DataManager& data);

// Deletes the note of the run's package and installation folder, if any (a
// repair put the package back in place). Never throws.
void ForgetRemovalNote(const DataManager& data);

// An installation's first step: when a removal of the run's package from the
// run's installation folder was cut short while the package stayed
// registered, removes what is left of its files, unregisters it for the
// product the removal named and deletes the note, then reads the package's
// registrations again. A note whose registration is gone is deleted. Returns
// whether a removal was finished; throws Core::CoreException when it cannot
// be (the package stays registered).
bool FinishCutShortRemoval(DataManager& data, StowkeeperCommon::DB::CacheDatabase& database);

} // namespace ZolvaInstaller::Stowkeeper::Sequence
