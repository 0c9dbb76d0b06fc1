/*
 * Checks how the manager finds, stores and forgets values, both alone and as a child that falls
 * back on a parent. Most cases are rows of a table: arrange prepares a chain of two managers, act
 * does the reads, and one parameterised test compares the answer, the number of searcher runs and
 * the exact log. A read tries the manager's own value, then the searcher bound to the name unless
 * it is only a lookup, and turns to the parent when neither applies. The separate tests at the end
 * cover exceptions, the lifetime of a running searcher and values whose brackets are not expanded.
 */
#include "metavariables/meta_variables_manager.h"

#include "core/core_exception.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/recording_searcher.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ZolvaInstaller;
using MetaVariables::MetaVariablesManager;
using Testing::Always;
using Testing::RecordingSearcher;

namespace {

// A root manager with one child; the child is what most cases read.
struct Chain {
    std::shared_ptr<MetaVariablesManager> root = std::make_shared<MetaVariablesManager>();
    // Takes the root as its parent, so root has to be declared, and thus built, first.
    std::shared_ptr<MetaVariablesManager> child = std::make_shared<MetaVariablesManager>(root);
    // Stays null in cases without a searcher; the test then expects a run count of -1.
    std::shared_ptr<RecordingSearcher> searcher;

    // Registers the case's searcher on `manager`.
    void Bind(MetaVariablesManager& manager, const QList<QString>& names, RecordingSearcher::Answer answer,
              bool updatable = false)
    {
        // The searcher is kept here as well as in the manager, so its runs can still be read after
        // its binding is gone.
        searcher = std::make_shared<RecordingSearcher>(&manager, names, std::move(answer), updatable);
        manager.AddSearcher(searcher);
    }
};

// An info line of the manager as the log shows it.
QString M(const QString& text)
{
    return "MESSAGE <MetaVariablesManager> " + text;
}

// The line that opens each GetValue. A read that moves on to the parent logs it twice, once per
// manager, and the flag shown is the one that manager received.
QString Requested(const QString& name, bool onlyLookup)
{
    return M(QString("Requested value for '%1' (onlyLookup==%2).")
                 .arg(name, onlyLookup ? QStringLiteral("True") : QStringLiteral("False")));
}

// Turns a hash into one comparable text. Hash order is not fixed, so the pairs are sorted: T=t and
// S=s give "S=s;T=t".
QString SettingsText(const QHash<QString, QString>& settings)
{
    QStringList pairs;
    for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
        pairs.append(it.key() + "=" + it.value());
    }
    pairs.sort();
    return pairs.join(';');
}

// One row of the table. The fields from anyOrder on have defaults, so a row may end after its log.
struct LookupCase {
    const char* title;
    // Prepares the chain; what it logs is not checked.
    std::function<void(Chain&)> arrange;
    // The steps whose log lines are checked; returns the answer to check.
    std::function<QVariant(Chain&)> act;
    // Compared by validity and type as well as by value, so an empty text, false and an invalid
    // variant are three different answers.
    QVariant expected;
    // Runs of the case's searcher during arrange and act; -1 without one.
    int searcherRuns;
    QStringList log;
    // Searcher results arrive in hash order: compare the lines as a set.
    bool anyOrder = false;
    // Runs after the other checks, so it may read on without upsetting the run count or the log.
    std::function<void(Chain&)> verify = {};
};

// GoogleTest finds this overload by the argument's type and prints the title in place of the
// object's raw bytes.
void PrintTo(const LookupCase& test, std::ostream* out)
{
    *out << test.title;
}

