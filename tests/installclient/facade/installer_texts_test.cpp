// What the facade hands the user interface besides the components: the
// splash screen and icons from the manifests, the licence text and its copy,
// the support message, the proxy and the URL replacement.
#include "core/core_exception.h"
#include "downloadmanager/download_manager.h"
#include "downloadmanager/i_reply_request.h"
#include "installclient/facade/support_message.h"
#include "installclient/proxy.h"
#include "tests/installclient/facade/texts_fixture.h"
#include "tests/support/http_test_server.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using Testing::FacadeWithProductTest;

namespace {

using TextsTest = FacadeWithProductTest;

// An empty fileName or base64 leaves its key out, so a case can have one source, both or neither.
// The scale factor is written regardless, which keeps the result from being an empty object; the
// cases below use an empty object to mean that there is no splash screen entry.
QJsonObject Splash(const QString& fileName, const QString& base64, int scale)
{
    QJsonObject splash;
    if (!fileName.isEmpty()) {
        splash.insert("fileName", fileName);
    }
    if (!base64.isEmpty()) {
        splash.insert("base64", base64);
    }
    splash.insert("scaleFactor", scale);
    return splash;
}

TEST_F(TextsTest, TheSplashScreenFallsBackFromTheProductToTheInstallerToNothing)
{
    // Both files are written, so a case that passes over the product's file does so although the
    // file exists. [Payload] in the installer's manifest stands for InstallerFolder(), which is
    // where the installer's picture has to lie.
    const QString installerSplash = package.InstallerFolder() + "/splash.png";
    const QString productSplash = package.Root() + "/product-splash.png";
    Testing::WriteFileAt(installerSplash, "png");
    Testing::WriteFileAt(productSplash, "png");

    struct Case {
        const char* name;
        QJsonObject product;   // the product's splash screen; empty: none
        QJsonObject installer; // the installer's; empty: none
        // The address or data string and the scale factor, which comes from the same entry as the
        // picture. With 200 at the product and 125 at the installer, a result of 125 shows that
        // the installer's entry won as a whole. When nothing serves, the scale is 100, although
        // the manifests of that case say 200 and 150.
        std::pair<QString, int> expected;
    };
    const QString prefix = "data:image/png;base64,";
    // The cases walk down the order of preference: the product's data, the installer's file, the
    // installer's data, then an empty string. The expected data strings carry the data URL prefix
    // exactly once, whether or not the manifest already had it.
    const std::vector<Case> cases{
        {"product data gets the prefix",
         Splash("", "QUJD", 200),
         Splash("[Payload]/splash.png", "", 100),
         {prefix + "QUJD", 200}},
        {"product data keeps its prefix once", Splash("", prefix + "QUJD", 150), QJsonObject(), {prefix + "QUJD", 150}},
        // A product's file name is not read: the installer's file serves.
        {"product file name only",
         Splash(productSplash, "", 200),
         Splash("[Payload]/splash.png", "", 125),
         {QUrl::fromLocalFile(installerSplash).toString(), 125}},
        {"installer file missing, its data serves",
         QJsonObject(),
         Splash("[Payload]/gone.png", "WFla", 100),
         {prefix + "WFla", 100}},
        {"installer name unresolved, its data serves",
         QJsonObject(),
         Splash("[NoSuchVariable]/s.png", "WFla", 300),
         {prefix + "WFla", 300}},
        {"nothing anywhere", Splash(productSplash, "", 200), Splash("[Payload]/gone.png", "", 150), {"", 100}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The package is shared by the cases and keeps its edits, so the old entry is removed
        // before a new one goes in. Without the removal, a case with an empty object would inherit
        // the splash screen of the case before it.
        Testing::EditProductDisplay(package, [&](QJsonObject& display) {
            Testing::EditFirstLocalized(display, [&](QJsonObject& localized) {
                localized.remove("splashScreen");
                if (!test.product.isEmpty()) {
                    localized.insert("splashScreen", test.product);
                }
            });
        });
        Testing::EditInstallerManifest(package, [&](QJsonObject& root) {
            // toObject() returns a copy, so the edited display has to be put back into the root
            // below, or the change would be lost.
            QJsonObject display = root.value("display").toObject();
            Testing::EditFirstLocalized(display, [&](QJsonObject& localized) {
                localized.remove("splashScreen");
                if (!test.installer.isEmpty()) {
                    localized.insert("splashScreen", test.installer);
                }
            });
            root.insert("display", display);
        });
        // The installer is made anew after both manifests have been edited, so that it is built
        // from the current case.
        const auto installer = MakeInstallerWithProduct(Core::InstallMode::Install);
        EXPECT_EQ(installer->GetSplashScreen(), test.expected);
    }
    // The log is checked once after the loop, so these lines show that some case took each path,
    // not which one. The expected pairs tie the result to the case.
    const QStringList logged = Logged();
    EXPECT_TRUE(logged.contains("Product splashscreen is read for 'zolva.suite'"));
    EXPECT_TRUE(logged.contains("Product splashscreen is absent for 'zolva.suite'"));
    EXPECT_TRUE(logged.contains("Common splashscreen is read from 'zolva.installer'"));
    EXPECT_TRUE(logged.contains("Splashscreen filename is provided, but the file does not exist."));
    EXPECT_TRUE(logged.contains("Cannot resolve splashscreen filename '[NoSuchVariable]/s.png'."));
    EXPECT_TRUE(logged.contains("No splashscreen has been found"));
}

TEST_F(TextsTest, WithoutAProductTheInstallerSplashScreenServes)
{
    Testing::WriteFileAt(package.InstallerFolder() + "/splash.png", "png");
    Testing::EditInstallerManifest(package, [&](QJsonObject& root) {
        // The display object starts empty and replaces the whole display of the manifest, so no
        // other display entry can influence the result.
        QJsonObject display;
        Testing::EditFirstLocalized(display, [&](QJsonObject& localized) {
            localized.insert("splashScreen", Splash("[Payload]/splash.png", "", 200));
        });
        root.insert("display", display);
    });
    const auto installer = MakeInstaller();
    // The file name comes back as a file URL, not as a plain path, together with the manifest's
    // scale of 200.
    EXPECT_EQ(installer->GetSplashScreen(),
              std::make_pair(QUrl::fromLocalFile(package.InstallerFolder() + "/splash.png").toString(), 200));
}

TEST_F(TextsTest, IconsListOnlyResolvedFilesThatExist)
{
    const QString folder = package.InstallerFolder();
    Testing::WriteFileAt(folder + "/icon-1.png", "1");
    Testing::WriteFileAt(folder + "/icon-2.png", "2");
    // A folder with an icon's name: the path exists, but it is no file and must be left out like a
    // missing one.
    QDir().mkpath(folder + "/icon-folder.png");
    Testing::EditInstallerManifest(package, [&](QJsonObject& root) {
        // Two of the seven entries survive. An entry needs a file name that resolves and leads to
        // a real file; those with just a URL or Base64 data are passed over.
        root.insert("display", QJsonObject{{"icons", QJsonArray{QJsonObject{{"fileName", "[Payload]/icon-1.png"}},
                                                                QJsonObject{{"fileName", "[Payload]/missing.png"}},
                                                                QJsonObject{{"fileName", "[NoSuchVariable]/icon.png"}},
                                                                QJsonObject{{"fileName", "[Payload]/icon-folder.png"}},
                                                                QJsonObject{{"url", "https://zolva.example/icon.png"}},
                                                                QJsonObject{{"base64", "QUJD"}},
                                                                QJsonObject{{"fileName", "[Payload]/icon-2.png"}}}}});
    });
    const auto installer = MakeInstaller();
    // Icons are given as plain paths, unlike the splash screen with its file URL, and they keep
    // the order of the manifest.
    EXPECT_EQ(installer->GetInstallerIcon(), (QStringList{folder + "/icon-1.png", folder + "/icon-2.png"}));
    const QStringList logged = Logged();
    // The two reports belong to missing.png and icon-folder.png. The URL and Base64 entries add
    // none, since they provide no file name.
    EXPECT_EQ(logged.count("Icon filename is provided, but the file does not exist."), 2);
    EXPECT_TRUE(logged.contains("Cannot resolve Icon filename '[NoSuchVariable]/icon.png'."));

    // A manifest without icons gives none.
    Testing::EditInstallerManifest(package, [](QJsonObject& root) { root.remove("display"); });
    // A second installer is made, because the first was built from the manifest that still had
    // icons.
    EXPECT_TRUE(MakeInstaller()->GetInstallerIcon().isEmpty());
}

// Points the product's licence text at `fileName`.
void SetLicenceFile(const Testing::TestPackage& package, const QString& fileName)
{
    Testing::EditProductDisplay(package, [&](QJsonObject& display) {
        Testing::EditFirstLocalized(display, [&](QJsonObject& localized) {
            // insert() replaces the whole licenseText value, so inline data that was there before
            // is gone and cannot serve in place of the file. Callers do this before they make the
            // installer.
            localized.insert("licenseText", QJsonObject{{"fileName", fileName}});
        });
    });
}

TEST_F(TextsTest, TheLicenceTextIsReadOnEveryCallAndAMissingFileGivesAnEmptyText)
{
    const QString licence = package.Root() + "/eula.txt";
    Testing::WriteFileAt(licence, "First terms.\n");
    SetLicenceFile(package, licence);
    const auto installer = MakeInstallerWithProduct(Core::InstallMode::Install);

    // The same installer answers while the file changes beneath it. A text kept from the first
    // call would still read "First terms." after the rewrite and after the removal.
    EXPECT_EQ(installer->GetEulaFilename(), licence);
    EXPECT_EQ(installer->GetEULAText(), "First terms.\n");
    Testing::WriteFileAt(licence, "Changed terms.\n");
    EXPECT_EQ(installer->GetEULAText(), "Changed terms.\n");
    QFile::remove(licence);
    // QString() compares equal to an empty string, so this accepts a null as well as an empty
    // text.
    EXPECT_EQ(installer->GetEULAText(), QString());
    const QStringList logged = Logged();
    EXPECT_TRUE(
        logged.contains(QString("Reading license text for product 'zolva.suite' from file '%1'...").arg(licence)));
    // Three calls, but two successful reads: the call after the removal reports that the file
    // cannot be opened instead.
    EXPECT_EQ(logged.count("License text for product 'zolva.suite' is read."), 2);
    EXPECT_TRUE(logged.contains(QString("Cannot open license file '%1'.").arg(licence)));
}

// The package builder writes the licence into the manifest as Base64 data;
// it reads and saves like a file, and data that cannot be decoded reads as
// no licence at all.
TEST_F(TextsTest, AnInlineLicenceIsReadAndSavedAndOneThatCannotBeDecodedIsNone)
{
    struct Case {
        const char* name;
        QJsonObject licence;
        QString text;
        QString logged;
    };
    // The two bytes c3 a4 are one character in UTF-8. Text decoded as Latin-1 would have two
    // characters there, so the comparison also checks the decoding.
    const QByteArray terms = "Inline terms \xc3\xa4.\n";
    // In the second case the asterisk lies outside the Base64 alphabet. The decoder must refuse
    // the data rather than skip the character and return a garbled text.
    const std::vector<Case> cases{
        {"Base64 data", QJsonObject{{"mimeType", "text/plain"}, {"base64", QString::fromLatin1(terms.toBase64())}},
         QString::fromUtf8(terms), "Reading license text for product 'zolva.suite' from its manifest..."},
        {"data that is no Base64",
         QJsonObject{{"mimeType", "text/plain"}, {"base64", "not*base64"}},
         {},
         "The license text of product 'zolva.suite' is not valid Base64 data."},
        {"neither file nor data",
         QJsonObject{{"mimeType", "text/plain"}},
         {},
         "Product 'zolva.suite' has no license text."},
    };
    Testing::TempTree targets;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::EditProductDisplay(package, [&](QJsonObject& display) {
            Testing::EditFirstLocalized(display,
                                        [&](QJsonObject& localized) { localized.insert("licenseText", c.licence); });
        });
        const auto installer = MakeInstallerWithProduct(Core::InstallMode::Install);
        // The length of the log before the calls marks where this case begins, so a message left
        // by an earlier case cannot satisfy the check.
        const qsizetype before = Logged().size();

        EXPECT_EQ(installer->GetEULAText(), c.text);
        EXPECT_TRUE(Logged().mid(before).contains(c.logged)) << Logged().mid(before).join('\n').toStdString();
        // The distance from the start of the vector is the index of the case, giving saved-0.txt,
        // saved-1.txt and so on. This needs c to be a reference into the vector; with a copy the
        // subtraction would be meaningless.
        const QString saved = targets.Path() + QString("/saved-%1.txt").arg(&c - cases.data());
        // An empty expected text stands for no licence: saving must then return false and leave no
        // file behind. For the first case the saved file must hold the decoded bytes, not the
        // Base64 form.
        EXPECT_EQ(installer->SaveEulaAs(saved), !c.text.isEmpty());
        EXPECT_EQ(QFileInfo::exists(saved), !c.text.isEmpty());
        if (!c.text.isEmpty()) {
            EXPECT_EQ(Testing::ReadFile(saved), terms);
        }
    }
}

// A package whose product names its licence file with a variable.
Testing::TestPackageDescription LicensedDescription(const QString& fileName)
{
    Testing::TestPackageDescription description = Testing::InstallerPackageDescription();
    // The member is handed over as JSON text, and fileName goes into it unescaped, so it must not
    // contain quotes or backslashes. The first package needs a display, because it is dereferenced
    // here.
    description.packages[0].display->extraMembers.insert("licenseText", QString(R"({"fileName": "%1"})").arg(fileName));
    return description;
}

TEST_F(TextsTest, TheLicenceFileNameNeedsAProductAndIsRenderedWithTheRootVariables)
{
    const auto installer = MakeConfiguredInstaller();
    // The three calls must fail with the same reason, so SaveEulaAs has to look for the product
    // before it deals with the target. ADD_FAILURE records a missing exception and lets the
    // remaining calls run.
    for (const auto& call :
         std::vector<std::function<void()>>{[&] { installer->GetEulaFilename(); }, [&] { installer->GetEULAText(); },
                                            [&] { installer->SaveEulaAs("/tmp/x"); }}) {
        try {
            call();
            ADD_FAILURE() << "no exception without an active product";
        } catch (const Core::InvalidOperationException& exception) {
            EXPECT_EQ(exception.GetReason(),
                      "<Installer>: Attempt to read product license extension with NULL active product.");
        }
    }

    const Testing::TestPackage licensed(LicensedDescription("[Payload]/eula.txt"));
    const auto withProduct = MakeInstallerWithProduct(Core::InstallMode::Install, licensed);
    // Without a graph the name stays as written; with one the root node's
    // variables resolve it.
    EXPECT_EQ(withProduct->GetEulaFilename(), "[Payload]/eula.txt");
    // The graph has to exist before the name is asked for again, since its root node supplies the
    // variables. The assertion ends the test here if it cannot be built.
    ASSERT_EQ(product->CreateProductGraph(), Core::ReturnCode::Success);
    // In the product's manifest [Payload] leads to the product's own package folder, not to the
    // installer's folder as it does for the splash screen and icons.
    EXPECT_EQ(withProduct->GetEulaFilename(), licensed.UnifiedPackageFolder("zolva.suite") + "/eula.txt");

    const Testing::TestPackage unresolvable(LicensedDescription("[NoSuchVariable]/eula.txt"));
    const auto other = MakeInstallerWithProduct(Core::InstallMode::Install, unresolvable);
    // With the graph in place the name really is resolved. Without it the name would come back as
    // written and the error below would not arise.
    ASSERT_EQ(product->CreateProductGraph(), Core::ReturnCode::Success);
    try {
        // An unknown variable throws here, whereas for the splash screen and icons it is logged
        // and the next candidate is tried.
        other->GetEulaFilename();
        ADD_FAILURE() << "no exception for an unresolvable name";
    } catch (const Core::CoreException& exception) {
        EXPECT_EQ(exception.GetReason(), "Variable resolution error in template '[NoSuchVariable]/eula.txt'.");
    }
}

TEST_F(TextsTest, SavingTheLicenceNeverWritesOverOrThroughAnythingAtTheTarget)
{
    const QString licence = package.Root() + "/eula.txt";
    Testing::WriteFileAt(licence, "The terms.\n");
    SetLicenceFile(package, licence);
    const auto installer = MakeInstallerWithProduct(Core::InstallMode::Install);

    const Testing::TempTree targets;
    const QString existing = targets.Path() + "/existing.txt";
    const QString victim = targets.Path() + "/victim.txt";
    Testing::WriteFileAt(existing, "mine");
    Testing::WriteFileAt(victim, "precious");
    QDir().mkpath(targets.Path() + "/folder");
    // A link to an existing file: writing through it would change victim.txt, although the path
    // given to SaveEulaAs names another file.
    ASSERT_TRUE(QFile::link(victim, targets.Path() + "/link.txt"));
    // QFileInfo::exists() follows links and returns false for a dangling one, so that check alone
    // would take this target as free. Writing through the link would then create nowhere.txt.
    ASSERT_TRUE(QFile::link(targets.Path() + "/nowhere.txt", targets.Path() + "/dangling.txt"));
    // The hashes are taken before the attempts, so the comparison afterwards covers the content of
    // both files.
    const QByteArray existingHash = Testing::FileSha256(existing);
    const QByteArray victimHash = Testing::FileSha256(victim);

    for (const char* name : {"existing.txt", "folder", "link.txt", "dangling.txt"}) {
        SCOPED_TRACE(name);
        const QString target = targets.Path() + "/" + name;
        EXPECT_FALSE(installer->SaveEulaAs(target));
        EXPECT_TRUE(Logged().contains(QString("Eula file can't be saved to existing location: '%1'.").arg(target)));
    }
    EXPECT_EQ(Testing::FileSha256(existing), existingHash);
    EXPECT_EQ(Testing::FileSha256(victim), victimHash);
    // The links must still be links: replacing one with a regular file would leave victim.txt
    // unharmed and yet destroy what was at the target. The folder must also stay empty, so the
    // copy may not be placed inside it.
    EXPECT_TRUE(QFileInfo(targets.Path() + "/link.txt").isSymLink());
    EXPECT_TRUE(QFileInfo(targets.Path() + "/dangling.txt").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(targets.Path() + "/nowhere.txt"));
    EXPECT_TRUE(QDir(targets.Path() + "/folder").isEmpty());

    // Into folders that do not exist yet: created, and the copy is equal.
    const QString fresh = targets.Path() + "/new/deeper/eula copy.txt";
    EXPECT_TRUE(installer->SaveEulaAs(fresh));
    EXPECT_EQ(Testing::ReadFile(fresh), Testing::ReadFile(licence));
    EXPECT_TRUE(Logged().contains(QString("Eula is saved as '%1'").arg(fresh)));
    // The copy is now an existing file.
    EXPECT_FALSE(installer->SaveEulaAs(fresh));

    // Without the source there is nothing to save.
    QFile::remove(licence);
    // The target is free, so the refusal comes from the missing source. No empty file may be left
    // at the target either.
    EXPECT_FALSE(installer->SaveEulaAs(targets.Path() + "/absent.txt"));
    EXPECT_FALSE(QFileInfo::exists(targets.Path() + "/absent.txt"));
    EXPECT_TRUE(Logged().contains(QString("Eula file '%1' is absent").arg(licence)));
}

TEST_F(TextsTest, ACopyThatCannotBeWrittenIsReportedWithItsCode)
{
    const QString licence = package.Root() + "/eula.txt";
    Testing::WriteFileAt(licence, "The terms.\n");
    SetLicenceFile(package, licence);
    const auto installer = MakeInstallerWithProduct(Core::InstallMode::Install);
    // A parent that is a file: neither the folder nor the copy can be made.
    const Testing::TempTree targets;
    Testing::WriteFileAt(targets.Path() + "/plain", "file");
    const QString target = targets.Path() + "/plain/eula.txt";
    EXPECT_FALSE(installer->SaveEulaAs(target));
    // The number after "code" is left open, so the lines are searched for their beginning. Both
    // paths are part of it, which ties the report to this attempt.
    bool reported = false;
    for (const QString& line : Logged()) {
        reported =
            reported || line.startsWith(QString("Cannot save eula file '%1' as '%2': code ").arg(licence, target));
    }
    EXPECT_TRUE(reported);
}

TEST_F(TextsTest, TheSupportMessageUsesTheSilentOrTheInterfaceKeyWithTheSameThreeValues)
{
    const auto installer = MakeInstaller();
    // The expected folder is taken from the log itself, so the test does not depend on where the
    // log is kept.
    const QString folder = QFileInfo(Core::Log::GetLogFilePath(false)).absolutePath();
    const QString silent = installer->GetUserInterfaceErrorsSupportMessage(true);
    const QString interface = installer->GetUserInterfaceErrorsSupportMessage(false);

    // The community forum and the service centre, each with its own path.
    QStringList pages;
    // The match stops at white space, a closing bracket, a quote or an angle bracket. In
    // "CommonSupportPage[address]" the bracket therefore ends the address, and in a link the
    // closing quote does.
    static const QRegularExpression address(R"(https?://[^\s\]"<>]+)");
    for (auto match = address.globalMatch(interface); match.hasNext();) {
        pages << match.next().captured(0);
    }
    // An address may occur both as a link's target and as its text. The first occurrence stays in
    // place, so the forum remains at index 0 and the service centre at index 1.
    pages.removeDuplicates();
    // This has to be an assertion, because at(0) and at(1) below need both entries to exist.
    ASSERT_EQ(pages.size(), 2) << interface.toStdString();
    EXPECT_EQ(QUrl(pages.at(0)).path(), "/t5/Zolva-Korvex-Registration/bd-p/registration-download-licensing-instal");
    EXPECT_EQ(QUrl(pages.at(1)).path(), "/servicecenter");
    EXPECT_EQ(QUrl(pages.at(1)).query(), "lang=en-US");

