/*
 * Reads one searcher definition from JSON. The criteria of all kinds are tried in one flat
 * sequence, single values first and then the keys that may hold one string or a list; an absent
 * optional key leaves its field as the default constructor set it. No branch picks a kind, so the
 * object returned holds what the JSON supplied. The order of the calls decides which failure is
 * reported first.
 */
#include "manifestloader/searcher_converters.h"

#include "datamodel/searchers/searcher.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonValueBase;

DataModel::Searcher SearcherConverters::JsonObjectToSearcher(const Core::Json::JsonObject& json)
{
    // Handed to each call below, though it names `id` alone: any other key is looked up with the
    // same list, does not stand in it, and so may be missing.
    static const QList<QString> required{u"id"_s};
    using DataModel::DebSearcher;
    using DataModel::RpmSearcher;
    using DataModel::Searcher;
    // One getter serves all the string keys. The calls differ only in key and setter, so a
    // mixed-up pair would still compile and put the text in the wrong field.
    constexpr auto text = &JsonValueBase::GetString;
    Searcher searcher;
    SetValue(u"customFileName"_s, &searcher, json, &Searcher::SetCustomFileName, text, required);
    SetValue(u"customFunction"_s, &searcher, json, &Searcher::SetCustomFunction, text, required);
    SetValue(u"customOutputFormat"_s, &searcher, json, &Searcher::SetCustomOutputFormat, text, required);
    // The setters come from DebSearcher while the target is still the one Searcher object; the rpm
    // keys further down work the same way with RpmSearcher.
    SetValue(u"debName"_s, &searcher, json, &DebSearcher::SetDebName, text, required);
    SetValue(u"debVersion"_s, &searcher, json, &DebSearcher::SetDebVersion, text, required);
    SetValue(u"defaultValue"_s, &searcher, json, &Searcher::SetDefaultValue, text, required);
    SetValue(u"environmentVariable"_s, &searcher, json, &Searcher::SetEnvironmentVar, text, required);
    SetValue(u"fileName"_s, &searcher, json, &Searcher::SetFileName, text, required);
    SetValue(u"fileVersion"_s, &searcher, json, &Searcher::SetFileVersion, text, required);
    // The one criterion that is a boolean, hence the different getter.
    SetValue(u"global"_s, &searcher, json, &Searcher::SetGlobal, &JsonValueBase::GetBool, required);
    SetValue(u"msiProductCode"_s, &searcher, json, &Searcher::SetMsiProductCode, text, required);
    SetValue(u"msiProductVersion"_s, &searcher, json, &Searcher::SetMsiProductVersion, text, required);
    SetValue(u"msiUpgradeCode"_s, &searcher, json, &Searcher::SetMsiUpgradeCode, text, required);
    SetValue(u"msiInstallPath"_s, &searcher, json, &Searcher::SetMsiInstallPath, text, required);
    SetValue(u"registryData"_s, &searcher, json, &Searcher::SetRegistryData, text, required);
    SetValue(u"registryKey"_s, &searcher, json, &Searcher::SetRegistryKey, text, required);
    SetValue(u"registryType"_s, &searcher, json, &Searcher::SetRegistryType, text, required);
    SetValue(u"registryValue"_s, &searcher, json, &Searcher::SetRegistryValue, text, required);
    SetValue(u"rpmName"_s, &searcher, json, &RpmSearcher::SetRpmName, text, required);
    SetValue(u"rpmVersion"_s, &searcher, json, &RpmSearcher::SetRpmVersion, text, required);
    SetValue(u"upLanguage"_s, &searcher, json, &Searcher::SetUpLanguage, text, required);
    SetValue(u"upName"_s, &searcher, json, &Searcher::SetUpName, text, required);
    SetValue(u"upVersion"_s, &searcher, json, &Searcher::SetUpVersion, text, required);
    SetValue(u"upProductLanguage"_s, &searcher, json, &Searcher::SetUpProductLanguage, text, required);
    SetValue(u"upProductName"_s, &searcher, json, &Searcher::SetUpProductName, text, required);
    SetValue(u"upProductVersion"_s, &searcher, json, &Searcher::SetUpProductVersion, text, required);
    SetValue(u"graphUpLanguage"_s, &searcher, json, &Searcher::SetGraphUpLanguage, text, required);
    SetValue(u"graphUpName"_s, &searcher, json, &Searcher::SetGraphUpName, text, required);
    SetValue(u"graphUpVersion"_s, &searcher, json, &Searcher::SetGraphUpVersion, text, required);
    // For {"fileName": "a"} the calls above all pass, and the missing `id` is reported at this
    // point.
    PushBackAllSimpleObj(u"id"_s, json, &searcher, &Searcher::PushBackId, text, required);
    PushBackAllSimpleObj(u"msiComponentCodes"_s, json, &searcher, &Searcher::PushBackMsiComponentCode, text, required);
    PushBackAllSimpleObj(u"customParameters"_s, json, &searcher, &Searcher::PushBackCustomParameter, text, required);
    PushBackAllSimpleObj(u"certificateFileNames"_s, json, &searcher,
                         &DataModel::Certificate::PushBackCertificateFileName, text, required);
    return searcher;
}

} // namespace ZolvaInstaller