// The functions are only stored here and run inside the test, so no manager is used while static
// objects are being built. The expected log lines, in contrast, are put together at that time.
const LookupCase kLookupCases[] = {
    {"UnknownNameAtRoot",
     [](Chain&) {},
     [](Chain& c) { return c.root->GetValue("A", false); },
     QVariant(),
     -1,
     {Requested("A", false),
      M("Var 'A' is not defined. Searcher is not set. Parent is not set. Returning empty value.")}},
    {"UnknownNameAtRootLookupOnly",
     [](Chain&) {},
     [](Chain& c) { return c.root->GetValue("A", true); },
     QVariant(),
     -1,
     {Requested("A", true), M("Value for 'A' variable is not defined.")}},
    {"OwnEmptyTextHidesParent",
     [](Chain& c) {
         c.root->SetVariable("A", QString("p"));
         // An empty text is a valid variant, so it counts as defined and stops the search before
         // the parent's "p".
         c.child->SetVariable("A", QString(""));
     },
     [](Chain& c) { return c.child->GetValue("A", false); },
     QVariant(QString("")),
     -1,
     {Requested("A", false), M("Returning previously defined value ''")}},
    {"OwnFalseIsAValue",
     [](Chain& c) {
         c.root->SetVariable("A", true);
         // False is a value too; a test for truth instead of validity would wrongly move on to the
         // parent's true.
         c.child->SetVariable("A", false);
     },
     [](Chain& c) { return c.child->GetValue("A", true); },
     QVariant(false),
     -1,
     {Requested("A", true), M("Returning previously defined value 'false'")}},
    {"NamesAreCaseSensitive",
     [](Chain& c) { c.root->SetVariable("a", 1); },
     [](Chain& c) { return c.root->GetValue("A", false); },
     QVariant(),
     -1,
     {Requested("A", false),
      M("Var 'A' is not defined. Searcher is not set. Parent is not set. Returning empty value.")}},
    {"LookupOnlySkipsOwnSearcherAndAsksParent",
     [](Chain& c) {
         c.root->SetVariable("A", QString("p"));
         // Were this searcher run, the answer would be "s". Getting "p" with 0 runs shows that a
         // lookup passes over the binding.
         c.Bind(*c.child, {"A"}, Always({{"A", QString("s")}}));
     },
     [](Chain& c) { return c.child->GetValue("A", true); },
     QVariant(QString("p")),
     0,
     {Requested("A", true), M("Value for 'A' variable is not defined."),
      M("Moving to look for 'A' in the parent environment (only lookup)."), Requested("A", true),
      M("Returning previously defined value 'p'")}},
    {"LookupOnlyNeverRunsParentSearcher",
     [](Chain& c) {
         // The lookup-only flag travels to the parent, so the root's searcher stays idle as well
         // and the answer is invalid.
         c.Bind(*c.root, {"A"}, Always({{"A", QString("r")}}));
     },
     [](Chain& c) { return c.child->GetValue("A", true); },
     QVariant(),
     0,
     {Requested("A", true), M("Value for 'A' variable is not defined."),
      M("Moving to look for 'A' in the parent environment (only lookup)."), Requested("A", true),
      M("Value for 'A' variable is not defined.")}},
    {"OwnSearcherBeforeParentAndValueKept",
     [](Chain& c) {
         c.root->SetVariable("A", QString("p"));
         c.Bind(*c.child, {"A"}, Always({{"A", QString("s")}}));
     },
     [](Chain& c) {
         // This read runs the searcher and stores "s"; the next one finds the stored value, which
         // is why one run is expected for two reads.
         c.child->GetValue("A", false);
         return c.child->GetValue("A", false);
     },
     QVariant(QString("s")),
     1,
     {Requested("A", false), M("Value is not defined, executing searcher 'RecordingSearcher'"),
      M("Defining 'A' = 's' returned by the searcher"), M("Setting value 's' for variable 'A'"), Requested("A", false),
      M("Returning previously defined value 's'")}},
    {"TwoNamesFromOneRunAreBothStored",
     [](Chain& c) {
         c.Bind(*c.child, {"A", "B"}, Always({{"A", QString("a")}, {"B", QString("b")}}));
         // Done during arrange, so the checked log starts with the read of B, which is already
         // stored and needs no second run.
         c.child->GetValue("A", false);
     },
     [](Chain& c) { return c.child->GetValue("B", false); },
     QVariant(QString("b")),
     1,
     {Requested("B", false), M("Returning previously defined value 'b'")}},
    {"SearcherFindingNothingRunsAgainAndParentIsNotAsked",
     [](Chain& c) {
         c.root->SetVariable("A", QString("p"));
         // The searcher answers with no entries at all. The name stays bound to it, so each read
         // runs it again and the parent's "p" is never reached.
         c.Bind(*c.child, {"A"}, Always({}));
     },
     [](Chain& c) {
         c.child->GetValue("A", false);
         return c.child->GetValue("A", false);
     },
     QVariant(),
     2,
     {Requested("A", false), M("Value is not defined, executing searcher 'RecordingSearcher'"), Requested("A", false),
      M("Value is not defined, executing searcher 'RecordingSearcher'")}},
    {"SearcherAnsweringNullLeavesNameUnset",
     [](Chain& c) {
         c.root->SetVariable("A", QString("p"));
         // Unlike an empty answer, a null value for the name is logged as defined and set. It
         // still leaves the name without a value, and the parent is not asked.
         c.Bind(*c.child, {"A"}, Always({{"A", QVariant()}}));
     },
     [](Chain& c) { return c.child->GetValue("A", false); },
     QVariant(),
     1,
     {Requested("A", false), M("Value is not defined, executing searcher 'RecordingSearcher'"),
      M("Defining 'A' = '' returned by the searcher"), M("Setting value '' for variable 'A'")},
     false,
     [](Chain& c) {
         // Still bound: the next read runs the searcher again.
         EXPECT_FALSE(c.child->GetValue("A", false).isValid());
         // One run from act and one from the read just above.
         EXPECT_EQ(c.searcher->Runs(), 2);
     }},
    {"ExtraNameIsBoundWithTheRequestedFlags",
     [](Chain& c) {
         // The searcher is registered for A alone but also answers X. The manager stores X too and
         // ties it to the same searcher.
         c.Bind(*c.child, {"A"}, Always({{"A", QString("a")}, {"X", QString("x")}}), true);
         c.child->GetValue("A", false);
         // Empties both A and X, since X took over the updatable flag. The read of X in act then
         // causes the second run, which answers both names in either order.
         c.child->ClearUpdatableValues();
     },
     [](Chain& c) { return c.child->GetValue("X", false); },
     QVariant(QString("x")),
     2,
     {Requested("X", false), M("Value is not defined, executing searcher 'RecordingSearcher'"),
      M("Defining 'A' = 'a' returned by the searcher"), M("Setting value 'a' for variable 'A'"),
      M("Defining 'X' = 'x' returned by the searcher"), M("Setting value 'x' for variable 'X'")},
     true,
     [](Chain& c) {
         const MetaVariables::MetaVariableValue entry = c.child->GetVariables().value("X");
         EXPECT_EQ(entry.searcher, c.searcher);
         EXPECT_TRUE(entry.updatable);
         EXPECT_FALSE(entry.setting);
     }},
    {"ParentSearcherResultStaysInParent",
     [](Chain& c) {
         // The searcher is bound in the root, so the value it finds for the child's read is stored
         // there and not copied into the child.
         c.Bind(*c.root, {"A"}, Always({{"A", 7}}));
     },
     [](Chain& c) { return c.child->GetValue("A", false); },
     QVariant(7),
     1,
     {Requested("A", false), M("Var 'A' is not defined, moving to look in the parent environment"),
      Requested("A", false), M("Value is not defined, executing searcher 'RecordingSearcher'"),
      M("Defining 'A' = '7' returned by the searcher"), M("Setting value '7' for variable 'A'")},
     false,
     [](Chain& c) {
         EXPECT_FALSE(c.child->GetVariables().contains("A"));
         EXPECT_EQ(c.root->GetVariables().value("A").value, QVariant(7));
     }},
    {"AddSearcherUnsetsADirectValue",
     [](Chain& c) {
         c.root->SetVariable("A", QString("p"));
         c.child->SetVariable("A", QString("direct"));
     },
     [](Chain& c) {
         // Registered in act so that its log line is checked: binding a name sets it to null,
         // which drops "direct". The read then runs the searcher and does not fall through to "p".
         c.Bind(*c.child, {"A"}, Always({{"A", QString("s")}}));
         return c.child->GetValue("A", false);
     },
     QVariant(QString("s")),
     1,
     {M("Setting value '' for variable 'A'"), Requested("A", false),
      M("Value is not defined, executing searcher 'RecordingSearcher'"),
      M("Defining 'A' = 's' returned by the searcher"), M("Setting value 's' for variable 'A'")}},
    {"LastSearcherAddedWinsAName",
     [](Chain& c) {
         // Registered for the same name before the second searcher, which then takes over the
         // binding. The lookup in act runs neither of them.
         auto first =
             std::make_shared<RecordingSearcher>(c.child.get(), QList<QString>{"A"}, Always({{"A", QString("first")}}));
         c.child->AddSearcher(first);
         c.Bind(*c.child, {"A"}, Always({{"A", QString("second")}}));
     },
     [](Chain& c) { return c.child->GetValue("A", true); },
     QVariant(),
     0,
     {Requested("A", true), M("Value for 'A' variable is not defined."),
      M("Moving to look for 'A' in the parent environment (only lookup)."), Requested("A", true),
      M("Value for 'A' variable is not defined.")},
     false,
     [](Chain& c) {
         // A full read now shows which searcher holds the name.
         EXPECT_EQ(c.child->GetValue("A", false), QVariant(QString("second")));
         EXPECT_EQ(c.searcher->Runs(), 1);
     }},
    {"ClearUpdatableValuesRunsUpdatableSearchersAgain",
     [](Chain& c) {
         c.Bind(
             *c.child, {"U"},
             [&c](const QString&) {
                 // The current run is already counted when the answer is made, so the first run
                 // gives u1 and the second u2. The searcher field is filled by Bind before a read
                 // can get here.
                 return QHash<QString, QVariant>{{"U", QString("u%1").arg(c.searcher->Runs())}};
             },
             true);
         c.child->SetVariable("K", QString("kept"));
         c.root->SetVariable("P", QString("parent"));
         // The fourth argument marks the value as updatable. It has no searcher to fetch it again,
         // so clearing removes it for good.
         c.child->SetVariable("P", QString("own"), {}, true);
         // Stores u1 before act, so that the u2 read after clearing can only come from a second
         // run.
         EXPECT_EQ(c.child->GetValue("U", false), QVariant(QString("u1")));
     },
     [](Chain& c) {
         c.child->ClearUpdatableValues();
         return c.child->GetValue("U", false);
     },
     QVariant(QString("u2")),
     2,
     {Requested("U", false), M("Value is not defined, executing searcher 'RecordingSearcher'"),
      M("Defining 'U' = 'u2' returned by the searcher"), M("Setting value 'u2' for variable 'U'")},
     false,
     [](Chain& c) {
         EXPECT_EQ(c.child->GetValue("K", false), QVariant(QString("kept")));
         // An updatable value without searcher is gone; the parent answers.
         EXPECT_EQ(c.child->GetValue("P", false), QVariant(QString("parent")));
         EXPECT_TRUE(c.child->GetVariables().value("U").updatable);
     }},
    {"ClearUpdatableValuesLeavesTheParent",
     [](Chain& c) { c.root->SetVariable("A", QString("r"), {}, true); },
     [](Chain& c) {
         // Clearing works on this manager alone; the root's value is updatable too and must
         // survive.
         c.child->ClearUpdatableValues();
         return c.root->GetValue("A", true);
     },
     QVariant(QString("r")),
     -1,
     {Requested("A", true), M("Returning previously defined value 'r'")}},
    {"SettingsAreOwnNamesWithTheFlagAndRunSearchers",
     [](Chain& c) {
         // The fifth argument marks a setting. This one belongs to the root, so the child's
         // settings leave it out.
         c.root->SetVariable("R", QString("root"), {}, false, true);
         c.child->SetVariable("S", QString("s"), {}, false, true);
         // Without the setting flag, so it is missing from the result as well.
         c.child->SetVariable("N", QString("n"));
         // Made with no names of its own and never passed to AddSearcher: the binding for T comes
         // from the SetVariable call that follows, which can carry the setting flag.
         c.searcher =
             std::make_shared<RecordingSearcher>(c.child.get(), QList<QString>{}, Always({{"T", QString("t")}}));
         // A null value together with a searcher means bound but not yet found, so GetSettings has
         // to run the searcher to get "t".
         c.child->SetVariable("T", QVariant(), c.searcher, false, true);
     },
     [](Chain& c) { return QVariant(SettingsText(c.child->GetSettings())); },
     QVariant(QString("S=s;T=t")),
     1,
     {Requested("S", false), M("Returning previously defined value 's'"), Requested("T", false),
      M("Value is not defined, executing searcher 'RecordingSearcher'"),
      M("Defining 'T' = 't' returned by the searcher"), M("Setting value 't' for variable 'T'")},
     true},
    {"UnsetRemovesTheBinding",
     [](Chain& c) {
         c.root->SetVariable("A", QString("p"));
         c.Bind(*c.child, {"A"}, Always({{"A", QString("s")}}));
     },
     [](Chain& c) {
         // Takes away the searcher along with the value, so the name is unknown to the child and
         // the parent answers. Compare the rows where a searcher finds nothing: there the binding
         // remains and blocks the parent.
         c.child->UnsetVariable("A");
         return c.child->GetValue("A", false);
     },
     QVariant(QString("p")),
     0,
     {M("Unsetting value for variable 'A'"), Requested("A", false),
      M("Var 'A' is not defined, moving to look in the parent environment"), Requested("A", false),
      M("Returning previously defined value 'p'")}},
};

