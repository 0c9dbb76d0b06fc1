// The view models of products and components: the texts they copy, the
// sizes and dependencies they keep, the links they sort and their ownership
// once QML has seen them.
#include "installclient/package/component_base_info.h"
#include "installclient/package/component_ui_model.h"
#include "installclient/package/product_ui_model.h"

#include "core/utils/conversion.h"
#include "datamodel/display/display.h"
#include "datamodel/package/unified_package_manifest.h"
#include "installclient/package/package.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/test_package.h"
#include "tests/support/test_signer.h"

#include <QJSEngine>
#include <QMetaMethod>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace ZolvaInstaller::InstallClient {
namespace {

using DataModel::DependencyType;

DataModel::Display DisplayOf(const QString& title, const QString& version, const QString& whatsIncluded,
                             const QString& description)
{
    // The resource keeps its default language, so these texts serve a model whatever language its
    // index has.
    DataModel::LocalizedResource resource; // the neutral language
    resource.SetTitle(title);
    resource.SetVersion(version);
    resource.SetWhatsIncludedTitle(whatsIncluded);
    resource.SetDescription(description);
    DataModel::Display display;
    display.PushBackLocalizedResource(resource);
    return display;
}

// The url comes before the optional file name because most links have only a url; the file name
// matters for the get-started link, which falls back to a local file.
DataModel::LinkResource Link(const QString& id, const QString& title, const QString& url,
                             const QString& fileName = QString())
{
    DataModel::LinkResource link;
    link.SetId(id);
    link.SetTitle(title);
    link.SetUrl(url);
    link.SetFileName(fileName);
    return link;
}

std::shared_ptr<ComponentUIModel> Component(const QString& id, const QString& version = "1.0",
                                            const QString& language = QString(), const QString& title = "Compiler")
{
    // The display gets nothing but a title, so the version text stays empty even though the index
    // has a version, and the component is not mutually exclusive.
    return std::make_shared<ComponentUIModel>(Index{id, Core::Version(version), language}, DisplayOf(title, "", "", ""),
                                              false);
}

class UIModelsTest : public Testing::LogLinesTest {
protected:
    std::unique_ptr<ProductUIModel> Product(const QList<DataModel::LinkResource>& links,
                                            const QList<std::shared_ptr<ComponentUIModel>>& components = {})
    {
        // The texts all differ, so a getter that returns the wrong one is noticed. The shown
        // version "2024 Update 1" in particular differs from the index version 2024.1, which the
        // test of the not-unique switch depends on.
        return std::make_unique<ProductUIModel>(Index{"zolva.suite", Core::Version("2024.1"), "en-us"}, "Zolva Suite",
                                                "2024 Update 1", "qrc:/icons/suite.png", 2, "<p>The suite</p>",
                                                "What the suite holds", links, components, variables);
    }

