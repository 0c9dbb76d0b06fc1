#pragma once

#include "datamodel/prerequisites/prerequisites.h"

namespace ZolvaInstaller::DataModel {

// The prerequisites part of the documents that carry one. The only
// polymorphic base of those documents: delete them through this base or
// their own type, never through Manifest.
class PreRequisitesBase {
public:
    virtual void SetPreRequisites(const PreRequisites& preRequisites) { this->preRequisites = preRequisites; }
    virtual PreRequisites GetPreRequisites() const { return preRequisites; }
    virtual ~PreRequisitesBase() = default;

private:
    PreRequisites preRequisites;
};

} // namespace ZolvaInstaller::DataModel