class ManagerLookup : public Testing::LogLinesTest, public ::testing::WithParamInterface<LookupCase> {};

// Runs one row. The mark lies between arrange and act, which keeps the log of the preparation out
// of the comparison, while the run count covers both steps.
TEST_P(ManagerLookup, AnswersAndLogs)
{
    const LookupCase& test = GetParam();
    Chain chain;
    test.arrange(chain);
    const qsizetype mark = Mark();
    const QVariant answer = test.act(chain);

    EXPECT_EQ(answer.isValid(), test.expected.isValid());
    // Equality between variants can ignore a difference in numeric type, so an int 7 and a long 7
    // might pass without this.
    EXPECT_EQ(answer.typeId(), test.expected.typeId());
    EXPECT_EQ(answer, test.expected);
    EXPECT_EQ(chain.searcher ? chain.searcher->Runs() : -1, test.searcherRuns);

    QStringList logged = LinesSince(mark);
    QStringList expected = test.log;
    // Both sides are sorted, so the order is ignored but a missing or repeated line still fails.
    if (test.anyOrder) {
        logged.sort();
        expected.sort();
    }
    EXPECT_EQ(logged, expected);
    if (test.verify) {
        test.verify(chain);
    }
}

// The title becomes part of the test's name, so titles must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ManagerLookup, ::testing::ValuesIn(kLookupCases),
                         [](const auto& info) { return std::string(info.param.title); });

