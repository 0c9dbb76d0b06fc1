/*
 * Checks the validation of user-supplied paths to an Eclipse launcher and an Xcode application.
 * Real files and folders are laid out in a temporary tree, and each is run through a table that
 * gives the expected result and reason. Both validators report through an error argument that they
 * set on failure and clear on success, so the loops fill it with an old text before each call.
 */
#include "installclient/engine/ide_validation.h"

#include "core/user_visible_strings_base.h"
#include "tests/support/temp_tree.h"

#include <QFile>

#include <gtest/gtest.h>

namespace ZolvaInstaller::InstallClient {
namespace {

using Core::UserVisibleStringsBase;
using Testing::TempTree;

// Fills in the value after translating, so that the placeholder of the translated text is the one
// replaced.
QString Reason(const char* key, const QString& value)
{
    return UserVisibleStringsBase::Translate(key).arg(value);
}

// Sets the owner's execute permission explicitly, as the launcher check depends on it; the content
// is not meant to be run.
QString Executable(const TempTree& tree, const QString& relative)
{
    const QString path = tree.WriteFile(relative, "#!/bin/sh\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

TEST(IDEValidationTest, AnEclipseLauncherIsAnExecutableFileNamedAfterEclipseInAnyCase)
{
    TempTree tree;
    const QString capital = Executable(tree, "a/Eclipse");
    // A folder with the right name, which shows that the name alone is not enough.
    const QString folder = tree.MakeDir("b/eclipse");
    // The name starts with eclipse and passes the name check, so the missing execute permission is
    // what gets reported.
    const QString notExecutable = tree.WriteFile("c/eclipse.sh", "x");
    QFile::setPermissions(notExecutable, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString otherName = Executable(tree, "d/launcher");
    // Join only forms the path; nothing is created there.
    const QString missing = tree.Join("e/eclipse");

    struct Case {
        QString path;
        bool valid;
        QString reason;
    };
    const QList<Case> cases{
        {capital, true, {}},
        {folder, false, Reason("[EclipseErrorPathNotEclipseFile|Path[%1]]", folder)},
        {notExecutable, false, Reason("[EclipseErrorPathNotExecutable|Path[%1]]", notExecutable)},
        {otherName, false, Reason("[EclipseErrorPathNotEclipseFile|Path[%1]]", otherName)},
        {missing, false, Reason("[EclipseErrorPathNotFound|Path[%1]]", missing)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString error = "earlier reason";
        EXPECT_EQ(ValidateEclipsePath(c.path, error), c.valid);
        EXPECT_EQ(error, c.reason);
    }
}

class XcodeValidationTest : public ::testing::Test {
protected:
    // An application folder with a version.plist holding `version` (none
    // when null).
    QString Application(const QString& name, const char* version)
    {
        // A null version still gives a well-formed property list, but with a different key, so
        // reading succeeds and the lookup of the short version finds nothing.
        const QByteArray entry = version ? QByteArray("<key>CFBundleShortVersionString</key><string>") + version +
                                               "</string>"
                                         : QByteArray("<key>CFBundleVersion</key><string>1</string>");
        tree.WriteFile(name + "/Contents/version.plist",
                       "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + entry + "</dict></plist>");
        return tree.Join(name);
    }

    TempTree tree;
    // Half open: 14.3.1 and 15.2 lie inside, 16.0 itself would not.
    const QList<Core::VersionRange> supported{Core::VersionRange("[14.0,16.0)")};
};

TEST_F(XcodeValidationTest, TheVersionComesFromThePropertyListAndMustBeSupported)
{
    const QString valid = Application("Xcode.app", "15.2");
    // Quotes, spaces and a command substitution in the folder name must be taken literally; a
    // shell given this path unquoted would run touch.
    const QString odd = Application("My \"Xcode\" 'beta' $(touch canary).app", "14.3.1");
    const QString beta = Application("Beta.app", "15.0 beta");
    const QString unversioned = Application("NoVersion.app", nullptr);
    const QString noContents = tree.MakeDir("Empty.app");
    tree.MakeDir("NoPlist.app/Contents");

    struct Case {
        QString path;
        QList<Core::VersionRange> ranges;
        QString version;
        QString reason;
    };
    // The same 15.2 application passes with a matching range and fails with an empty list, so no
    // ranges means nothing is supported. The text "15.0 beta" counts as unreadable rather than
    // unsupported, and that reason names the property list, not the application folder.
    const QList<Case> cases{
        {valid, supported, "15.2", {}},
        {odd, supported, "14.3.1", {}},
        {valid, {}, {}, Reason("[XcodeErrorNotSupportedVersion|Version[%1]]", "15.2")},
        {beta, supported, {}, Reason("[XcodeErrorNotReadVersion|Path[%1]]", beta + "/Contents/version.plist")},
        {unversioned, supported, {},
         Reason("[XcodeErrorNotReadVersion|Path[%1]]", unversioned + "/Contents/version.plist")},
        {noContents, supported, {}, Reason("[XcodeErrorNoApplicationContents|Path[%1]]", noContents)},
        {tree.Join("NoPlist.app"), supported, {},
         Reason("[XcodeErrorNoApplicationPlist|Path[%1]]", tree.Join("NoPlist.app"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString error = "earlier reason";
        // The returned version doubles as the verdict: it is empty for each rejected application,
        // even when a version was read but not supported.
        EXPECT_EQ(ValidateXcode(c.path, c.ranges, error), c.version);
        EXPECT_EQ(error, c.reason);
    }
    // Looks for the file that the command in the odd folder name would create if it ran with the
    // tree as its working directory.
    EXPECT_FALSE(QFileInfo::exists(tree.Join("canary")));
}

} // namespace
} // namespace ZolvaInstaller::InstallClient
