/*
 * Reads the prerequisites block and its nested parts, with one function per kind of JSON object.
 * JsonObjectToPreRequisites is the root: it passes other converters as function pointers to
 * PushBackAllObj, and through JsonObjectToCustomPreRequisite it reaches
 * JsonObjectToPreRequisiteId. Arrays of enumeration names take another path, ForEachArrayElement,
 * whose callback converts one element and appends it. The steps run in a fixed order, so when
 * several keys are bad, the first one in that order is the one reported.
 */
#include "manifestloader/prerequisite_converters.h"

#include "datamodel/display/localized_resource.h"
#include "datamodel/enum_texts.h"
#include "datamodel/platforms/supported_ide.h"
#include "datamodel/platforms/supported_operating_system.h"
#include "datamodel/prerequisites/blocking_process.h"
#include "datamodel/prerequisites/custom_prerequisite.h"
#include "datamodel/prerequisites/native_dependency.h"
#include "datamodel/prerequisites/prerequisite_id.h"
#include "datamodel/prerequisites/prerequisite_message.h"
#include "datamodel/prerequisites/prerequisites.h"
#include "manifestloader/condition_converters.h"
#include "manifestloader/dependency_converters.h"
#include "manifestloader/display_converters.h"

namespace ZolvaInstaller {

using namespace Qt::StringLiterals;
using Core::Json::JsonObject;
using Core::Json::JsonValueBase;
using DataModel::BlockingProcess;
using DataModel::CustomPreRequisite;
using DataModel::PreRequisiteId;
using DataModel::PreRequisiteMessage;
using DataModel::PreRequisites;

namespace {

// Hands every element of the array under `key` to `add`; nothing when the
// key is absent, LogicErrorException "JSON value '<key>' is not array" when
// it holds anything but an array. A failure names the element it met.
template <class Add> void ForEachArrayElement(const QString& key, const JsonObject& json, Add add)
{
    ManifestFieldBinding::ReadIfPresent(key, json, [&](const JsonValueBase& value) {
        qsizetype index = 0;
        for (const JsonValueBase& element : value.GetJsonArray()) {
            // The conversion runs inside WithinElement so that a failure can be tied to its
            // position. Since index++ hands over the old value, the third element is reported with
            // index 2; calling `add` outside would lose that.
            ManifestFieldBinding::WithinElement(index++, element.GetValuePointer(), [&] { add(element); });
        }
    });
}

} // namespace

PreRequisites PreRequisiteConverters::JsonObjectToPreRequisites(const JsonObject& json)
{
    PreRequisites preRequisites;
    // The empty braces are the list of required keys, here and in the calls below, so an empty
    // JSON object gives a default PreRequisites.
    SetValue(u"requireAdminRights"_s, &preRequisites, json, &PreRequisites::SetRequireAdminRights,
             &JsonValueBase::GetBool, {});
    SetValue(u"requireTempFolder"_s, &preRequisites, json, &PreRequisites::SetRequireTempFolder,
             &JsonValueBase::GetBool, {});
    PushBackAllObj(u"blockingProcesses"_s, json, &preRequisites, &PreRequisites::PushBackBlockingProcess,
                   &JsonObjectToBlockingProcess, {});
    PushBackAllObj(u"custom"_s, json, &preRequisites, &PreRequisites::PushBackCustomPreRequisite,
                   &JsonObjectToCustomPreRequisite, {});
    // These are plain strings, so PushBackAllSimpleObj takes a value getter where PushBackAllObj
    // takes an object converter. Either way a single value may stand in place of an array.
    PushBackAllSimpleObj(u"disableChildPreRequisites"_s, json, &preRequisites,
                         &PreRequisites::PushBackDisableChildPreRequisite, &JsonValueBase::GetString, {});
    PushBackAllObj(u"messages"_s, json, &preRequisites, &PreRequisites::PushBackMessage,
                   &JsonObjectToPreRequisiteMessage, {});
    PushBackAllObj(u"supportedIDE"_s, json, &preRequisites, &PreRequisites::PushBackSupportedIDE,
                   &ConditionConverters::JsonObjectToSupportedIDE, {});
    PushBackAllObj(u"supportedOS"_s, json, &preRequisites, &PreRequisites::SetSupportedOperatingSystem,
                   &ConditionConverters::JsonObjectToSupportedOperatingSystem, {});
    PushBackAllObj(u"nativeDependencies"_s, json, &preRequisites, &PreRequisites::PushBackNativeDependency,
                   &DependencyConverters::JsonObjectToNativeDependency, {});
    // From here on the keys hold enumeration names. ForEachArrayElement demands a real array, so
    // "x64" alone is refused where ["x64"] is read, and each name is converted before it is
    // stored.
    ForEachArrayElement(u"unsupportedFileSystems"_s, json, [&](const JsonValueBase& element) {
        preRequisites.PushBackUnsupportedFileSystem(DataModel::FileSystemTypeMapper::FromString(element.GetString()));
    });
    ForEachArrayElement(u"supportedHostArchitecture"_s, json, [&](const JsonValueBase& element) {
        preRequisites.PushBackSupportedHostArchitecture(ConvertToEnumArchitecture(element));
    });
    ForEachArrayElement(u"visualStudioRunning"_s, json, [&](const JsonValueBase& element) {
        preRequisites.PushBackVisualStudioRunning(ConvertToEnumIDEVisualStudio(element));
    });
    return preRequisites;
}

PreRequisiteMessage PreRequisiteConverters::JsonObjectToPreRequisiteMessage(const JsonObject& json)
{
    // `id` is read with this list too but does not stand in it, so its absence is no error and the
    // message keeps its default id.
    static const QList<QString> required{u"localized"_s};
    PreRequisiteMessage message;
    SetValue(u"id"_s, &message, json, &PreRequisiteMessage::SetId, &JsonValueBase::GetString, required);
    PushBackAllObj(u"localized"_s, json, &message, &PreRequisiteMessage::PushBackLocalizedResource,
                   &DisplayConverters::JsonObjectToLocalizedResource, required);
    return message;
}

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
    // Expression, file name and function are read independently of each other; no key here depends
    // on another being present.
    SetValue(u"expression"_s, &check, json, &CustomPreRequisite::SetExpression, &JsonValueBase::GetString, {});
    SetValue(u"fileName"_s, &check, json, &CustomPreRequisite::SetFileName, &JsonValueBase::GetString, {});
    SetValue(u"function"_s, &check, json, &CustomPreRequisite::SetFunction, &JsonValueBase::GetString, {});
    // The setter is a member of DataModel::Certificate, not of CustomPreRequisite itself.
    // Searchers and deferred custom actions store their certificate names through the same one.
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
    // The elements are objects, yet the strict array path is used: a lone {"id": "a"} is refused
    // here, while `custom` accepts one object without brackets. ConvertElement leads from the
    // element to the object converter.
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
    // preRequisiteType stands where other calls pass a getter, so the text goes through that table
    // before it reaches the setter. `type` is not in `required` and may be missing.
    SetValue(u"type"_s, &id, json, &PreRequisiteId::SetType, preRequisiteType, required);
    return id;
}

} // namespace ZolvaInstaller
