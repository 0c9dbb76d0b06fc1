#pragma once

#include "core/version_range.h"
#include "datamodel/indexed_list.h"
#include "datamodel/manifest.h"
#include "datamodel/payload/payload.h"

#include <QList>

namespace ZolvaInstaller::DataModel {

// A document's pointer to another manifest: its header, the payload files
// that make it up and, for channel references, the package versions the
// channel admits (any version by default).
class ManifestReference : public Manifest {
public:
    ManifestReference();

    // Appends unless a payload with the same file name (exact) is held; a
    // duplicate is logged as a warning and dropped.
    void PushBackPayload(Payload payload);
    // Throws the range parser's Core::LogicErrorException; the old range stays.
    void SetPackageVersion(const QString& range);

    QList<Payload> GetPayloads() const { return payloads.Items(); }
    Core::VersionRange GetPackageVersion() const { return packageVersion; }

private:
    IndexedList<Payload, ListKey::FileName> payloads;
    Core::VersionRange packageVersion;
};

} // namespace ZolvaInstaller::DataModel
