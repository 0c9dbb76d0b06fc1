#include "manifestloader/prerequisite_converters.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonObject;
using Core::Json::JsonValueBase;
using DataModel::BlockingProcess;
using DataModel::CustomPreRequisite;
using DataModel::PreRequisiteId;

namespace {

// Hands every element of the array under `key` to `add`; nothing when the
// key is absent, LogicErrorException "JSON value '<key>' is not array" when
// it holds anything but an array.
template <class Add> void ForEachArrayElement(const QString& key, const JsonObject& json, Add add)
{
    ManifestFieldBinding::ReadIfPresent(key, json, [&](const JsonValueBase& value) {
        for (const JsonValueBase& element : value.GetJsonArray()) {
            add(element);
        }
    });
}

} // namespace

BlockingProcess PreRequisiteConverters::JsonObjectToBlockingProcess(const JsonObject& json)
{
    BlockingProcess process;
    SetValue(u"name"_s, &process, json, &BlockingProcess::SetName, &JsonValueBase::GetString, {});
    SetValue(u"path"_s, &process, json, &BlockingProcess::SetPath, &JsonValueBase::GetString, {});
    ForEachArrayElement(u"executeAtMode"_s, json, [&](const JsonValueBase& element) {
        process.PushBackExecuteAtMode(ConvertToEnumInstallMode(element));
    });
    return process;
}

CustomPreRequisite PreRequisiteConverters::JsonObjectToCustomPreRequisite(const JsonObject& json)
{
    CustomPreRequisite check;
    SetValue(u"expression"_s, &check, json, &CustomPreRequisite::SetExpression, &JsonValueBase::GetString, {});
    SetValue(u"fileName"_s, &check, json, &CustomPreRequisite::SetFileName, &JsonValueBase::GetString, {});
    SetValue(u"function"_s, &check, json, &CustomPreRequisite::SetFunction, &JsonValueBase::GetString, {});
    PushBackAllSimpleObj(u"certificateFileNames"_s, json, &check, &DataModel::Certificate::PushBackCertificateFileName,
                         &JsonValueBase::GetString, {});
    PushBackAllSimpleObj(u"parameters"_s, json, &check, &CustomPreRequisite::PushBackParameter,
                         &JsonValueBase::GetString, {});
    ForEachArrayElement(u"executeAtMode"_s, json, [&](const JsonValueBase& element) {
        check.PushBackExecuteAtMode(ConvertToEnumInstallMode(element));
    });
    ForEachArrayElement(u"executeAtSequence"_s, json, [&](const JsonValueBase& element) {
        check.PushBackExecuteAtSequence(ConvertToEnumPreRequisiteSequence(element));
    });
    ForEachArrayElement(u"ids"_s, json, [&](const JsonValueBase& element) {
        check.PushBackPreRequisiteId(ConvertElement(element, &JsonObjectToPreRequisiteId));
    });
    return check;
}

PreRequisiteId PreRequisiteConverters::JsonObjectToPreRequisiteId(const JsonObject& json)
{
    static const QList<QString> required{u"id"_s};
    PreRequisiteId id;
    SetValue(u"id"_s, &id, json, &PreRequisiteId::SetId, &JsonValueBase::GetString, required);
    SetValue(u"type"_s, &id, json, &PreRequisiteId::SetType, preRequisiteType, required);
    return id;
}

} // namespace ZolvaInstaller
