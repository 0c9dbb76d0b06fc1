#pragma once

#include "core/sequence/i_sequence_step.h"

#include <QString>

namespace ZolvaInstaller::InstallClient {

struct ComponentGraph;

// The common base of the filters that prepare a product's component graph
// for an install mode, one step of a filter sequence each. A filter reports
// a failure that must stop its sequence by throwing an exception of the
// CoreException family; every filter failure rolls the sequence back, and a
// filter's rollback changes nothing. A filter with a null graph, or a graph
// without root, does nothing.
class BaseFilter : public Core::Sequence::ISequenceStep {
public:
    explicit BaseFilter(ComponentGraph* graph) : graph(graph) {}

    void Rollback() override {}
    QString GetName() const override { return stepName; }
    bool IsRollbackOnFailure() const override { return true; }
    bool IsFailOnIgnoredRollback() const override { return false; }

protected:
    // The graph to work on, or null when there is nothing to do.
    ComponentGraph* GraphWithRoot() const;

    QString stepName = "BaseFilter";
    ComponentGraph* graph;
};

} // namespace ZolvaInstaller::InstallClient
