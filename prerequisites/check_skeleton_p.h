#pragma once

#include "prerequisites/i_prerequisite.h"

#include <functional>

namespace ZolvaInstaller::PreRequisiteManager {

// The fixed texts of a kind that follows the common check steps.
struct SkeletonLines {
    const char* begin;
    const char* pass;
    // Logged as a warning when the check fails; null for none.
    const char* warning;
    const char* titleKey;
    const char* descriptionKey;
    const char* end;
};

// One run of a kind through the common steps: gate (mode, sequence, own
// gate), skip when `id` is known, begin line, test, pass entry or failure
// {(id, type), title, description} with its lines (user log first), end
// line. Without a gate or for a known id nothing is logged, unless
// `endLineAlways`, which writes the end line on every call. A null `test`
// fails every run; `title`, when given, makes the title in place of the
// title key.
struct SkeletonRun {
    SkeletonRun(const QString& id, DataModel::PreRequisiteType type) : id(id), type(type) {}

    QString id;
    DataModel::PreRequisiteType type;
    bool ownGate = true;
    bool endLineAlways = false;
    std::function<bool()> test;
    std::function<QString(MetaVariables::MetaVariablesManager&)> title;
};

ExecutedPrerequisites RunCheckSkeleton(bool admitted, const SkeletonLines& lines, const SkeletonRun& run,
                                       MetaVariables::MetaVariablesManager& metaVariables,
                                       const QSet<QString>& knownIds);

} // namespace ZolvaInstaller::PreRequisiteManager
