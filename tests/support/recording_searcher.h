#pragma once

#include "metavariables/i_searcher.h"

#include <functional>

namespace ZolvaInstaller::Testing {

// A meta-variable searcher whose answer the test decides; counts its runs and remembers
// the names it was asked for.
class RecordingSearcher final : public MetaVariables::ISearcher {
public:
    using Answer = std::function<QHash<QString, QVariant>(const QString& name)>;

    RecordingSearcher(MetaVariables::MetaVariablesManager* manager, const QList<QString>& names, Answer answer,
                      bool updatable = false)
        : ISearcher(manager, QStringLiteral("RecordingSearcher")), answer(std::move(answer))
    {
        AddSupportedVariables(names, updatable);
    }

    QHash<QString, QVariant> Execute(const QString& name) override
    {
        asked.append(name);
        return answer ? answer(name) : QHash<QString, QVariant>{};
    }

    int Runs() const { return int(asked.size()); }
    QList<QString> asked;

private:
    Answer answer;
};

// An answer of fixed pairs, whatever the name.
inline RecordingSearcher::Answer Always(QHash<QString, QVariant> pairs)
{
    return [pairs](const QString&) { return pairs; };
}

} // namespace ZolvaInstaller::Testing