    // No translation is installed here, so each message is its key filled
    // with the log folder and the two pages, in that order; in the window's
    // the folder is its link (how it is escaped: support_message_test).
    const QString values = "|LogFolder[%1]|CommonSupportPage[%2]|PrioritySupportPage[%3]]";
    // The form of arg() that takes several strings fills the markers in a single pass, so a
    // percent sign with a digit in a path or address is not taken for another marker.
    EXPECT_EQ(silent, QString("[InstallationFailureTextSilent" + values).arg(folder, pages.at(0), pages.at(1)));
    EXPECT_EQ(interface, QString("[InstallationFailureText" + values)
                             .arg(InstallClient::SupportMessage::FolderLink(folder), pages.at(0), pages.at(1)));
    EXPECT_TRUE(interface.contains("href=\"file://" + folder + "\""));

    // The message names the action of the mode; a mode that is no action
    // reads as an installation.
    const std::pair<Core::InstallMode, QString> actions[] = {
        {Core::InstallMode::None, "Installation"},    {Core::InstallMode::Install, "Installation"},
        {Core::InstallMode::Modify, "Modification"},  {Core::InstallMode::Repair, "Repair"},
        {Core::InstallMode::Remove, "Removal"},       {Core::InstallMode::Download, "Download"},
        {Core::InstallMode::Update, "Update"},        {Core::InstallMode::ConsoleWriter, "Installation"}};
    for (const auto& [mode, action] : actions) {
        // The mode is changed on the same installer, so the message has to be put together anew on
        // each call.
        InstallClient::InstallerInternals::SetInstallMode(*installer, mode);
        // The bar after the key pins its end. Without it, the check for "FailureText" below would
        // also accept a message with the silent key.
        EXPECT_TRUE(installer->GetUserInterfaceErrorsSupportMessage(true).startsWith("[" + action + "FailureTextSilent|"))
            << int(mode);
        EXPECT_TRUE(installer->GetUserInterfaceErrorsSupportMessage(false).startsWith("[" + action + "FailureText|"))
            << int(mode);
    }
}

