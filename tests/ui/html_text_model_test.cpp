/*
 * Tests the model that turns a small HTML-like string into paragraphs of word and link tokens for
 * QML. One path calls the static Parse and compares tokens through their C++ getters; the other
 * calls Initialize and reads rows back through the model role and the token properties, as a view
 * would. Both reduce tokens to strings, so expected results can be written as plain lists. The
 * last test runs a real QML engine to check token lifetime, and its QObject helper is declared
 * here, which is why the moc output is included at the end.
 */
#include "ui/models/html_text_model.h"

#include "ui/models/text_token.h"

#include <QAbstractItemModelTester>
#include <QJSValue>
#include <QPointer>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace ZolvaInstaller::InstallClient::UI {
namespace {

// A token as "text" for a word and "text|url" for a link.
QStringList Describe(const TextTokens& tokens)
{
    QStringList described;
    for (const auto& token : tokens) {
        // The separator appears only when the URL is non-empty, so a link with an empty URL would
        // look the same as a word here.
        described.append(token->GetUrl().isEmpty() ? token->GetUserText()
                                                   : token->GetUserText() + "|" + token->GetUrl());
    }
    return described;
}

// The same, read the way QML reads a paragraph: the Words role's object list
// and the tokens' properties.
QStringList DescribeRow(const HtmlTextModel& model, int row)
{
    const QVariant words = model.data(model.index(row), HtmlTextModel::WordsRole);
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions can only be used in
    // functions returning void.
    EXPECT_TRUE(words.canConvert<QList<QObject*>>());
    QStringList described;
    for (QObject* token : words.value<QList<QObject*>>()) {
        // Properties are looked up by name at run time. A renamed property yields an invalid
        // QVariant and so an empty string, which shows up as a mismatch in the caller.
        const QString url = token->property("Url").toString();
        const QString text = token->property("UserText").toString();
        described.append(url.isEmpty() ? text : text + "|" + url);
    }
    return described;
}

TEST(HtmlTextParseTest, WordsAndLinks)
{
    struct Case {
        const char* name;
        QString text;
        QStringList tokens;
    };
    // Only the plain space separates words; tab, line feed and no-break space stay inside one. A
    // complete lower-case anchor becomes a single token with its inner spaces kept, and also ends
    // the word before it: before, link and after come out as three tokens with no space between
    // them. An anchor missing its close tag falls back to space splitting, so its opening tag
    // breaks into two words at the space before href.
    const Case cases[] = {
        {"anchor mid-sentence keeps its whole text",
         R"(Read the <a href="https://docs.example/guide">user guide here</a> before you start.)",
         {"Read", "the", "user guide here|https://docs.example/guide", "before", "you", "start."}},
        {"leading, trailing and repeated spaces", "   one  two    three ", {"one", "two", "three"}},
        {"empty text", "", {}},
        {"only spaces", "     ", {}},
        {"open tag without a close tag is plain text",
         R"(see <a href="https://x.example">the site)",
         {"see", "<a", R"(href="https://x.example">the)", "site"}},
        {"open tag without its end is plain text",
         R"(see <a href="https://x.example and more)",
         {"see", "<a", R"(href="https://x.example)", "and", "more"}},
        {"anchors back to back", R"(<a href="1">one</a><a href="2">two words</a>)", {"one|1", "two words|2"}},
        {"a close tag before any link is a word", R"(</a> then <a href="u">x</a>)", {"</a>", "then", "x|u"}},
        {"only spaces separate words",
         QString("tab\there line\nend non\u00a0breaking"),
         {"tab\there", "line\nend", QString("non\u00a0breaking")}},
        {"nothing is unescaped or stripped",
         R"(<a href="a?b=1&amp;c">&lt;b&gt; <b>bold</b></a>&amp;)",
         {"&lt;b&gt; <b>bold</b>|a?b=1&amp;c", "&amp;"}},
        {"upper-case tags are not links", R"(<A HREF="u">x</A>)", {"<A", R"(HREF="u">x</A>)"}},
        {"words glued to a link stay words", R"(before<a href="u">link</a>after)", {"before", "link|u", "after"}},
    };
    for (const Case& c : cases) {
        // The checks do not stop the loop, so the trace tells which case a failure belongs to.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(HtmlTextModel::Parse(c.text)), c.tokens);
    }
}

// Breaks are cut before anchors are recognised. An anchor with a break inside is therefore split
// into two halves, neither of them a complete link, and both end up as plain words. N breaks give
// N + 1 rows: two adjacent breaks between a and b give three, the middle one without tokens.
TEST(HtmlTextModelTest, InitializeSplitsParagraphsAtLowerCaseBreaks)
{
    struct Case {
        const char* name;
        QString text;
        QList<QStringList> paragraphs;
    };
    const Case cases[] = {
        {"one break", R"(Go <a href="u">there</a><br>or stay)", {{"Go", "there|u"}, {"or", "stay"}}},
        {"upper-case break is a word", "up<BR>down", {{"up<BR>down"}}},
        {"two breaks leave an empty paragraph", "a<br><br>b", {{"a"}, {}, {"b"}}},
        {"empty text is one empty paragraph", "", {{}}},
        {"a break alone", "<br>", {{}, {}}},
        {"a break inside an anchor cuts it", R"(<a href="u">x<br>y</a>)", {{"<a", R"(href="u">x)"}, {"y</a>"}}},
    };
    // One model serves all cases, so each Initialize must also discard the rows of the case before
    // it.
    HtmlTextModel model;
    // The tester listens to the model's signals and checks its consistency on every change; in
    // Fatal mode a violation aborts the run.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.Initialize(c.text);
        QList<QStringList> paragraphs;
        for (int row = 0; row < model.rowCount(); ++row) {
            paragraphs.append(DescribeRow(model, row));
        }
        EXPECT_EQ(paragraphs, c.paragraphs);
    }
}

// A view attached before the text arrives sees it: the new paragraphs come
// as one reset.
TEST(HtmlTextModelTest, InitializeOnAnAttachedModelIsOneReset)
{
    HtmlTextModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Before the first Initialize there are no rows at all, unlike after initializing with empty
    // text, which gives one empty paragraph.
    EXPECT_EQ(model.rowCount(), 0);
    model.Initialize("first<br>second<br>third");
    // Three paragraphs still cause a single reset, not one per row.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 3);
    model.Initialize("only");
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(DescribeRow(model, 0), QStringList{"only"});
}

TEST(HtmlTextModelTest, OtherRolesAndRowsAreInvalid)
{
    HtmlTextModel model;
    model.Initialize("a<br>b");
    // The numbers are written out rather than taken from the enum, so renumbering the role fails
    // here.
    EXPECT_EQ(model.roleNames(), (QHash<int, QByteArray>{{460, "Words"}}));
    EXPECT_FALSE(model.data(model.index(0), Qt::DisplayRole).isValid());
    EXPECT_FALSE(model.data(model.index(0), 459).isValid());
    // Two paragraphs occupy rows 0 and 1, so row 2 is one past the end.
    EXPECT_FALSE(model.data(model.index(2), 460).isValid());
    EXPECT_FALSE(model.data(model.index(-1), 460).isValid());
    EXPECT_FALSE(model.data(QModelIndex(), 460).isValid());
}

// Exposes a token to JavaScript the way an invokable returning an object does,
// which hands parentless objects to the collector unless C++ owns them.
class TokenSource : public QObject {
    Q_OBJECT
public:
    explicit TokenSource(TextToken* token) : token(token) {}
    Q_INVOKABLE QObject* Token() const { return token; }

private:
    // Not owned: the token belongs to the model and must outlive this object.
    TextToken* token;
};

// QML's collector must never delete a token that a model still holds.
TEST(HtmlTextModelTest, TokensStayOwnedByCppWhenQmlDropsThem)
{
    HtmlTextModel model;
    model.Initialize(R"(<a href="u">kept</a>)");
    // value(0) gives a null pointer for an empty list, which the next check catches.
    QObject* raw = model.data(model.index(0), HtmlTextModel::WordsRole).value<QList<QObject*>>().value(0);
    ASSERT_NE(raw, nullptr);
    auto* token = qobject_cast<TextToken*>(raw);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(QQmlEngine::objectOwnership(token), QQmlEngine::CppOwnership);

    // QPointer turns null when the object is destroyed, so survival can be tested without touching
    // a dangling pointer.
    QPointer<TextToken> alive(token);
    {
        QQmlEngine engine;
        TokenSource source(token);
        // This must precede newQObject, which otherwise gives JavaScript ownership of the object;
        // the collector could then delete something that lives on the stack.
        QQmlEngine::setObjectOwnership(&source, QQmlEngine::CppOwnership);
        engine.globalObject().setProperty("source", engine.newQObject(&source));
        // Inside a function the token's wrapper is reachable only during the call, so it is
        // garbage once the text has been returned.
        const QJSValue text = engine.evaluate("(function() { return source.Token().UserText; })()");
        EXPECT_EQ(text.toString(), "kept");
        engine.evaluate("source = null;");
        engine.collectGarbage();
        // The collector deletes QObjects through deleteLater, and no event loop runs here. Without
        // this flush, a deletion queued by mistake would not have happened yet when the pointer is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Fatal, because the next line would read a destroyed token. Standing after the block, it
    // covers the engine's teardown as well as the explicit collection.
    ASSERT_FALSE(alive.isNull());
    EXPECT_EQ(DescribeRow(model, 0), QStringList{"kept|u"});
}

} // namespace
} // namespace ZolvaInstaller::InstallClient::UI

#include "html_text_model_test.moc"
