// The facade's enumerations as the meta-object, the name tables and the
// meta-type system know them.
#include "installclient/enumerations.h"

#include "core/core_enums.h"
#include "core/core_exception.h"

#include <QMetaEnum>
#include <QMetaType>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace ZolvaInstaller::InstallClient {
namespace {

using Values = std::vector<std::pair<const char*, int>>;

// What one enumeration should look like: its name, the meta-enum obtained through its C++ type,
// and its keys with their numbers in declaration order.
struct Declared {
    const char* name;
    QMetaEnum meta;
    Values values;
};

TEST(EnumerationsTest, TheNamespaceDeclaresTheFourScopedEnumerationsInOrderWithTheirValues)
{
    // The order of this list counts, since the entries are compared by position with the
    // namespace's meta-object. Moving an enumeration or a key in the header fails the test even if
    // the numbers stay the same.
    const std::vector<Declared> declared{
        {"ExecutionStatus",
         QMetaEnum::fromType<ExecutionStatus>(),
         {{"Unknown", 0}, {"Success", 1}, {"Rollback", 2}, {"Fail", 3}, {"SuccessWithFail", 4}, {"Cancel", 5}}},
        {"YopaConsentStatus", QMetaEnum::fromType<YopaConsentStatus>(), {{"Unknown", 0}, {"Yes", 1}, {"No", 2}}},
        {"ProxyConfiguration",
         QMetaEnum::fromType<ProxyConfiguration>(),
         {{"SystemProxy", 0}, {"NoProxy", 1}, {"CustomProxy", 2}}},
        {"SetLocationStatus",
         QMetaEnum::fromType<SetLocationStatus>(),
         {{"Changed", 0},
          {"Skipped", 1},
          {"FailedInternalError", 2},
          {"FailedDirectoryLocked", 3},
          {"FailedInsufficientPermissions", 4},
          {"FailedNoDirectory", 5},
          {"NotAllowedSymbolsInPath", 6},
          {"FailedDirectoryOccupied", 7},
          {"FailedDirectoryReserved", 8},
          {"FailedRelativePath", 9},
          {"FailedCannotCreate", 10},
          {"FailedDirectoryHoldsFiles", 11}}},
    };
    const QMetaObject& space = staticMetaObject;
    EXPECT_STREQ(space.className(), "ZolvaInstaller::InstallClient");
    // Guards the indexing below and also fails when an enumeration is added to the namespace's
    // meta-object without an entry here.
    ASSERT_EQ(space.enumeratorCount() - space.enumeratorOffset(), static_cast<int>(declared.size()));
    for (int i = 0; i < static_cast<int>(declared.size()); ++i) {
        const Declared& expected = declared[size_t(i)];
        SCOPED_TRACE(expected.name);
        // Each enumeration is reached in two ways, by position in the namespace and by its type,
        // and both must give the same name.
        const QMetaEnum listed = space.enumerator(space.enumeratorOffset() + i);
        EXPECT_STREQ(listed.name(), expected.name);
        EXPECT_STREQ(expected.meta.name(), expected.name);
        EXPECT_STREQ(expected.meta.scope(), "ZolvaInstaller::InstallClient");
        EXPECT_TRUE(listed.isScoped());
        EXPECT_FALSE(listed.isFlag());
        // Has to be fatal: the loop runs to the meta-enum's key count and would read past the
        // expected values if that count were larger.
        ASSERT_EQ(listed.keyCount(), static_cast<int>(expected.values.size()));
        for (int k = 0; k < listed.keyCount(); ++k) {
            EXPECT_STREQ(listed.key(k), expected.values[size_t(k)].first);
            EXPECT_EQ(listed.value(k), expected.values[size_t(k)].second);
        }
    }
    // Meta types under their qualified names, so queued connections and QML
    // can carry them.
    const std::pair<QMetaType, const char*> types[] = {
        {QMetaType::fromType<ExecutionStatus>(), "ZolvaInstaller::InstallClient::ExecutionStatus"},
        {QMetaType::fromType<YopaConsentStatus>(), "ZolvaInstaller::InstallClient::YopaConsentStatus"},
        {QMetaType::fromType<ProxyConfiguration>(), "ZolvaInstaller::InstallClient::ProxyConfiguration"},
        {QMetaType::fromType<SetLocationStatus>(), "ZolvaInstaller::InstallClient::SetLocationStatus"},
    };
    for (const auto& [type, name] : types) {
        SCOPED_TRACE(name);
        EXPECT_STREQ(type.name(), name);
        EXPECT_TRUE(type.flags().testFlag(QMetaType::IsEnumeration));
        // Four bytes is the size of the underlying integer, so a change to a narrower or wider
        // type shows up here.
        EXPECT_EQ(type.sizeOf(), 4);
    }
}

// Every value of the enumeration's meta-object has its own name in the table
// and back.
template <class Enum> void ExpectTableMatchesTheMetaObject(const QHash<QString, Enum>& table)
{
    const QMetaEnum meta = QMetaEnum::fromType<Enum>();
    // Equal sizes together with the round trip of each key below mean that the table has neither a
    // missing name nor an extra one.
    EXPECT_EQ(table.size(), meta.keyCount());
    for (int k = 0; k < meta.keyCount(); ++k) {
        const auto value = static_cast<Enum>(meta.value(k));
        EXPECT_EQ(Core::EnumToString(value, table), QString(meta.key(k)));
        EXPECT_EQ(Core::StringToEnum(QString(meta.key(k)), table), value);
    }
}

TEST(EnumerationsTest, TheNameTablesNameEveryValueAndRefuseOthers)
{
    ExpectTableMatchesTheMetaObject(executionStatusMap);
    ExpectTableMatchesTheMetaObject(yopaStatusMap);
    EXPECT_EQ(ExecutionStatusName(ExecutionStatus::SuccessWithFail), "SuccessWithFail");

    // Runs a conversion and returns the reason of the exception it throws. If nothing is thrown,
    // the placeholder text makes the comparison fail with a readable message.
    const auto reason = [](const auto& convert) {
        try {
            convert();
        } catch (const Core::CoreException& exception) {
            return exception.GetReason();
        }
        return QString("no exception");
    };
    // 9 lies above the highest status, 5, and the cast is well defined because a scoped
    // enumeration has a fixed underlying type. The message gives the number, as there is no name
    // to show.
    EXPECT_EQ(reason([] { Core::EnumToString(static_cast<ExecutionStatus>(9), executionStatusMap); }),
              "'9' is missing in enum mapping table. Conversion to string is failed.");
    EXPECT_EQ(reason([] { ExecutionStatusName(static_cast<ExecutionStatus>(-1)); }),
              "'-1' is missing in enum mapping table. Conversion to string is failed.");
    // The first number after No, which is 2.
    EXPECT_EQ(reason([] { Core::EnumToString(static_cast<YopaConsentStatus>(3), yopaStatusMap); }),
              "'3' is missing in enum mapping table. Conversion to string is failed.");
    // Differs from the valid name Yes in case alone, so the lookup has to be case-sensitive.
    EXPECT_EQ(reason([] { Core::StringToEnum(QString("yes"), yopaStatusMap); }),
              "'yes' is unknown enum type name. Conversion to string is failed.");
}

} // namespace
} // namespace ZolvaInstaller::InstallClient