TEST_F(TextsTest, UserInterfaceErrorsAreTheCollectedOnes)
{
    const auto installer = MakeInstaller();
    // The errors are collected in the log, not in the installer, so entries left from earlier have
    // to go first. The two logged here come after the installer was made and are still returned,
    // in the order of logging.
    Core::Log::ClearUserInterfaceErrors();
    Core::Log::LogUserInterfaceError("first");
    Core::Log::LogUserInterfaceError("second");
    EXPECT_EQ(installer->GetUserInterfaceErrors(), (QStringList{"first", "second"}));
}

TEST_F(TextsTest, TheProxyIsOneObjectThatStartsWithTheSystemProxy)
{
    const auto installer = MakeInstaller();
    InstallClient::Proxy* proxy = installer->GetProxy();
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->GetConfiguration(), InstallClient::ProxyConfiguration::SystemProxy);
    EXPECT_EQ(proxy->GetHost(), QString());
    EXPECT_EQ(proxy->GetPort(), 0);
    EXPECT_TRUE(proxy->GetEnvironment().isEmpty());
    // The proxy has no Qt parent, so no parent object deletes it.
    EXPECT_EQ(proxy->parent(), nullptr);
    // Setting a host and port also switches the configuration from the system proxy to a custom
    // one, with no separate call.
    proxy->SetProxy("proxy.zolva.example", 3128, QString(), QString());
    // The same pointer must come back, so a change made through an earlier pointer is seen by
    // whoever asks the installer later.
    EXPECT_EQ(installer->GetProxy(), proxy);
    EXPECT_EQ(installer->GetProxy()->GetConfiguration(), InstallClient::ProxyConfiguration::CustomProxy);
}

