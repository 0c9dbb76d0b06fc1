// Choosing the active product and the install mode: the result codes, the
// strategy of each mode, the no-change paths and the two run switches.
#include "core/core_constants.h"
#include "installclient/engine/component_graph.h"
#include "installclient/installerstate/download_only_strategy.h"
#include "installclient/installerstate/install_strategy.h"
#include "installclient/installerstate/remove_strategy.h"
#include "installclient/package/product.h"
#include "installclient/package/product_ui_model.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/installclient/facade/installer_fixture.h"
#include "tests/installclient/facade/installer_internals.h"
#include "tests/installclient/facade/product_load_internals.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace active_product_test {

using namespace ZolvaInstaller;
using Core::InstallMode;
using InstallClient::IInstaller;
using InstallClient::Installer;
using InstallClient::InstallerInternals;
using InstallClient::InstallerProductLoadInternals;
using InstallClient::Product;
using Testing::InstallerTest;

namespace {

// Which strategy class a mode got (empty for none).
QString StrategyKind(const Installer& installer)
{
    // The strategy is read through a test helper class, and its dynamic type is the evidence of
    // what the mode selected.
    InstallClient::InstallerState::BaseStrategy* strategy = InstallerProductLoadInternals::Strategy(installer);
    if (!strategy) {
        return QString();
    }
    // A dynamic_cast also succeeds for a derived class, so the order of these checks matters
    // wherever one strategy inherits from another. The install strategy is asked last, which lets
    // a more specific class get its own name first.
    if (dynamic_cast<InstallClient::InstallerState::DownloadOnlyStrategy*>(strategy)) {
        return "download";
    }
    if (dynamic_cast<InstallClient::InstallerState::RemoveStrategy*>(strategy)) {
        return "remove";
    }
    if (dynamic_cast<InstallClient::InstallerState::RepairStrategy*>(strategy)) {
        return "repair";
    }
    if (dynamic_cast<InstallClient::InstallerState::InstallStrategy*>(strategy)) {
        return "install";
    }
    // Keeps an unexpected class apart from the empty text, which means that there is no strategy
    // at all.
    return "other";
}

class ActiveProductTest : public InstallerTest {
protected:
    void SetUp() override
    {
        InstallerTest::SetUp();
        installer = MakeConfiguredInstaller();
        installer->LoadPackage(package.PackageFolder());
        // The lookup works only after LoadPackage, which puts the product into the pool. The
        // fixture keeps a plain pointer and does not own the object.
        product = InstallerInternals::Products(*installer).FindObject("zolva.suite", Core::Version("2024.1"), "en-us");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // product without checking it again.
        ASSERT_NE(product, nullptr);
    }

