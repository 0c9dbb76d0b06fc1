/*
 * Writes small property lists into a temporary folder and reads one key back through
 * ReadPropertyListString, comparing with the expected text or with nullopt where there is no such
 * text. PropertyList wraps a dictionary body in the surrounding XML, so a case gives only the keys
 * it is about. The second test reads from a folder whose name would run commands if a shell ever
 * saw it.
 */
#include "core/platform/property_list.h"

#include "tests/support/temp_tree.h"

#include <QDir>

#include <gtest/gtest.h>

namespace ZolvaInstaller::Core::Platform {
namespace {

using Testing::TempTree;

// The body is inserted unchecked and unescaped, so a case can pass broken XML and must write
// entities such as &amp; itself.
QByteArray PropertyList(const QByteArray& dictionary)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           dictionary + "</dict>\n</plist>\n";
}

TEST(PropertyListTest, ReadsATopLevelTextValueAndNothingElse)
{
    struct Case {
        const char* name;
        QByteArray content;
        std::optional<QString> expected;
    };
    // The wanted key sits one level too deep here: with a top-level 15.2 after it the result must
    // be 15.2, not 1.0, and alone it must give nullopt.
    const QByteArray nested = "<key>Nested</key><dict><key>CFBundleShortVersionString</key><string>1.0</string></dict>"
                              "<key>List</key><array><string>2.0</string></array>";
    const QList<Case> cases{
        {"after other values", PropertyList(nested + "<key>CFBundleShortVersionString</key><string>15.2</string>"),
         QString("15.2")},
        {"text kept as written", PropertyList("<key>CFBundleShortVersionString</key><string>15.0 beta</string>"),
         QString("15.0 beta")},
        {"escaped text", PropertyList("<key>CFBundleShortVersionString</key><string>1 &amp; 2</string>"),
         QString("1 & 2")},
        {"only nested", PropertyList(nested), std::nullopt},
        {"not a text", PropertyList("<key>CFBundleShortVersionString</key><integer>15</integer>"), std::nullopt},
        {"binary", QByteArray::fromHex("62706c6973743030d101025f101a") + "CFBundleShortVersionString", std::nullopt},
        {"broken", PropertyList("<key>CFBundleShortVersionString</key><string>15.2"), std::nullopt},
        {"other root", "<?xml version=\"1.0\"?><dict><key>CFBundleShortVersionString</key><string>1</string></dict>",
         std::nullopt},
        {"empty", "", std::nullopt},
    };
    TempTree tree;
    for (const Case& c : cases) {
        // Names the case in a failure message, as all cases share the one expectation below.
        SCOPED_TRACE(c.name);
        const QString path = tree.WriteFile(QString(c.name) + ".plist", c.content);
        EXPECT_EQ(ReadPropertyListString(path, "CFBundleShortVersionString"), c.expected);
    }
    EXPECT_EQ(ReadPropertyListString(tree.Join("missing.plist"), "CFBundleShortVersionString"), std::nullopt);
    EXPECT_EQ(ReadPropertyListString(tree.Path(), "CFBundleShortVersionString"), std::nullopt) << "a folder";
}

// The path is only ever opened as a file: blanks, quotes and command
// substitutions in it are plain characters.
TEST(PropertyListTest, APathWithShellCharactersIsJustAPath)
{
    TempTree tree;
    const QString folder = "My \"Xcode\" 'copy' $(touch canary) `touch canary2`.app/Contents";
    tree.MakeDir(folder);
    const QString path =
        tree.WriteFile(folder + "/version.plist", PropertyList("<key>CFBundleShortVersionString</key><string>14.3.1</string>"));
    const QString previous = QDir::currentPath();
    // A relative touch would create its file in the working folder, so that has to be the tree,
    // where the canary checks look.
    ASSERT_TRUE(QDir::setCurrent(tree.Path()));
    const std::optional<QString> version = ReadPropertyListString(path, "CFBundleShortVersionString");
    // Put back before the expectations and before the tree goes out of scope, so later tests do
    // not start in its folder.
    QDir::setCurrent(previous);
    EXPECT_EQ(version, QString("14.3.1"));
    EXPECT_FALSE(QFileInfo::exists(tree.Join("canary")));
    EXPECT_FALSE(QFileInfo::exists(tree.Join("canary2")));
}

} // namespace
} // namespace ZolvaInstaller::Core::Platform
