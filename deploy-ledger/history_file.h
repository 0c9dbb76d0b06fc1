#pragma once

#include <rapidjson/document.h>

#include <string>

namespace ZolvaInstaller::DeployLedger {

// Reads a JSON file in any Unicode encoding (UTF-8, UTF-16 or UTF-32 in
// either byte order, with or without byte order mark). True when the file
// was opened and parsed without error.
bool autoEncodedParseJSON(const std::string& path, rapidjson::Document& document);

// The path with the links of its last segment followed, to the file that is
// (or would be) read and written; a link to nothing gives the place it names.
// Empty for a loop of links.
std::string FollowLinks(const std::string& path);

// Writes the document compactly as UTF-8 without byte order mark. The file
// is replaced atomically: the old content stays intact unless the whole new
// content reached the disk. A path that is a symbolic link replaces the file
// the link leads to, so the link stays. True on success.
bool WriteJSONFile(const std::string& path, const rapidjson::Document& document);

// Moves an unusable history file aside (name + ".invalid." + a number) so its
// content is not lost when a new history starts: the entry at the name is
// renamed, a link included, never the file a link leads to. Returns the new name, or an
// empty text when nothing was moved.
std::string KeepAside(const std::string& path, long long stamp);

// Why the history at `history` in `folder` is not this user's to write: the
// folder (or a link at its name) or the history file, each link on its way
// or the file it leads to belongs to another user, or the file has other
// names. Empty when every one of them is the user's own. The history is
// looked at only under its lock: another run renames its new history into
// place meanwhile, and the file a look finds may be the one that rename just
// took the name from (no name left, so not a file of the user's own).
std::string ForeignEntry(const std::string& folder, const std::string& history);
// The folder's part of ForeignEntry, for before the lock file is made in it.
std::string ForeignFolder(const std::string& folder);
// Creates `folder` and its missing parents (mode 0775); errors are ignored.
void CreateFolders(const std::string& folder);

bool IsFolder(const std::string& path);
bool Exists(const std::string& path);

}  // namespace ZolvaInstaller::DeployLedger