// The searcher throws on its first run and answers on its second. The second read reaches it only
// if the exception left the binding in place.
TEST(Manager, SearcherExceptionPassesThroughAndLeavesNameBound)
{
    auto manager = std::make_shared<MetaVariablesManager>();
    int runs = 0;
    auto searcher = std::make_shared<RecordingSearcher>(manager.get(), QList<QString>{"A"}, [&runs](const QString&) {
        if (++runs == 1) {
            throw Core::CoreException("searcher broke");
        }
        return QHash<QString, QVariant>{{"A", QString("a")}};
    });
    manager->AddSearcher(searcher);
    EXPECT_THROW(manager->GetValue("A", false), Core::CoreException);
    EXPECT_EQ(manager->GetValue("A", false), QVariant(QString("a")));
    // One run that threw and one that answered: the failure was not stored as a result.
    EXPECT_EQ(runs, 2);
}

TEST(Manager, SearcherMayReplaceItsOwnBindingWhileRunning)
{
    // The entry that holds the searcher is overwritten during Execute; the
    // searcher must live until it returns.
    auto manager = std::make_shared<MetaVariablesManager>();
    // Observes the searcher without keeping it alive.
    std::weak_ptr<RecordingSearcher> watch;
    {
        // The inner scope ends this owner, leaving the manager's binding as the last one. The
        // function captures the manager's pointer by reference; a copy would make manager and
        // searcher own each other, and neither would be freed.
        auto searcher =
            std::make_shared<RecordingSearcher>(manager.get(), QList<QString>{"A"}, [&manager](const QString&) {
                manager->SetVariable("A", QString("direct"));
                // Answers B and not A, so the value set directly for A stands, while B becomes a
                // new binding to the searcher.
                return QHash<QString, QVariant>{{"B", QString("b")}};
            });
        watch = searcher;
        manager->AddSearcher(searcher);
    }
    // The answer is what A holds after the run, although the searcher did not return A.
    EXPECT_EQ(manager->GetValue("A", false), QVariant(QString("direct")));
    EXPECT_EQ(manager->GetValue("B", false), QVariant(QString("b")));
    EXPECT_FALSE(watch.expired()); // still bound through B
    manager->UnsetVariable("B");
    // B was the last binding. The manager keeps no other owner of a searcher, so removing the name
    // frees it.
    EXPECT_TRUE(watch.expired());
}

} // namespace

