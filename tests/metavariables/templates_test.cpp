/*
 * Checks how names in square brackets are replaced by variable values, through ResolveAllNames for
 * one text or a list and through Render. A table of cases runs each text on a child manager whose
 * parent holds the variables, and compares the result, the success flag and the warnings. The
 * tests after it cover the log lines of one call, lists of texts, and searchers that run while a
 * text is being resolved. Throughout, a text that fails comes back unchanged as a whole, while
 * Render throws instead.
 */
#include "metavariables/meta_variables_manager.h"

#include "core/core_exception.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/recording_searcher.h"

#include <gtest/gtest.h>

using namespace ZolvaInstaller;
using MetaVariables::MetaVariablesManager;

namespace {

struct TemplateCase {
    const char* title;
    QString text;
    // Variables of the root manager; the text is resolved on a child of it.
    QList<QPair<QString, QVariant>> variables;
    // For a failing case this is the input itself, without partial replacements: "[A]/[C]" stays
    // as it is even though A has a value.
    QString expected;
    bool ok;
    // The warnings the call writes.
    QStringList warnings;
};

// GoogleTest finds this function by the type of its argument and uses it to print a parameter, so
// a failure shows the title rather than raw bytes.
void PrintTo(const TemplateCase& test, std::ostream* out)
{
    *out << test.title;
}

// The expected warnings of a failed call, in the order they are written. The name is the one at
// which resolving stopped, which may lie deep inside another variable's value.
QStringList CannotResolve(const QString& name, bool looping = false)
{
    QStringList lines{QString("<MetaVariablesManager> Cannot resolve variable '%1'. Resolving stops.").arg(name)};
    if (looping) {
        lines.append("<MetaVariablesManager> Looping detected!");
    }
    return lines;
}

// A name runs from an opening bracket to the next closing one. In "[[A]]" it is therefore "[A",
// and the last bracket stays as text, which gives "y]". A loop is a name met again while its own
// value is still being expanded: from x[A], A leads to [B] and B to -[A], so the warning names A.
// Using a name twice side by side, as in "[A]/[B]" with B = [A], is no loop.
const TemplateCase kTemplateCases[] = {
    {"NoBrackets", "/opt/app", {}, "/opt/app", true, {}},
    {"EmptyText", "", {}, "", true, {}},
    {"EmptyBrackets", "[]", {}, "[]", true, {}},
    {"Unbalanced", "[A", {{"A", "x"}}, "[A", true, {}},
    {"ClosingFirst", "]A[", {{"A", "x"}}, "]A[", true, {}},
    {"Single", "[A]", {{"A", "x"}}, "x", true, {}},
    {"Repeated", "[A]/[A]", {{"A", "x"}}, "x/x", true, {}},
    {"Several",
     "[Dir]/[Sub]/file.[Ext]",
     {{"Dir", "/opt"}, {"Sub", "app"}, {"Ext", "txt"}},
     "/opt/app/file.txt",
     true,
     {}},
    {"NameKeepsSpaces", "[My Dir]", {{"My Dir", "/d"}}, "/d", true, {}},
    {"SurroundingSpacesAreOtherName", "[ A ]", {{"A", "x"}}, "[ A ]", false, CannotResolve(" A ")},
    {"InnerOpeningBracketIsPartOfName", "[[A]]", {{"A", "x"}}, "[[A]]", false, CannotResolve("[A")},
    {"InnerOpeningBracketName", "[[A]]", {{"[A", "y"}}, "y]", true, {}},
    {"EmptyValue", "x[A]y", {{"A", ""}}, "xy", true, {}},
    {"NumberAndBoolean", "[N]-[B]", {{"N", 5}, {"B", true}}, "5-true", true, {}},
    {"Nested", "[A]", {{"A", "[B]"}, {"B", "y"}}, "y", true, {}},
    {"NestedTwice", "<[A]>", {{"A", "[B]/[B]"}, {"B", "[C]"}, {"C", "z"}}, "<z/z>", true, {}},
    {"SiblingUsesAnExpandedName", "[A]/[B]", {{"A", "a"}, {"B", "[A]"}}, "a/a", true, {}},
    {"SharedInnerName", "[A]+[B]", {{"A", "[D]1"}, {"B", "[D]2"}, {"D", "d"}}, "d1+d2", true, {}},
    {"SecondReferenceAlone", "[B]", {{"A", "a"}, {"B", "[A]"}}, "a", true, {}},
    {"Unresolved", "pre [C] post", {}, "pre [C] post", false, CannotResolve("C")},
    {"UnresolvedAfterResolved", "[A]/[C]", {{"A", "a"}}, "[A]/[C]", false, CannotResolve("C")},
    {"UnresolvedInsideValue", "[A]", {{"A", "x[B]"}}, "[A]", false, CannotResolve("B")},
    {"SelfLoop", "[A]", {{"A", "[A]"}}, "[A]", false, CannotResolve("A", true)},
    {"LoopThroughTwo", "x[A]", {{"A", "[B]"}, {"B", "-[A]"}}, "x[A]", false, CannotResolve("A", true)},
    {"LoopThroughThree", "[A]", {{"A", "[B]"}, {"B", "[C]"}, {"C", "[A]"}}, "[A]", false, CannotResolve("A", true)},
    {"LoopBehindAGoodReference",
     "[G]/[A]",
     {{"G", "g"}, {"A", "[B]"}, {"B", "[B]"}},
     "[G]/[A]",
     false,
     CannotResolve("B", true)},
};

class Templates : public Testing::LogLinesTest, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(Templates, ResolveAllNames)
{
    const TemplateCase& test = GetParam();
    // The variables go into the parent and the child has none of its own, so each case also covers
    // the lookup through the parent.
    auto root = std::make_shared<MetaVariablesManager>();
    for (const auto& [name, value] : test.variables) {
        root->SetVariable(name, value);
    }
    MetaVariablesManager child(root);

