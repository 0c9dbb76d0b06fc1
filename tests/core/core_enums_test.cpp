#include "core/core_enums.h"

#include <QMetaEnum>
#include <QVariant>

#include <gtest/gtest.h>

using namespace ZolvaInstaller::Core;

TEST(CoreEnums, InstallModeTextsConvertBothWays)
{
    const std::pair<InstallMode, const char*> table[] = {
        {InstallMode::None, "none"},         {InstallMode::Install, "install"}, {InstallMode::Modify, "modify"},
        {InstallMode::Repair, "repair"},     {InstallMode::Remove, "remove"},   {InstallMode::Download, "download"},
        {InstallMode::ConsoleWriter, "consoleWriter"}, {InstallMode::Update, "update"},
    };
    EXPECT_EQ(installModeMap.size(), 8);
    for (const auto& [mode, text] : table) {
        EXPECT_EQ(EnumToString(mode, installModeMap), text);
        EXPECT_EQ(StringToEnum(QString(text), installModeMap), mode);
    }
}

TEST(CoreEnums, UnknownTextOrValueFailsWithItsMessage)
{
    for (const QString text : {"Install", "consolewriter", "", " install"}) {
        try {
            StringToEnum(text, installModeMap);
            ADD_FAILURE() << "accepted " << text.toStdString();
        } catch (const CoreException& e) {
            EXPECT_EQ(e.GetReason(), QString("'%1' is unknown enum type name. Conversion to string is failed.").arg(text));
        }
    }
    try {
        EnumToString(static_cast<InstallMode>(8), installModeMap);
        ADD_FAILURE() << "converted 8";
    } catch (const CoreException& e) {
        EXPECT_EQ(e.GetReason(), "'8' is missing in enum mapping table. Conversion to string is failed.");
    }
}

TEST(CoreEnums, RegisteredWithMetaObjectSystem)
{
    const QMetaEnum mode = QMetaEnum::fromType<InstallMode>();
    EXPECT_TRUE(mode.isScoped());
    EXPECT_STREQ(mode.valueToKey(int(InstallMode::ConsoleWriter)), "ConsoleWriter");
    const QMetaEnum code = QMetaEnum::fromType<ReturnCode>();
    EXPECT_EQ(code.keyToValue("AdminRightsRequired"), 4);
    EXPECT_EQ(QVariant::fromValue(ReturnCode::Cancel).value<ReturnCode>(), ReturnCode::Cancel);
}