    // A member rather than a local of the helper, because the product resolves local links through
    // it long after the helper has returned.
    MetaVariables::MetaVariablesManager variables;
};

TEST_F(UIModelsTest, AComponentShowsTheTextsOfItsDisplayAndItsNameForAnEmptyWhatsIncludedTitle)
{
    struct Case {
        const char* title;
        const char* whatsIncluded;
        const char* name;
        const char* shown;
    };
    // The fallback has two steps. An empty what's-included title is replaced by the name, and an
    // empty title makes the id the name, so the third row shows zolva.compiler in both places.
    for (const Case& c : {Case{"Zolva Compiler", "Compiler and runtime", "Zolva Compiler", "Compiler and runtime"},
                          Case{"Zolva Compiler", "", "Zolva Compiler", "Zolva Compiler"},
                          // Untitled: the id stands in for the title everywhere the name is read.
                          Case{"", "", "zolva.compiler", "zolva.compiler"}}) {
        SCOPED_TRACE(std::string(c.title) + "/" + c.whatsIncluded);
        // Held in an optional so that it can be destroyed before the getters are called. The
        // expectations then read texts the model copied and not ones it still looks up in the
        // display.
        std::optional<DataModel::Display> display =
            DisplayOf(c.title, "1.0 Update 2", c.whatsIncluded, "<b>Builds</b> programs");
        const ComponentUIModel model({"zolva.compiler", Core::Version("1.0"), QString()}, *display, true);
        display.reset();
        EXPECT_EQ(model.GetName(), c.name);
        // The version shown is the text of the display, not the 1.0 of the index.
        EXPECT_EQ(model.GetVersion(), "1.0 Update 2");
        EXPECT_EQ(model.GetWhatsIncludedTitle(), c.shown);
        EXPECT_EQ(model.GetHtmlDescription(), "<b>Builds</b> programs");
        EXPECT_TRUE(model.IsMutuallyExclusive());
    }
}

TEST_F(UIModelsTest, AComponentNamesItsIndexAndWordsItsSizes)
{
    const auto neutral = Component("zolva.compiler", "1.0");
    const auto localized = Component("zolva.docs", "2.5.1", "de-de");
    // The language part is left out entirely when the language is empty, instead of ending the
    // text in an empty ",l=".
    EXPECT_EQ(neutral->StringIndex(), "zolva.compiler,v=1.0");
    EXPECT_EQ(localized->StringIndex(), "zolva.docs,v=2.5.1,l=de-de");

    struct Case {
        long long download;
        long long installed;
        const char* downloadText;
        const char* installedText;
    };
    // Units go up in steps of 1024: 1536 / 1024 gives 1.5 KB, and a whole value is shown without
    // decimals. The LL suffix is needed since 5 << 30 does not fit a 32-bit int.
    for (const Case& c : {Case{1536, 3 * 1024 * 1024, "1.5 KB", "3 MB"}, Case{512, 5LL << 30, "512 Bytes", "5 GB"},
                          // A negative size is no size.
                          Case{-2048, -1, "0 Bytes", "0 Bytes"}}) {
        SCOPED_TRACE(c.downloadText);
        // The same model is updated for each row, so a negative size has to overwrite the 5 GB
        // from before; merely ignoring it would leave the old text standing.
        neutral->UpdateSize(c.download, c.installed);
        EXPECT_EQ(neutral->GetInclusiveDownloadedSize(), c.downloadText);
        EXPECT_EQ(neutral->GetInclusiveInstalledSize(), c.installedText);
    }
}

TEST_F(UIModelsTest, DependenciesGoToTheListOfTheirTypeAndAnUnknownTypeChangesNothing)
{
    const auto compiler = Component("zolva.compiler");
    const auto runtime = Component("zolva.runtime");
    const auto docs = Component("zolva.docs");
    const auto samples = Component("zolva.samples");
    compiler->AddDependency(runtime, DependencyType::required);
    compiler->AddDependency(docs, DependencyType::recommended);
    compiler->AddDependency(samples, DependencyType::optional);
    // docs is already recommended. Adding it as required as well puts it into the second list
    // without taking it out of the first, as the expectations below show.
    compiler->AddDependency(docs, DependencyType::required);

    const qsizetype mark = Mark();
    // No dependency type has this value. Passing it checks that the component is neither filed in
    // some default list nor dropped silently: one error is logged and the three lists stay as they
    // were.
    compiler->AddDependency(samples, static_cast<DependencyType>(7));
    EXPECT_EQ(LevelSince(mark, "ERROR"), QStringList{"Unknown dependency type 7"});

    using List = QList<std::shared_ptr<ComponentUIModel>>;
    // The lists keep the order of the AddDependency calls, so runtime comes before docs.
    EXPECT_EQ(compiler->GetDependencyList(DependencyType::required), (List{runtime, docs}));
    EXPECT_EQ(compiler->GetDependencyList(DependencyType::recommended), (List{docs}));
    EXPECT_EQ(compiler->GetDependencyList(DependencyType::optional), (List{samples}));
    EXPECT_TRUE(compiler->GetDependencyList(static_cast<DependencyType>(7)).isEmpty());
    // A dependency is recorded on the dependent side only; the runtime does not learn that the
    // compiler needs it.
    EXPECT_TRUE(runtime->GetDependencyList(DependencyType::required).isEmpty());
}

TEST_F(UIModelsTest, ComponentsAreEqualByTheirIndexAlone)
{
    const auto model = Component("zolva.compiler", "1.0", "en-us", "Compiler");
    const auto renamed = Component("zolva.compiler", "1.0", "en-us", "Another name");
    // The second model now differs from the first in title, both sizes and dependencies, in short
    // in everything but the index.
    renamed->UpdateSize(10, 20);
    renamed->AddDependency(model, DependencyType::required);
    EXPECT_TRUE(*model == *renamed);
    EXPECT_FALSE(*model != *renamed);
    // Each of these differs from the model in one part of the index: the letter case of the id,
    // the version, the language, and the language left empty. Both operators are checked, as they
    // could disagree.
    for (const auto& other : {Component("Zolva.Compiler", "1.0", "en-us"), Component("zolva.compiler", "1.1", "en-us"),
                              Component("zolva.compiler", "1.0", "de-de"), Component("zolva.compiler", "1.0")}) {
        SCOPED_TRACE(other->StringIndex().toStdString());
        EXPECT_FALSE(*model == *other);
        EXPECT_TRUE(*model != *other);
    }
}

TEST_F(UIModelsTest, ModelsMadeWithOnlyAParentAreEmpty)
{
    // Owns the models created with new below and deletes them when the test ends, so the test does
    // not delete them itself.
    QObject parent;
    auto* component = new ComponentUIModel(&parent);
    EXPECT_EQ(component->parent(), &parent);
    EXPECT_EQ(component->GetName(), "");
    EXPECT_EQ(component->GetVersion(), "");
    EXPECT_EQ(component->GetWhatsIncludedTitle(), "");
    EXPECT_EQ(component->GetHtmlDescription(), "");
    EXPECT_EQ(component->GetInclusiveInstalledSize(), Core::Utils::Conversion::SizeToString(0));
    EXPECT_EQ(component->GetInclusiveDownloadedSize(), "0 Bytes");
    // An empty id, then the text of a default version, and no language part; a model without an
    // index still gives a string rather than failing.
    EXPECT_EQ(component->StringIndex(), ",v=" + Core::Version().ToString());
    EXPECT_FALSE(component->IsMutuallyExclusive());
    for (DependencyType type : {DependencyType::recommended, DependencyType::required, DependencyType::optional}) {
        EXPECT_TRUE(component->GetDependencyList(type).isEmpty());
    }

    // The line expected at the end is written at debug level and would not be logged without this.
    Core::Log::SetDebugLogLevel(true);
    auto* product = new ProductUIModel(&parent);
    EXPECT_EQ(product->parent(), &parent);
    EXPECT_EQ(product->GetName(), "");
    EXPECT_EQ(product->GetVersion(), "");
    EXPECT_EQ(product->GetIcon(), "");
    EXPECT_EQ(product->GetIconScaleFactor(), 0);
    EXPECT_TRUE(product->GetCliLinks().isEmpty());
    EXPECT_TRUE(product->GetComponents().isEmpty());
    EXPECT_EQ(product->GetAvailableUpdate(), nullptr);
    const qsizetype mark = Mark();
    // Such a product has no variables manager. Asking for the link still works: the result is
    // empty and the log says that the manager is missing.
    EXPECT_TRUE(product->GetGetStartedLink().isEmpty());
    EXPECT_EQ(LevelSince(mark, "DEBUG"),
              QStringList{"Resolving local getting started link '' result '<metavarsPtr is NULL>'"});
}

TEST_F(UIModelsTest, LinksAreListedByTitleWithTheLastUrlOfATitleAndWithoutTheGetStartedLink)
{
    // The two links titled "Release notes" come with different ids and urls and are not next to
    // each other, so it shows that the title decides and the later url wins, leaving four titles,
    // one of which is the get-started link.
    const auto product = Product({Link("notes", "Release notes", "https://zolva.example/notes-old"),
                                  Link("gettingstarted", "Getting started", "https://zolva.example/start"),
                                  Link("docs", "Documentation", "https://zolva.example/docs"),
                                  Link("api", "api reference", "https://zolva.example/api"),
                                  Link("notes2", "Release notes", "https://zolva.example/notes")});

    // The order is by character code, so capitals come before small letters and "api reference"
    // ends up last.
    EXPECT_EQ(product->GetCliLinks(),
              (QStringList{"Documentation: https://zolva.example/docs", "Release notes: https://zolva.example/notes",
                           "api reference: https://zolva.example/api"}));
    EXPECT_EQ(product->GetHtmlLinks(), (QStringList{"<a href=\"https://zolva.example/docs\">Documentation</a>",
                                                    "<a href=\"https://zolva.example/notes\">Release notes</a>",
                                                    "<a href=\"https://zolva.example/api\">api reference</a>"}));
    // The get-started link is left out of both lists but stays reachable under its id, in contrast
    // to the others.
    EXPECT_EQ(product->GetRemoteLinkById("gettingstarted"), QUrl("https://zolva.example/start"));
    EXPECT_EQ(product->GetGetStartedLink(), QUrl("https://zolva.example/start"));
    // Looked up by title: the ids of ordinary links are not kept.
    EXPECT_EQ(product->GetRemoteLinkById("Documentation"), QUrl("https://zolva.example/docs"));
    EXPECT_TRUE(product->GetRemoteLinkById("docs").isEmpty());
    // The title of the get-started link does not find it, so a caller has to use the fixed id.
    EXPECT_TRUE(product->GetRemoteLinkById("Getting started").isEmpty());
}

TEST_F(UIModelsTest, WithoutAGetStartedUrlTheLocalFileResolvedThroughTheVariablesIsUsed)
{
    // The test reads the debug line about resolving, so debug logging has to be on before the
    // links are asked for.
    Core::Log::SetDebugLogLevel(true);
    variables.SetVariable("DocsDir", "/opt/zolva/docs");
    struct Case {
        const char* name;
        QList<DataModel::LinkResource> links;
        QUrl expected;
        // The one debug line expected: the file name as given, then what the variables made of it.
        // It is written even when there is no file name at all.
        const char* line;
    };
    // In the second case [DocsDir]/start.html becomes /opt/zolva/docs/start.html and then a file
    // url. In the last one the later link replaces the earlier as a whole: its empty url is not
    // filled from the first link, so the local file is used although a url was once given.
    const Case cases[] = {
        {"no get-started link",
         {Link("docs", "Documentation", "https://zolva.example/docs")},
         QUrl(),
         "Resolving local getting started link '' result ''"},
        {"a file name only",
         {Link("gettingstarted", "Getting started", "", "[DocsDir]/start.html")},
         QUrl::fromLocalFile("/opt/zolva/docs/start.html"),
         "Resolving local getting started link '[DocsDir]/start.html' result '/opt/zolva/docs/start.html'"},
        {"a name without value stays",
         {Link("gettingstarted", "Getting started", "", "[Missing]/start.html")},
         QUrl::fromLocalFile("[Missing]/start.html"),
         "Resolving local getting started link '[Missing]/start.html' result '[Missing]/start.html'"},
        {"the later get-started link wins",
         {Link("gettingstarted", "Getting started", "https://zolva.example/start"),
          Link("gettingstarted", "Getting started", "", "[DocsDir]/index.html")},
         QUrl::fromLocalFile("/opt/zolva/docs/index.html"),
         "Resolving local getting started link '[DocsDir]/index.html' result '/opt/zolva/docs/index.html'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto product = Product(c.links);
        const qsizetype mark = Mark();
        EXPECT_EQ(product->GetGetStartedLink(), c.expected);
        EXPECT_EQ(LevelSince(mark, "DEBUG"), QStringList{c.line});
        EXPECT_TRUE(product->GetCliLinks().filter("Getting started").isEmpty());
    }
}

TEST_F(UIModelsTest, AProductShowsItsTextsTheIndexVersionWhenNotUniqueAndKeepsItsUpdateAndComponents)
{
    const QList<std::shared_ptr<ComponentUIModel>> components{Component("zolva.compiler"), Component("zolva.tools")};
    const auto product = Product({}, components);
    EXPECT_EQ(product->GetName(), "Zolva Suite");
    EXPECT_EQ(product->GetIcon(), "qrc:/icons/suite.png");
    EXPECT_EQ(product->GetIconScaleFactor(), 2);
    EXPECT_EQ(product->GetDescription(), "<p>The suite</p>");
    EXPECT_EQ(product->GetWhatsIncludedTitle(), "What the suite holds");
    EXPECT_EQ(product->GetIndex(), (Index{"zolva.suite", Core::Version("2024.1"), "en-us"}));
    EXPECT_EQ(product->GetComponents(), components);
    // The text version is shown while it is enough to tell products apart. Once it is marked as
    // not unique the index version takes its place, and clearing the mark brings the text back, so
    // the switch loses nothing.
    EXPECT_EQ(product->GetVersion(), "2024 Update 1");
    product->SetVersionNotUnique(true);
    EXPECT_EQ(product->GetVersion(), "2024.1");
    product->SetVersionNotUnique(false);
    EXPECT_EQ(product->GetVersion(), "2024 Update 1");

    auto update = std::make_shared<ProductUIModel>(
        Index{"zolva.suite", Core::Version("2024.2"), "en-us"}, "Zolva Suite", "2024 Update 2", "", 1, "", "",
        QList<DataModel::LinkResource>{}, QList<std::shared_ptr<ComponentUIModel>>{}, variables);
    // A QPointer turns null when its object is destroyed and does not keep it alive, so it can
    // tell whether the product holds the update.
    const QPointer<ProductUIModel> watched = update.get();
    product->SetAvailableUpdate(update);
    // Gives up the test's own reference; from here on the update exists only if the product shares
    // its ownership.
    update.reset();
    ASSERT_FALSE(watched.isNull());
    EXPECT_EQ(product->GetAvailableUpdate(), watched.data());
    EXPECT_EQ(product->GetAvailableUpdate()->GetVersion(), "2024 Update 2");
    // A product without a what's-included title has no fallback.
    const ProductUIModel untitled(product->GetIndex(), "Zolva Suite", "", "", 1, "", "", {}, {}, variables);
    EXPECT_EQ(untitled.GetWhatsIncludedTitle(), "");
}

TEST_F(UIModelsTest, ModelsMadeFromAPackageOutliveIt)
{
    Testing::TrustTestRoot();
    auto root = std::make_shared<MetaVariables::MetaVariablesManager>();
    // Both models are declared outside the block and filled inside it, so the package, its
    // manifest entry and the written files are gone when the expectations run.
    std::shared_ptr<ComponentUIModel> component;
    std::unique_ptr<ProductUIModel> product;
    {
        const Testing::TestPackage written(Testing::InstallerPackageDescription());
        Package package(written.PackageManifestPath(), root);
        std::shared_ptr<DataModel::UnifiedPackageManifest> entry;
        // The entry is searched by id alone, and its shared pointer is local to the block, so it
        // does not prolong the entry's life beyond the package.
        for (const auto& candidate : package.GetPackages()) {
            if (candidate->GetId() == "zolva.suite") {
                entry = candidate;
            }
        }
        ASSERT_NE(entry, nullptr);
        const DataModel::LocalizedResource resource = entry->GetDisplay().GetLocalizedResource("en-us");
        const Index index{entry->GetId(), entry->GetVersion(), entry->GetLanguage()};
        component = std::make_shared<ComponentUIModel>(index, entry->GetDisplay(), false);
        // The two models are fed differently: the component picks its texts from the whole display
        // by itself, while the product gets finished texts from the en-us resource. The manager
        // passed last belongs to root, which lives outside the block.
        product = std::make_unique<ProductUIModel>(
            index, resource.GetTitle(), resource.GetVersion(), "", 1, resource.GetDescription(),
            resource.GetWhatsIncludedTitle(), package.GetProductLinks(entry->GetId(), entry->GetVersion(), "en-us"),
            QList<std::shared_ptr<ComponentUIModel>>{component}, *root);
    }
    EXPECT_EQ(component->GetName(), "Zolva Suite");
    EXPECT_EQ(component->GetVersion(), "2024.1");
    EXPECT_EQ(component->StringIndex(), "zolva.suite,v=2024.1,l=en-us");
    EXPECT_EQ(product->GetName(), "Zolva Suite");
    // The package returned two links for the suite; the list shows one, because the get-started
    // link is kept apart and read through its own getter.
    EXPECT_EQ(product->GetCliLinks(), QStringList{"Release notes: https://zolva.example/notes"});
    EXPECT_EQ(product->GetGetStartedLink(), QUrl("https://zolva.example/start"));
}

// Hands a model to QML as the presenter does, through an invokable method.
class ModelSource : public QObject {
    Q_OBJECT
public:
    // Returning the object from an invokable method is what makes the engine consider taking it
    // over; setting it as a property of the engine would not test that path. The class is declared
    // in a source file, so the moc output has to be included at the end.
    Q_INVOKABLE QObject* Model() const { return model; }
    // Not owned. The test puts a new model here for each constructor.
    QObject* model = nullptr;
};

TEST_F(UIModelsTest, ModelsOfEveryConstructorStayOwnedByCppOnceQmlHasThem)
{
    QObject parent;
    // Functions rather than finished objects, so each model is created, shown to the engine and
    // released within its own round. Each constructor of both models is listed once with and once
    // without a parent where it takes one, as each has to set the ownership itself.
    const std::vector<std::pair<const char*, std::function<QObject*()>>> makers{
        {"component",
         [] {
             return new ComponentUIModel({"zolva.c", Core::Version("1.0"), ""}, {}, false);
         }},
        {"component with parent",
         [&] {
             return new ComponentUIModel({"zolva.c", Core::Version("1.0"), ""}, {}, false, &parent);
         }},
        {"component of the parent only", [&] { return new ComponentUIModel(&parent); }},
        {"component without anything", [] { return new ComponentUIModel(); }},
        {"product", [this] { return new ProductUIModel({}, "", "", "", 1, "", "", {}, {}, variables); }},
        {"product with parent",
         [&] { return new ProductUIModel({}, "", "", "", 1, "", "", {}, {}, variables, &parent); }},
        {"product of the parent only", [&] { return new ProductUIModel(&parent); }},
        {"product without anything", [] { return new ProductUIModel(); }},
    };
    QJSEngine engine;
    ModelSource source;
    engine.globalObject().setProperty("source", engine.newQObject(&source));
    for (const auto& [name, make] : makers) {
        SCOPED_TRACE(name);
        QObject* model = make();
        // A model with a parent is deleted by that parent, so it must not get a second owner here;
        // one without a parent is deleted at the end of its round.
        const std::unique_ptr<QObject> owned(model->parent() ? nullptr : model);
        // Checked before the engine has seen the model, so the setting is known to come from the
        // constructor and not from the call below.
        EXPECT_EQ(QJSEngine::objectOwnership(model), QJSEngine::CppOwnership);
        source.model = model;
        // An object an invokable method returns becomes the engine's unless
        // its ownership was set explicitly.
        const QJSValue seen = engine.evaluate("source.Model()");
        ASSERT_FALSE(seen.isError()) << seen.toString().toStdString();
        EXPECT_EQ(seen.toQObject(), model);
        EXPECT_EQ(QJSEngine::objectOwnership(model), QJSEngine::CppOwnership);
    }
}

QStringList Invokables(const QMetaObject& meta)
{
    QStringList signatures;
    // Starting at the offset skips what is inherited from QObject, so the result holds only what
    // the class itself declares, in the order of declaration.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        // Signals and slots have other method types and are passed over, which leaves the public
        // invokable methods.
        if (method.methodType() == QMetaMethod::Method && method.access() == QMetaMethod::Public) {
            QString signature = QString::fromLatin1(method.methodSignature());
            // The signature holds types only, so parameter names are added after a space, as in
            // "GetRemoteLinkById(QString) linkId". A renamed parameter thus changes the result
            // too.
            if (!method.parameterNames().isEmpty()) {
                signature += " " + QString::fromLatin1(method.parameterNames().join(','));
            }
            signatures << signature;
        }
    }
    return signatures;
}

TEST_F(UIModelsTest, QmlSeesTheInvokableMethodsInOrderAndNothingElse)
{
    // The lists are compared with their order, so adding, removing, renaming or moving an
    // invokable method fails here and has to be a deliberate change.
    EXPECT_EQ(
        Invokables(ComponentUIModel::staticMetaObject),
        (QStringList{"GetName()", "GetVersion()", "GetInclusiveInstalledSize()", "GetInclusiveDownloadedSize()",
                     "GetHtmlDescription()", "GetWhatsIncludedTitle()", "StringIndex()", "IsMutuallyExclusive()"}));
    EXPECT_EQ(Invokables(ProductUIModel::staticMetaObject),
              (QStringList{"GetName()", "GetVersion()", "GetIcon()", "GetIconScaleFactor()", "GetDescription()",
                           "GetWhatsIncludedTitle()", "GetCliLinks()", "GetHtmlLinks()",
                           "GetRemoteLinkById(QString) linkId", "GetLocalGetStartedLink()", "GetGetStartedLink()"}));
    for (const QMetaObject* meta : {&ComponentUIModel::staticMetaObject, &ProductUIModel::staticMetaObject}) {
        SCOPED_TRACE(meta->className());
        // Equal count and offset mean that the class adds no property of its own to those it
        // inherits.
        EXPECT_EQ(meta->propertyCount(), meta->propertyOffset());
        // Every method the class adds must be one of the listed invokables. A new signal or slot
        // raises the left side only and is caught this way.
        EXPECT_EQ(meta->methodCount() - meta->methodOffset(), static_cast<int>(Invokables(*meta).size()));
    }
}

TEST_F(UIModelsTest, ABaseInfoCopiesItsThreeValues)
{
    const ComponentBaseInfo empty;
    EXPECT_EQ(empty.GetIndex(), Index());
    EXPECT_EQ(empty.GetComponentName(), "");
    EXPECT_FALSE(empty.IsComponentInstalled());

    ComponentBaseInfo info({"zolva.compiler", Core::Version("1.0"), "en-us"}, "Zolva Compiler", true);
    // Built empty and assigned afterwards, so the assignment operator is exercised and not the
    // copy constructor.
    ComponentBaseInfo copy;
    copy = info;
    // Assigning through a reference makes it a self-assignment that compilers do not warn about;
    // the values have to survive it.
    const ComponentBaseInfo& self = info;
    info = self;
    for (const ComponentBaseInfo* shown : {&info, &copy}) {
        EXPECT_EQ(shown->GetIndex(), (Index{"zolva.compiler", Core::Version("1.0"), "en-us"}));
        EXPECT_EQ(shown->GetComponentName(), "Zolva Compiler");
        EXPECT_TRUE(shown->IsComponentInstalled());
    }
}

} // namespace
} // namespace ZolvaInstaller::InstallClient

#include "ui_models_test.moc"