    const qsizetype mark = Mark();
    // Set to the wrong answer first, so the call has to write the flag in both outcomes.
    bool ok = !test.ok;
    EXPECT_EQ(child.ResolveAllNames(test.text, ok), test.expected);
    EXPECT_EQ(ok, test.ok);
    EXPECT_EQ(LevelSince(mark, "WARNING"), test.warnings);

    // The overload without the flag must give the same text; a caller of it can't tell a failure
    // from a text that needed no change.
    EXPECT_EQ(child.ResolveAllNames(test.text), test.expected);
    if (test.ok) {
        EXPECT_EQ(Render(test.text, child), test.expected);
    } else {
        try {
            Render(test.text, child);
            // Reached when no exception came. It records a failure without throwing, so the
            // handler below does not hide it.
            ADD_FAILURE() << "Render did not throw";
        } catch (const Core::CoreException& e) {
            // The message carries the whole template, not the name that failed; that name is found
            // in the warnings.
            EXPECT_EQ(e.GetReason(), QString("Variable resolution error in template '%1'.").arg(test.text));
        }
    }
}

// The title becomes part of the test's name, so titles must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Templates, ::testing::ValuesIn(kTemplateCases),
                         [](const auto& info) { return std::string(info.param.title); });

class TemplateLog : public Testing::LogLinesTest {};

TEST_F(TemplateLog, OneCallWritesInputEachNameAndOutput)
{
    MetaVariablesManager manager;
    manager.SetVariable("A", QString("[B]"));
    manager.SetVariable("B", QString("b"));
    const qsizetype mark = Mark();
    bool ok = false;
    EXPECT_EQ(manager.ResolveAllNames("[A]/[A]", ok), "b/b");
    const QStringList infos = LevelSince(mark, "MESSAGE");
    // Keeps just the lines about resolving, in their order. A appears before B because its value
    // has to be fetched before the name inside it is known, and both appear once although the text
    // holds [A] twice.
    const QStringList resolution = infos.filter(QRegularExpression("Resolving all names|is resolved to"));
    EXPECT_EQ(resolution, (QStringList{"<MetaVariablesManager> Resolving all names, Input text is '[A]/[A]'",
                                       "<MetaVariablesManager> 'A' is resolved to '[B]'",
                                       "<MetaVariablesManager> 'B' is resolved to 'b'",
                                       "<MetaVariablesManager> Resolving all names, Output text is 'b/b'"}));
    // A repeated reference is looked up once.
    EXPECT_EQ(infos.filter("Requested value for 'A'").size(), 1);
}

// Even a failed call writes its closing line, so the log shows the text the caller really
// received.
TEST_F(TemplateLog, FailedCallLogsTheInputAsOutput)
{
    MetaVariablesManager manager;
    const qsizetype mark = Mark();
    EXPECT_EQ(manager.ResolveAllNames("[Missing]"), "[Missing]");
    EXPECT_TRUE(
        LevelSince(mark, "MESSAGE").contains("<MetaVariablesManager> Resolving all names, Output text is '[Missing]'"));
}

// A list succeeds or fails as one. In the last case the first text could be resolved on its own,
// yet it comes back as "[A]" because the second one fails.
TEST(TemplateList, StopsAtTheFirstFailureAndReturnsTheInput)
{
    MetaVariablesManager manager;
    manager.SetVariable("A", QString("a"));
    struct {
        QList<QString> texts;
        QList<QString> expected;
        bool ok;
    } cases[] = {
        {{}, {}, true},
        {{"[A]", "x/[A]"}, {"a", "x/a"}, true},
        {{"[A]", "[Missing]", "[A]"}, {"[A]", "[Missing]", "[A]"}, false},
    };
    for (const auto& test : cases) {
        bool ok = !test.ok;
        EXPECT_EQ(manager.ResolveAllNames(test.texts, ok), test.expected) << test.texts.join(',').toStdString();
        EXPECT_EQ(ok, test.ok);
    }
}

// The searcher is registered on the parent and reached through the child. Its exception must leave
// ResolveAllNames as it is, rather than turn into a text that could not be resolved.
TEST(Templates, SearchersRunWhileResolvingAndTheirErrorsPassThrough)
{
    auto root = std::make_shared<MetaVariablesManager>();
    auto searcher = std::make_shared<Testing::RecordingSearcher>(
        root.get(), QList<QString>{"Found", "Broken"}, [](const QString& name) -> QHash<QString, QVariant> {
            if (name == "Broken") {
                throw Core::CoreException("no such folder");
            }
            // Sub is not among the searcher's registered names; its value arrives with Found in
            // the same answer. So "[Found]/x" becomes "/found/[Sub]/x" and then "/found/s/x" after
            // a single run.
            return {{"Found", QString("/found/[Sub]")}, {"Sub", QString("s")}};
        });
    root->AddSearcher(searcher);
    MetaVariablesManager child(root);
    EXPECT_EQ(child.ResolveAllNames("[Found]/x"), "/found/s/x");
    EXPECT_EQ(searcher->Runs(), 1);
    bool ok = true;
    EXPECT_THROW(child.ResolveAllNames("[Found]/[Broken]", ok), Core::CoreException);
}

} // namespace