namespace {

// A folder the user chose, a value a searcher found: their brackets are part
// of the text and never read as references, wherever the value is used.
// A packager's value keeps its expansion.
TEST(Manager, LiteralValuesAreInsertedAsWritten)
{
    // The parent defines two of the bracketed names, so a wrong expansion would show: [old] would
    // turn into new and [HostArchitecture] into x64. The third name, [missing], has no value in
    // either manager.
    auto parent = std::make_shared<MetaVariablesManager>();
    parent->SetVariable("HostArchitecture", "x64");
    parent->SetVariable("old", "new");
    MetaVariablesManager manager(parent);
    const struct Case {
        QString folder;
    } cases[] = {{"/home/u/Apps [old]/x"}, {"/home/u/Apps[HostArchitecture]/x"}, {"/home/u/[missing]/x"}};
    for (const Case& c : cases) {
        // Each round overwrites the same name, and the new value is literal again.
        manager.SetLiteralVariable("InstallDir", c.folder);
        bool ok = false;
        // Only the outer reference is replaced. The brackets inside the folder stay, and ok is
        // true even for the folder with [missing].
        EXPECT_EQ(manager.ResolveAllNames("[InstallDir]/bin", ok), c.folder + "/bin");
        EXPECT_TRUE(ok) << c.folder.toStdString();
        EXPECT_TRUE(manager.IsLiteral("InstallDir"));
    }
    // A packager's value, set plainly, is a template as before.
    manager.SetVariable("InstallDir", "/opt/[HostArchitecture]");
    // The literal mark belongs to the value, so a plain set removes it.
    EXPECT_FALSE(manager.IsLiteral("InstallDir"));
    // Resolved in two steps: [InstallDir] gives /opt/[HostArchitecture], whose bracket the parent
    // then fills with x64.
    EXPECT_EQ(manager.ResolveAllNames("[InstallDir]/bin"), "/opt/x64/bin");
    // A literal value of the parent is literal for the child as well.
    parent->SetLiteralVariable("HOME", "/home/[old]");
    EXPECT_EQ(manager.ResolveAllNames("[HOME]/a"), "/home/[old]/a");

    // What a searcher found on the system; a packager's value that a
    // searcher gives keeps its expansion.
    class FoundOnDisk final : public MetaVariables::ISearcher {
    public:
        explicit FoundOnDisk(MetaVariablesManager* manager) : ISearcher(manager, "FoundOnDisk")
        {
            AddSupportedVariables({"Found"}, false);
        }
        QHash<QString, QVariant> Execute(const QString&) override { return {{"Found", QVariant("/srv/[old]")}}; }
        // Makes the manager treat this searcher's answers as literal; the recording searcher
        // further down gives the same text without this.
        bool FindsLiteralValues() const override { return true; }
    };
    manager.AddSearcher(std::make_shared<FoundOnDisk>(&manager));
    // Registering is not enough: the mark comes with the value, once the searcher has run.
    EXPECT_FALSE(manager.IsLiteral("Found")) << "not searched yet";
    // Resolving runs the searcher, so the name turns literal here.
    EXPECT_EQ(manager.ResolveAllNames("[Found]/y"), "/srv/[old]/y");
    EXPECT_TRUE(manager.IsLiteral("Found"));
    manager.AddSearcher(std::make_shared<RecordingSearcher>(&manager, QList<QString>{"Written"},
                                                            Always({{"Written", QVariant("/srv/[old]")}})));
    // The same text as FoundOnDisk gave, but not literal, so [old] is looked up in the parent and
    // becomes new.
    EXPECT_EQ(manager.ResolveAllNames("[Written]/y"), "/srv/new/y");
}

}  // namespace
