#pragma once

#include "manifestloader/manifest_converters.h"

namespace ZolvaInstaller {

namespace DataModel {
class Searcher;
}

// The definitions of a unified package's `searchers`: which meta-variables
// a searcher supplies and the criteria of its kind.
class SearcherConverters : public virtual ManifestConverters {
public:
    // `id` (one string or an array of them) is the only required key and is
    // read after every single-value key, so that a bad criterion is reported
    // before a missing id. The kind is not read: the definition derives it
    // from the criteria it holds (DataModel::Searcher::DetectSearcherType).
    static DataModel::Searcher JsonObjectToSearcher(const Core::Json::JsonObject& json);
};

} // namespace ZolvaInstaller
