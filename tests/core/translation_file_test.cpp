/*
 * Loads compiled translations by base name and locale and checks, through one translated string,
 * which translator is installed in the application. The fixture copies files into the resource
 * folder of the running program and removes them afterwards. The last test does the same for a
 * separate program inside a bundle and reads the outcome from its output.
 */
#include "core/utils/translation_file.h"

#include "core/utils/user_identity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

using namespace ZolvaInstaller::Core;

namespace {

// Puts compiled translations into Contents/Resources beside the test program
// (a program outside a bundle counts its own folder as the bundle) under a
// base name of the test's own.
class TranslationFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resources = Utils::ApplicationBundlePath() + "/Contents/Resources";
        ASSERT_TRUE(QDir().mkpath(resources));
        // The folder is not a temporary one, so a random base name keeps parallel runs and real
        // translations apart.
        baseName = "zolva-test-" + QUuid::createUuid().toString(QUuid::Id128);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in the test body, so the copies do not pile
        // up in the resource folder.
        for (const QString& file : placed) {
            QFile::remove(file);
        }
    }
    void Place(const char* compiled, const char* localeName)
    {
        // With "en_US" this gives "<resources>/<baseName>.en_US.qm", the name Load is expected to
        // find from the base name and the locale.
        const QString target = QString("%1/%2.%3.qm").arg(resources, baseName, localeName);
        ASSERT_TRUE(QFile::copy(QString(TEST_TRANSLATIONS_DIR) + "/" + compiled, target));
        // Noted only after the copy succeeded, so TearDown never removes a file this test did not
        // place.
        placed.append(target);
    }
    // Qt returns the source text when no translator knows it, so "TestGreeting" means that none of
    // the test's files is installed.
    static QString Greeting() { return QCoreApplication::translate("UserVisibleStrings", "TestGreeting"); }

    QString resources;
    QString baseName;
    QStringList placed;
};

TEST_F(TranslationFileTest, LoadsTheLocalesFileFromTheBundle)
{
    Place("greeting_a.qm", "en_US");
    {
        Utils::TranslationFile file;
        EXPECT_TRUE(file.Load(baseName, QLocale(QLocale::English, QLocale::UnitedStates)));
        EXPECT_EQ(file.AbsolutePath(), QFileInfo(placed.first()).canonicalFilePath());
        EXPECT_EQ(Greeting(), "Hello from A");
    }
    EXPECT_EQ(Greeting(), "TestGreeting") << "the destructor must uninstall the translator";
}

TEST_F(TranslationFileTest, ReloadReplacesAndAFailedReloadLeavesNothingInstalled)
{
    Place("greeting_a.qm", "en_US");
    Place("greeting_b.qm", "de_DE");
    Utils::TranslationFile file;
    ASSERT_TRUE(file.Load(baseName, QLocale(QLocale::English, QLocale::UnitedStates)));
    ASSERT_TRUE(file.Load(baseName, QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_EQ(Greeting(), "Hello from B");
    // No fr_FR file was placed. The failed load must also drop the German translator from before,
    // so the greeting falls back to its source text.
    EXPECT_FALSE(file.Load(baseName, QLocale(QLocale::French, QLocale::France)));
    EXPECT_TRUE(file.AbsolutePath().isEmpty());
    EXPECT_EQ(Greeting(), "TestGreeting");
}

TEST_F(TranslationFileTest, DefaultLocaleIsTheApplicationsDefault)
{
    // A default-constructed QLocale is the current default. It is kept and put back because the
    // default holds for the whole process and would reach later tests.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(Utils::TranslationFile::DefaultLocale().name(), "en_US");
    QLocale::setDefault(previous);
}

}  // namespace

namespace {

TEST(TranslationFileInABundle, ProgramLoadsItsFileFromContentsResources)
{
    // The first ".." takes off the program's name and the second its folder, so
    // ".../Contents/MacOS/probe" would give ".../Contents/Resources".
    const QString resources = QDir::cleanPath(QString(BUNDLE_PROBE_PROGRAM) + "/../../Resources");
    const QString baseName = "zolva-test-" + QUuid::createUuid().toString(QUuid::Id128);
    const QString placed = resources + "/" + baseName + ".en_US.qm";
    ASSERT_TRUE(QFile::copy(QString(TEST_TRANSLATIONS_DIR) + "/greeting_a.qm", placed));
    QProcess probe;
    probe.start(BUNDLE_PROBE_PROGRAM, {"translate", baseName});
    ASSERT_TRUE(probe.waitForFinished(10000));
    // Removed between the two runs: the second probe asks for the same base name, so only the
    // missing file can explain its "not loaded".
    QFile::remove(placed);
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()), "loaded\nHello from A\n");

    QProcess missing;
    missing.start(BUNDLE_PROBE_PROGRAM, {"translate", baseName});
    ASSERT_TRUE(missing.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(missing.readAllStandardOutput()), "not loaded\nTestGreeting\n");
}

}  // namespace
