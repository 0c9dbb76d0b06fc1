// The service-mode run against a scripted facade: which requests it makes
// for each listing, how it decides the product whose components it lists,
// and its exit code for every way a run ends.
#include "core/utils/user_identity.h"
#include "installclient/package/component_base_info.h"
#include "installer/install_executor_service_mode.h"
#include "tests/installer/scripted_installer.h"
#include "tests/support/log_test_support.h"
#include "tests/support/privileges.h"

#include <gtest/gtest.h>

#include <functional>

namespace ZolvaInstaller::Testing {
namespace service_mode_executor_test {
namespace {

using InstallClient::ComponentBaseInfo;
using InstallClient::InstallExecutor;
using InstallClient::InstallExecutorServiceMode;
using Parser = InstallExecutor::Parser;

// The scripted facade with the answers of the listings.
class ListingFacade : public ScriptedInstaller {
public:
    QList<QString> instances;
    QList<ComponentBaseInfo> products;
    QList<ComponentBaseInfo> components;
    // What a loaded download configuration names; empty: none.
    InstallClient::Index startupProduct;
    QString consent = "  Consent, plainly.";
    bool adminRightsRequired = false;

    // A product the installer knows, and, when installed, lists as such.
    void Add(const InstallClient::Index& index, bool installed)
    {
        products.append(ComponentBaseInfo(index, "Suite", installed));
        if (installed) {
            AddInstalledProduct(index, "Suite");
        }
    }

    QList<QString> GetInstancesIds() const override { return instances; }
    QList<ComponentBaseInfo> GetProductsBaseInfo() const override { return products; }
    QList<ComponentBaseInfo> GetComponentsBaseInfoTree() const override { return components; }
    const QString& GetYopaPlainText() const override { return consent; }
    bool GetAdminRightsRequired() const override { return adminRightsRequired; }
    void GetActiveProductFromDownloadConfig(QString& id, QString& version, QString& language) override
    {
        if (!std::get<0>(startupProduct).isEmpty()) {
            id = std::get<0>(startupProduct);
            version = std::get<1>(startupProduct).ToString();
            language = std::get<2>(startupProduct);
        }
    }
};

using Script = std::function<void(ListingFacade&)>;

ComponentBaseInfo Info(const QString& id, const QString& version, const QString& name, bool installed)
{
    return ComponentBaseInfo({id, Core::Version(version), QString()}, name, installed);
}

class ServiceRun : public ScriptedFacadeTest<ListingFacade> {
protected:
    std::unique_ptr<InstallExecutorServiceMode> Make(const QStringList& arguments)
    {
        auto parser = std::make_unique<Parser>();
        EXPECT_TRUE(parser->Parse(QStringList{"installer"} + arguments));
        QString error;
        EXPECT_TRUE(parser->Validate(error)) << error.toStdString();
        auto executor = std::make_unique<InstallExecutorServiceMode>(std::move(parser), 0, nullptr);
        executor->Initialize();
        return executor;
    }

    // Runs the service executor on the arguments; the facade's calls are
    // kept in `calls` and the lines printed from here on in `printed`.
    int Run(const QStringList& arguments)
    {
        const auto executor = Make(arguments);
        const qsizetype mark = Logged().size();
        const int code = executor->Run();
        calls = current->calls;
        // Without the translation files of a bundle every key is printed
        // as it is, after a warning that is no part of the output.
        printed.clear();
        for (const QString& line : Logged().mid(mark)) {
            if (!line.contains("No translation for literal")) {
                printed << line;
            }
        }
        return code;
    }

    // The lines that follow `line` in what was printed, up to `count` of them.
    QStringList After(const QString& line, qsizetype count) const
    {
        const qsizetype at = printed.indexOf(line);
        return at < 0 ? QStringList() : printed.mid(at + 1, count);
    }
    QStringList CallsOf(const QString& name) const { return CallsNamed(calls, name); }

