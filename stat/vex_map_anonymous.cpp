/*
 * Condenses the registered fields of a run into the few fields of the anonymous event. The outcome
 * becomes a single number, which is placed with the product details in a JSON text; that text then
 * travels as one ordinary field value.
 */
#include "stat/vex_map_anonymous.h"

#include "core/core_enums.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "stat/stat_settings.h"

namespace ZolvaInstaller::Core::Stat {

QString VexMapAnonymous::GetCombinedInstallStatus(QString status, QString uiMode, QString onlineFlag,
                                                  QString installMode)
{
    // Each group has its own hexadecimal digit, so the sums never run into each other and can be
    // taken apart again. An online, silent, successful install gives 0x100 + 0x10 + 1 + 0x1000 =
    // 0x1111, sent as "4369". Whatever is not "online", even an empty flag, counts as 0x200.
    int code = onlineFlag == "online" ? 0x100 : 0x200;
    if (uiMode == "silent") {
        code += 0x10;
    } else if (uiMode == "cli") {
        code += 0x20;
    }
    // Another status leaves the last digit at 0, just as another user interface leaves its digit
    // at 0.
    if (status == "success") {
        code += 1;
    } else if (status == "cancel") {
        code += 2;
    } else if (status == "fail") {
        code += 3;
    }
    try {
        switch (StringToEnum(installMode, installModeMap)) {
        case InstallMode::Install:
            code += 0x1000;
            break;
        case InstallMode::Modify:
            code += 0x2000;
            break;
        case InstallMode::Repair:
            code += 0x3000;
            break;
        case InstallMode::Remove:
            code += 0x4000;
            break;
        case InstallMode::Download:
            code += 0x5000;
            break;
        case InstallMode::Update:
            code += 0x6000;
            break;
        // Known modes without a code of their own; like unknown ones they leave the top digit at
        // 0.
        case InstallMode::None:
        case InstallMode::ConsoleWriter:
            break;
        }
    } catch (const CoreException&) {
        // An unknown mode adds nothing.
    }
    const QString text = QString::number(code);
    Log::LogInfo(QString("GetCombinedInstallStatus : code=[%1]").arg(text));
    return text;
}

QMap<QString, QString> VexMapAnonymous::Map(const QMap<QString, QString>& fields)
{
    const QString installStatus = GetCombinedInstallStatus(fields.value("InstallStatus"), fields.value("UIMode"),
                                                           fields.value("OnlineFlag"), fields.value("InstallMode"));
    // Both values are filled in by one arg call, so a "%2" inside the platform text is not taken
    // for a placeholder.
    const QString productId = QString("[%1] %2").arg(fields.value("Platform"), fields.value("ProductName"));

    // Built as JSON, so that quotes or backslashes in a value stay text.
    Json::JsonObject message;
    message.InsertMember("product_name", productId);
    message.InsertMember("lic_type", fields.value("LicenseType"));
    message.InsertMember("support_code", fields.value("SupportCode"));
    message.InsertMember("install_status", installStatus);
    message.InsertMember("product_tag", fields.value("ProductTag"));

    QMap<QString, QString> mapped;
    // The poster moves this entry out of the context list into the event's own EventTime.
    mapped.insert("EventTime", QString());
    mapped.insert("EventKey", StatSettings::Built().eventKey);
    mapped.insert("Id", fields.value("PackageId"));
    mapped.insert("ProductId", productId);
    mapped.insert("EventId", "install-min");
    // Stored as text, not as a nested object, so a receiver has to parse it a second time.
    mapped.insert("Message", message.Stringify(false));
    return mapped;
}

} // namespace ZolvaInstaller::Core::Stat