TEST_F(TextsTest, AReplacedHostIsServedByTheTestServer)
{
    // A proxy named in the environment would receive the request instead of the local server, so
    // the override is kept for the whole test.
    Testing::EnvironmentOverride noProxy("http_proxy", nullptr);
    Testing::HttpTestServer server;
    server.Serve("/files/notes.txt", "served here");
    const auto installer = MakeInstaller();
    // The server's address is given without a path, so just the front part of the URL is exchanged
    // and /files/notes.txt remains. Names under .invalid are reserved and do not resolve, so an
    // answer can come only through the replacement.
    installer->SetReplaceUrl("http://downloads.zolva.invalid", server.Url(""));

    // The manager is made separately and is not given the installer, so the replacement must apply
    // beyond the object on which it was set.
    Core::DownloadManager::DownloadManager manager;
    std::unique_ptr<Core::DownloadManager::IReplyRequest> reply(
        manager.GetRequest("http://downloads.zolva.invalid/files/notes.txt", {}));
    // The spy has to be connected before the event loop runs, or the signal could be missed.
    // wait() runs the loop for up to 20 seconds and returns as soon as the signal arrives.
    QSignalSpy finished(reply.get(), &Core::DownloadManager::IReplyRequest::finished);
    ASSERT_TRUE(finished.wait(20000));
    // The first emission is taken, and of it the first argument, which carries the response.
    const auto response = finished.first().first().value<Core::DownloadManager::NetResponse>();
    EXPECT_EQ(response.code, Core::DownloadManager::RC_OK);
    EXPECT_EQ(response.body, "served here");
    // Exactly one request must arrive. The assertion also guards first() below, which needs a list
    // that is not empty.
    ASSERT_EQ(server.Requests("GET").size(), 1);
    EXPECT_EQ(server.Requests("GET").first().target, "/files/notes.txt");
}

} // namespace
