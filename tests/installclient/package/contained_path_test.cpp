// File names from manifests are joined to their folder only when the result
// stays inside it.
#include "installclient/package/contained_path.h"

#include <gtest/gtest.h>

using ZolvaInstaller::InstallClient::JoinInsideFolder;

namespace {

TEST(JoinInsideFolderTest, NamesThatStayInsideAreJoinedAndCleaned)
{
    // "sub/../payload.zip" steps up only as far as the folder itself, so it is accepted. "..cache"
    // merely begins with two dots and is an ordinary folder name, which a plain prefix test for
    // ".." would wrongly refuse.
    const struct {
        QString name;
        QString joined;
    } cases[] = {
        {"manifest.json", "/pkg/zolva.tools/manifest.json"},
        {"sub/./payload.zip", "/pkg/zolva.tools/sub/payload.zip"},
        {"sub/../payload.zip", "/pkg/zolva.tools/payload.zip"},
        {"..cache/payload.zip", "/pkg/zolva.tools/..cache/payload.zip"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JoinInsideFolder("/pkg/zolva.tools", c.name), std::optional<QString>(c.joined))
            << c.name.toStdString();
    }
}

TEST(JoinInsideFolderTest, NamesThatLeaveTheFolderOrAreNoNamesAreRefused)
{
    // "sub/.." cleans to the folder itself, which names no file. The last name holds a NUL:
    // QString keeps what follows it, while a C string call would stop there.
    const QString refused[] = {
        "",   ".", "sub/..", "..", "../zolva.other/manifest.json", "sub/../../manifest.json", "/etc/passwd",
        QString("manifest.json") + QChar(0) + ".sig",
    };
    for (const QString& name : refused) {
        EXPECT_EQ(JoinInsideFolder("/pkg/zolva.tools", name), std::nullopt) << name.toStdString();
    }
}

} // namespace
