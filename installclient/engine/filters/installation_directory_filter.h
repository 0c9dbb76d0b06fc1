#pragma once

#include "installclient/engine/filters/base_filter.h"

namespace ZolvaInstaller::InstallClient {

// Settles the installation directory records of a product's components,
// parents before children:
// - a child without id and without a path for the current role takes over
//   its parent's whole record (so it shares the parent's id);
// - a child with a path and no id gets an id of its own, derived from its
//   object id (stable, URL-safe base64 without padding), and a warning when
//   its own path holds one of its restricted symbols;
// - the restricted symbols of children that take over or share a parent's
//   id are merged into that parent's record, one level per owner.
// The root's id and path are never changed.
class InstallationDirectoryFilter final : public BaseFilter {
public:
    explicit InstallationDirectoryFilter(ComponentGraph* graph);
    void Execute() override;
};

// The id a component directory record without id gets: the UTF-8 bytes of
// the object id as URL-safe base64 without trailing '='.
QString GeneratedDirectoryId(const QString& objectId);

} // namespace ZolvaInstaller::InstallClient