    QStringList calls;
    QStringList printed;
};

// The consent text needs none of the configuration; of several requests
// the first in the order consent, instances, products wins.
TEST_F(ServiceRun, TheFirstRequestWinsAndLoadsOnlyWhatItNeeds)
{
    const QString consent = "--show-zolva-sw-improvement-program-consent";
    EXPECT_EQ(Run({"--list-products", "--list-instances", consent}), 0);
    EXPECT_TRUE(calls.isEmpty()) << calls.join('\n').toStdString();
    EXPECT_TRUE(printed.contains("Yopa text requested by user. Message provided:   Consent, plainly."));
    EXPECT_FALSE(printed.contains("  Consent, plainly.")) << "the text itself is not logged";

    EXPECT_EQ(Run({"--list-products", "--list-instances", "--package-path", "/p"}), 0);
    EXPECT_EQ(calls, QStringList({"LoadConfigurationManifests per-user", "LoadPackage /p"}));
    EXPECT_TRUE(printed.contains("[CLIListOfInstances]"));

    script = [](ListingFacade& facade) { facade.products = {Info("P", "1.0", "Suite", true)}; };
    EXPECT_EQ(Run({"--list-components", "--list-products"}), 0);
    EXPECT_EQ(calls, QStringList({"LoadConfigurationManifests per-user", "LoadInstallerCache"}));
}

TEST_F(ServiceRun, InstancesAreListedInCodeUnitOrderWithTheDefaultFirst)
{
    script = [](ListingFacade& facade) { facade.instances = {"b", "", "a", "B"}; };
    EXPECT_EQ(Run({"--list-instances"}), 0);
    EXPECT_EQ(After("[CLIListOfInstances]", 5), QStringList({"([CLIDefault])", "B", "a", "b"}));
}

struct EndCase {
    const char* name;
    QStringList arguments;
    Script script;
    int code;
    // The first line printed after the log line "Setting active product."
    // or, for a run that ends before, a line printed anywhere.
    QString printed;
};

class ServiceEnd : public ServiceRun, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ServiceEnd, EndsWithItsCodeAfterItsMessage)
{
    script = GetParam().script;
    EXPECT_EQ(Run(GetParam().arguments), GetParam().code);
    EXPECT_TRUE(printed.contains(GetParam().printed)) << printed.join('\n').toStdString();
}

const auto installedSuite = [](ListingFacade& facade) {
    facade.Add({"P", Core::Version("1.0"), "en-us"}, true);
};

INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceEnd,
    ::testing::Values(
        EndCase{"AdminRightsRequired", {"--list-products"},
                [](ListingFacade& f) { f.configuration = Core::ReturnCode::AdminRightsRequired; }, 4,
                "[SilentErrorDescriptionAdminRights]"},
        EndCase{"ConfigurationCancelled", {"--list-instances"},
                [](ListingFacade& f) { f.configuration = Core::ReturnCode::Cancel; }, 2,
                "[SilentErrorDescriptionConfigurationManifests]"},
        EndCase{"NoProductsInThePackage", {"--list-products", "--package-path", "/p"}, [](ListingFacade&) {}, 1,
                "[SilentMessageFailLoadPackages]"},
        EndCase{"NoProductsInstalled", {"--list-products"}, [](ListingFacade&) {}, 1, "[NoProductsInstalled]"},
        EndCase{"ProductNotFound", {"--list-components"},
                [](ListingFacade& f) {
                    installedSuite(f);
                    f.activeProductAnswer = 3;
                },
                1, "[SilentErrorDescriptionActiveProductIsNotFound|ProductId[Suite 1.0]]"},
        EndCase{"ModeNotSupported", {"--list-components", "--product-id", "Q", "--product-ver", "2.0"},
                [](ListingFacade& f) { f.activeProductAnswer = 4; }, 1,
                "[SilentErrorDescriptionActiveProductRequestedActionIsNotSupported|ProductId[Q 2.0]]"},
        EndCase{"NoComponents", {"--list-components"}, installedSuite, 1, "[SilentMessageFailLoadPackages]"}),
    [](const auto& info) { return std::string(info.param.name); });

// The product whose components are listed: given, named by a download
// configuration, or the one installed; its version from what is installed
// and its language from what is known when not given.
TEST_F(ServiceRun, TheProductToListIsTakenFromWhatIsGivenOrInstalled)
{
    const QString v1 = Core::Version("1.0").ToString();
    const QString v2 = Core::Version("2.0").ToString();
    const struct {
        const char* name;
        QStringList arguments;
        Script script;
        QString setActive; // the call, or empty when the run ends before
    } cases[] = {
        {"given whole", {"--product-id", "Q", "--product-ver", "3.0", "--product-lang", "de"}, installedSuite,
         "SetActiveProduct Q 3.0 de 6"},
        {"the one installed", {}, installedSuite, "SetActiveProduct P " + v1 + " en-us 6"},
        {"from the download configuration", {},
         [](ListingFacade& f) {
             installedSuite(f);
             f.startupProduct = {"D", Core::Version("4.0"), "fr"};
         },
         "SetActiveProduct D " + Core::Version("4.0").ToString() + " fr 6"},
        {"one version in two languages",
         {"--product-id", "P"},
         [](ListingFacade& f) {
             f.Add({"P", Core::Version("2.0"), "en-us"}, true);
             f.Add({"P", Core::Version("2.0"), "ja-jp"}, true);
         },
         "SetActiveProduct P " + v2 + "  6"},
        {"known in one language, not installed",
         {"--product-id", "N", "--product-ver", "5.0"},
         [](ListingFacade& f) { f.Add({"N", Core::Version("5.0"), "de"}, false); },
         "SetActiveProduct N 5.0 de 6"},
        {"another letter case", {"--product-id", "p"}, installedSuite, QString()},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        script = one.script;
        Run(QStringList{"--list-components"} + one.arguments);
        EXPECT_EQ(CallsOf("SetActiveProduct"), one.setActive.isEmpty() ? QStringList() : QStringList{one.setActive});
    }
}

// Without a product that can be decided the run ends with 3 and a table of
// the choices.
TEST_F(ServiceRun, AnUndecidedProductEndsWithThreeAndTheChoices)
{
    script = [](ListingFacade& f) {
        f.Add({"P", Core::Version("1.0"), ""}, true);
        f.Add({"P", Core::Version("2.0"), "en-us"}, true);
        f.Add({"P", Core::Version("2.0"), "ja-jp"}, true);
    };
    const QString v1 = Core::Version("1.0").ToString();
    const QString v2 = Core::Version("2.0").ToString();
    EXPECT_EQ(Run({"--list-components"}), 3);
    EXPECT_EQ(After("[ListComponentsErrorDescriptionProductIDIsNotSet]", 5).size(), 5) << "header, rule, three rows";
    EXPECT_EQ(Run({"--list-components", "--product-id", "P"}), 3);
    const QStringList table = After("[ListComponentsErrorDescriptionProductVersionIsNotSet|Reason[P]]", 5);
    ASSERT_EQ(table.size(), 5) << printed.join('\n').toStdString();
    EXPECT_EQ(table.at(2).simplified(), "P " + v1);
    EXPECT_EQ(table.at(3).simplified(), "P " + v2);
    EXPECT_TRUE(table.at(4).startsWith("[SilentMessageLogFolder|Path[")) << "the same version counts once";
    EXPECT_TRUE(CallsOf("SetActiveProduct").isEmpty());
}

// A package given decides among its own products: several of them, or
// several versions of the one named, end with 3 and the package's choices.
TEST_F(ServiceRun, AnUndecidedProductOfAGivenPackageEndsWithThreeAndItsChoices)
{
    script = [](ListingFacade& f) {
        f.Add({"P", Core::Version("1.0"), ""}, false);
        f.Add({"P", Core::Version("2.0"), ""}, false);
        f.Add({"Q", Core::Version("1.0"), ""}, false);
    };
    EXPECT_EQ(Run({"--list-components", "--package-path", "/p"}), 3);
    EXPECT_EQ(After("[ListComponentsErrorDescriptionPackageProductIDIsNotSet]", 5).size(), 5)
        << printed.join('\n').toStdString();
    EXPECT_EQ(Run({"--list-components", "--package-path", "/p", "--product-id", "P"}), 3);
    const QStringList table = After("[ListComponentsErrorDescriptionPackageProductVersionIsNotSet|Reason[P]]", 4);
    ASSERT_EQ(table.size(), 4) << printed.join('\n').toStdString();
    EXPECT_EQ(table.at(2).simplified(), "P " + Core::Version("1.0").ToString());
    EXPECT_EQ(table.at(3).simplified(), "P " + Core::Version("2.0").ToString());
    EXPECT_TRUE(CallsOf("SetActiveProduct").isEmpty());

    Run({"--list-components", "--package-path", "/p", "--product-id", "Q"});
    EXPECT_EQ(CallsOf("SetActiveProduct"), QStringList{"SetActiveProduct Q " + Core::Version("1.0").ToString() + "  6"});
}

TEST_F(ServiceRun, TheComponentTableHoldsTheTreeInOrder)
{
    script = [](ListingFacade& f) {
        installedSuite(f);
        f.components = {Info("zolva.b", "1.0", "B tools", false), Info("zolva.a", "10.2", "A", true),
                        ComponentBaseInfo({"zolva.c", Core::Version("2.0"), ""}, "C", false, "└─")};
    };
    EXPECT_EQ(Run({"--list-components"}), 0);
    // The tree's shape has a column of its own: ids and names stay clean.
    EXPECT_EQ(After("Setting active product.", 5),
              QStringList({"Tree ID      Version Installed Name    ", QString(39, '='),
                           "     zolva.b " + Core::Version("1.0").ToString().leftJustified(8) + "false     B tools ",
                           "     zolva.a " + Core::Version("10.2").ToString().leftJustified(8) + "true      A       ",
                           "└─   zolva.c " + Core::Version("2.0").ToString().leftJustified(8) + "false     C       "}));
}

// A manifest that demands administrator rights relaunches the listings as
// well: run as an unprivileged user, the executor asks for the relaunch
// unless it is the relaunched copy.
TEST_F(ServiceRun, AListingRelaunchesElevatedWhenTheManifestDemandsIt)
{
    if (!IsRoot()) {
        GTEST_SKIP() << "needs root to run as another user";
    }
    script = [](ListingFacade& facade) { facade.adminRightsRequired = true; };
    const struct {
        QStringList arguments;
        bool relaunch;
    } cases[] = {
        {{"--list-products"}, true},
        {{"--show-zolva-sw-improvement-program-consent"}, true},
        {{"--list-instances", "--admin"}, false},
    };
    for (const auto& one : cases) {
        const int answer = RunUnprivileged([&] {
            Core::Utils::ForgetAdminRights();
            return Make(one.arguments)->IsUacRequired() ? 1 : 0;
        });
        EXPECT_EQ(answer, one.relaunch ? 1 : 0) << one.arguments.join(' ').toStdString();
    }
}

} // namespace
}  // namespace service_mode_executor_test
} // namespace ZolvaInstaller::Testing