    std::unique_ptr<Installer> installer;
    Product* product = nullptr;
};

TEST_F(ActiveProductTest, IdentifiersAndAModeGiveTheResultCodesAndTheModesStrategy)
{
    struct Case {
        const char* name;
        QString id;
        bool installed;
        int mode;
        // 0 is success, 1 already installed, 2 not installed although the mode needs it, 3 product
        // not found, 4 mode not supported.
        int code;
        bool activated;
        QString strategy; // of the mode when it was set
        QString line;     // logged
    };
    // The placeholder is filled with the number of the mode, not its name, so update appears as
    // '7'.
    const QString notInstalled = "Product with id: 'zolva.suite', version: '2024.1', language: 'en-us' is not "
                                 "installed, can't proceed '%1' mode.";
    // Modify gets the same strategy class as install. Console writer and update activate the
    // product but have no strategy, so an empty strategy does not by itself mean a refusal.
    const QList<Case> cases{
        {"download on an installed product", "zolva.suite", true, 5, 0, true, "download", "Mode download is set."},
        {"install", "zolva.suite", false, 1, 0, true, "install", "Mode install is set."},
        {"modify", "zolva.suite", true, 2, 0, true, "install", "Mode modify is set."},
        {"repair", "zolva.suite", true, 3, 0, true, "repair", "Mode repair is set."},
        {"remove", "zolva.suite", true, 4, 0, true, "remove", "Mode remove is set."},
        {"console writer", "zolva.suite", false, 6, 0, true, "", "Mode consoleWriter is set."},
        {"update on an installed product", "zolva.suite", true, 7, 0, true, "", "Mode update is set."},
        {"install on an installed product", "zolva.suite", true, 1, 1, false, "",
         "Product with id: 'zolva.suite', version: '2024.1', language: 'en-us' is already installed, can't proceed "
         "to '1' mode."},
        {"update on one not installed", "zolva.suite", false, 7, 2, false, "", notInstalled.arg(7)},
        {"modify on one not installed", "zolva.suite", false, 2, 2, false, "", notInstalled.arg(2)},
        {"remove on one not installed", "zolva.suite", false, 4, 2, false, "", notInstalled.arg(4)},
        {"unknown product", "zolva.none", false, 1, 3, false, "",
         "Failed to find product with id: 'zolva.none', version: '2024.1', language: 'en-us' in products pool."},
        {"mode none", "zolva.suite", false, 0, 4, false, "", "Mode 0 is not supported yet."},
        {"mode above update", "zolva.suite", false, 8, 4, false, "", "Mode 8 is not supported yet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one installer, so product and mode are cleared first; otherwise a
        // repeated product or mode would count as no change and send no signal. The spies are
        // created after this reset and do not count its signals.
        installer->ClearActiveProduct();
        installer->SetInstallerMode(InstallMode::None);
        product->SetIsInstalled(c.installed);
        QSignalSpy productChanged(installer.get(), &IInstaller::currentProductChanged);
        QSignalSpy modeChanged(installer.get(), &IInstaller::installModeChanged);

        EXPECT_EQ(installer->SetActiveProduct(c.id, "2024.1", "en-us", static_cast<InstallMode>(c.mode)), c.code);
        // The whole log is searched, not just this case's part. That works because the expected
        // lines all differ, so an earlier case cannot satisfy a later one.
        EXPECT_TRUE(Logged().contains(c.line)) << c.line.toStdString();
        EXPECT_EQ(installer->IsActiveProductSet(), c.activated);
        // A refused request must leave no trace: no signal, no active product, and the mode still
        // at None from the reset.
        EXPECT_EQ(productChanged.size(), c.activated ? 1 : 0);
        EXPECT_EQ(modeChanged.size(), c.activated ? 1 : 0);
        EXPECT_EQ(installer->GetInstallMode(), c.activated ? static_cast<InstallMode>(c.mode) : InstallMode::None);
        EXPECT_EQ(StrategyKind(*installer), c.strategy);
    }
}

TEST_F(ActiveProductTest, IdentifiersAloneChooseAFreshInstallation)
{
    // Without a mode argument the installer picks one itself, and for a product that is not
    // installed that is Install.
    ASSERT_EQ(installer->SetActiveProduct("zolva.suite", "2024.1", "en-us"), 0);
    EXPECT_EQ(installer->GetInstallMode(), InstallMode::Install);
    EXPECT_EQ(StrategyKind(*installer), "install");
    EXPECT_TRUE(Logged().contains("Active product is not installed. Setting mode to Install."));

    // An installed product is refused: mode none, no strategy, the active
    // product kept.
    product->SetIsInstalled(true);
    // Created after the first activation, so a count of zero refers to the refused call alone.
    QSignalSpy productChanged(installer.get(), &IInstaller::currentProductChanged);
    EXPECT_EQ(installer->SetActiveProduct("zolva.suite", "2024.1", "en-us"), 1);
    EXPECT_EQ(installer->GetInstallMode(), InstallMode::None);
    EXPECT_EQ(StrategyKind(*installer), QString());
    EXPECT_TRUE(installer->IsActiveProductSet());
    EXPECT_EQ(productChanged.size(), 0);
    EXPECT_TRUE(Logged().contains("Not setting product with id: 'zolva.suite', version: '2024.1', language: 'en-us' "
                                  "as active because it is already installed."));

    // Neither an unknown product nor a version text that is no version.
    EXPECT_EQ(installer->SetActiveProduct("zolva.suite", "2023.1", "en-us"), 3);
    // Text that cannot be read as a version ends with the same code as an unknown product instead
    // of an exception, and the log quotes it as it was given.
    EXPECT_EQ(installer->SetActiveProduct("zolva.suite", "not a version", "en-us"), 3);
    EXPECT_TRUE(Logged().contains("Failed to find product with id: 'zolva.suite', version: 'not a version', "
                                  "language: 'en-us' in products pool."));
}

TEST_F(ActiveProductTest, TheSameModeOrProductAgainChangesNothing)
{
    ASSERT_EQ(installer->SetActiveProduct("zolva.suite", "2024.1", "en-us", InstallMode::Install), 0);
    // Kept to compare addresses later: the same pointer after the repeated call shows that the
    // strategy was not replaced.
    InstallClient::InstallerState::BaseStrategy* strategy = InstallerProductLoadInternals::Strategy(*installer);
    ASSERT_NE(strategy, nullptr);
    QSignalSpy productChanged(installer.get(), &IInstaller::currentProductChanged);
    QSignalSpy modeChanged(installer.get(), &IInstaller::installModeChanged);

    // The log already holds the lines of loading and activation, so the exact comparison has to
    // start from here.
    qsizetype mark = Logged().size();
    installer->SetInstallerMode(InstallMode::Install);
    EXPECT_EQ(Logged().mid(mark), QStringList{"Mode has already been set to install. No change."});
    EXPECT_EQ(InstallerProductLoadInternals::Strategy(*installer), strategy);
    EXPECT_EQ(modeChanged.size(), 0);

    mark = Logged().size();
    // Unlike a repeated mode, which logs that nothing changed, a repeated product is passed over
    // without a line or a signal.
    installer->SetActiveProduct(product);
    EXPECT_EQ(Logged().mid(mark), QStringList());
    EXPECT_EQ(productChanged.size(), 0);

    // Clearing twice: each logs "null" and announces itself.
    installer->ClearActiveProduct();
    installer->ClearActiveProduct();
    EXPECT_EQ(productChanged.size(), 2);
    // The mark from before the repeated product still fits, because that call added no lines.
    EXPECT_EQ(Logged().mid(mark).count("Active product is set to 'null'"), 2);
    EXPECT_FALSE(installer->IsActiveProductSet());
    EXPECT_EQ(installer->GetActiveProductModel(), nullptr);
}

TEST_F(ActiveProductTest, AModeChangeIsLoggedForTheUserAndReplacesTheStrategy)
{
    // No SetActiveProduct call comes before this one, so the strategy here follows from the mode
    // alone.
    installer->SetInstallerMode(InstallMode::Repair);
    InstallClient::InstallerState::BaseStrategy* repair = InstallerProductLoadInternals::Strategy(*installer);
    EXPECT_EQ(StrategyKind(*installer), "repair");
    // The line must appear in both logs, the one meant for the user and the general one.
    EXPECT_TRUE(UserLogged().contains("Mode repair is set."));
    EXPECT_TRUE(Logged().contains("Mode repair is set."));

    installer->SetInstallerMode(InstallMode::Modify);
    EXPECT_EQ(StrategyKind(*installer), "install");
    EXPECT_NE(InstallerProductLoadInternals::Strategy(*installer), repair);
    // A mode without a strategy has to drop the previous one, not leave the install strategy in
    // place.
    installer->SetInstallerMode(InstallMode::ConsoleWriter);
    EXPECT_EQ(StrategyKind(*installer), QString());
}

TEST_F(ActiveProductTest, TheModelOfTheActiveProductAndItsDownloadConfiguration)
{
    // From a model: its index decides, with the given mode.
    const std::unique_ptr<InstallClient::ProductUIModel> model = installer->CreateProductModel(product, false);
    ASSERT_NE(model, nullptr);
    installer->SetActiveProductFromModel(model.get(), InstallMode::Download);
    EXPECT_TRUE(installer->IsActiveProductSet());
    EXPECT_EQ(installer->GetInstallMode(), InstallMode::Download);
    const std::unique_ptr<InstallClient::ProductUIModel> active = installer->GetActiveProductModel();
    ASSERT_NE(active, nullptr);
    // Compared by index, because the call hands out a model object owned by the caller and not the
    // product itself.
    EXPECT_EQ(active->GetIndex(), product->GetIndex());
    // A null model clears the active product instead of leaving the earlier choice in place.
    installer->SetActiveProductFromModel(nullptr, InstallMode::Install);
    EXPECT_FALSE(installer->IsActiveProductSet());

    // The preset text shows which parameters were written. The language ends up empty, not "kept",
    // so it was overwritten as well.
    QString id = "kept";
    QString version = "kept";
    QString language = "kept";
    installer->GetActiveProductFromDownloadConfig(id, version, language);
    EXPECT_EQ(id, "zolva.suite");
    EXPECT_EQ(version, "2024.1");
    EXPECT_EQ(language, QString());

    // Without a download configuration the parameters keep their values.
    const auto bare = MakeConfiguredInstaller();
    // This installer had no LoadPackage call, unlike the fixture's, so the call must leave all
    // three texts as they are.
    id = version = language = "kept";
    bare->GetActiveProductFromDownloadConfig(id, version, language);
    EXPECT_EQ(QStringList({id, version, language}), QStringList({"kept", "kept", "kept"}));
}

TEST_F(ActiveProductTest, TheRunSwitchesStoreTheirValues)
{
    // True is checked first because an unset variant also converts to false; the second check
    // alone could pass with nothing stored.
    installer->SetConsoleMode(true);
    EXPECT_TRUE(installer->GetMetaVariables()->GetValue(Core::consoleModeVariableName, true).toBool());
    installer->SetConsoleMode(false);
    EXPECT_FALSE(installer->GetMetaVariables()->GetValue(Core::consoleModeVariableName, true).toBool());

    // This switch is observed through the log, where the flag is printed as 1 or 0, so both calls
    // are made before the lines are read.
    installer->SetIgnoreErrors(true);
    installer->SetIgnoreErrors(false);
    const QStringList lines = Logged();
    EXPECT_TRUE(lines.contains("Set ignore errors: ignoreErrors=1"));
    EXPECT_TRUE(lines.contains("Set ignore errors: ignoreErrors=0"));
}

} // namespace

}  // namespace active_product_test
