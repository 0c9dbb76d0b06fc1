/*
 * Checks the lookup of user-visible texts by their bracketed literals, and the two validators that
 * hold literals and translations to the marker rules. The lookup runs through Qt's own translator
 * list, with a small translator installed for one test. Refusals and missing translations show up
 * in the main log, which the tests compare as a whole ordered list, so an extra, missing or
 * reordered message fails too.
 */
#include "core/user_visible_strings_base.h"

#include "tests/support/log_test_support.h"
#include "tests/support/temp_tree.h"

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>

using namespace ZolvaInstaller::Core;
using namespace ZolvaInstaller::Testing;

namespace {

// The literal is both the lookup key and the text shown when no translation exists, so it carries
// the same markers a translation would.
constexpr const char* notEnoughSpace = "[FixedPrereqErrorDescrNotEnoughSpace|Drive[%1]|Available[%2]|Required[%3]]";

// Answers one source text of the user-visible context, as a loaded file would.
class OneTextTranslator : public QTranslator {
public:
    OneTextTranslator(QString source, QString translation)
        : source(std::move(source)), translation(std::move(translation))
    {
    }
    // A QTranslator with nothing loaded reports itself empty, and installTranslator() then returns
    // false, which would end the test at its ASSERT_TRUE.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        if (QLatin1String(context) == QLatin1String("UserVisibleStrings") && source == QLatin1String(sourceText)) {
            return translation;
        }
        // A null string tells Qt to ask the next translator and, after the last, to use the source
        // text.
        return QString();
    }

private:
    QString source;
    QString translation;
};

class UserVisibleStringsTest : public MainLogTest {};

TEST_F(UserVisibleStringsTest, TranslatedKeyIsFilledByTheCaller)
{
    OneTextTranslator translator(notEnoughSpace, "Not enough space on %1: %2 available, %3 required.");
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    const QString text = UserVisibleStringsBase::Translate(notEnoughSpace).arg("/Volumes/Data", "2 GB", "5 GB");
    QCoreApplication::removeTranslator(&translator);

    EXPECT_EQ(text, "Not enough space on /Volumes/Data: 2 GB available, 5 GB required.");
    EXPECT_TRUE(Logged().isEmpty());
}

TEST_F(UserVisibleStringsTest, UntranslatedKeyShowsItselfAndWarnsOnEveryCall)
{
    const QString first = UserVisibleStringsBase::Translate(notEnoughSpace);
    const QString second = UserVisibleStringsBase::Translate(notEnoughSpace);

    EXPECT_EQ(first, notEnoughSpace);
    EXPECT_EQ(second.arg("/", "2 GB", "5 GB"),
              "[FixedPrereqErrorDescrNotEnoughSpace|Drive[/]|Available[2 GB]|Required[5 GB]]");
    // One arg() call fills only the marker of this template; the %1 to %3 inside the inserted
    // literal stay as they are.
    const QString warning =
        QString("UserVisibleStringsBase: No translation for literal \"%1\" provided").arg(notEnoughSpace);
    EXPECT_EQ(Logged(), QStringList({warning, warning}));
    // Logged() gives the bare messages, so the level has to be read from the log file's own line.
    EXPECT_TRUE(LogLines(logPath).first().contains(" : WARNING : "));
}

TEST_F(UserVisibleStringsTest, LiteralSyntaxAndMarkerNumbering)
{
    struct Case {
        const char* literal;
        bool valid;
        const char* logged; // the error line, when refused
    };
    // Markers must count up from 1 without a gap: after %1 the parser expects 2, so %3 is refused.
    // Error positions count from 0: in "[Bad_Key]" the underscore is at 4, and for "[Key|A[%1]",
    // which has ten characters, position 10 is the end of the text, where the closing bracket is
    // due.
    const Case cases[] = {
        {"[Bare]", true, nullptr},
        {"[Key|A[%1]|B[%2]|C[%3]]", true, nullptr},
        {"[Key|A[%1]|B[%2]|C[%3]|D[%4]|E[%5]|F[%6]|G[%7]|H[%8]|I[%9]|J[%10]]", true, nullptr},
        {"[Key|A[%2]|B[%1]]", false,
         "UserVisibleStringsBase: Unexpected place marker in literal \"[Key|A[%2]|B[%1]]\": 2 retrieved, 1 expected"},
        {"[Key|A[%1]|B[%3]]", false,
         "UserVisibleStringsBase: Unexpected place marker in literal \"[Key|A[%1]|B[%3]]\": 3 retrieved, 2 expected"},
        {"[Bad_Key]", false, "UserVisibleStringsBase: Invalid literal syntax with error on position 4: \"[Bad_Key]\""},
        {"[Bad Key]", false, "UserVisibleStringsBase: Invalid literal syntax with error on position 4: \"[Bad Key]\""},
        {"[Key|A[%1]", false,
         "UserVisibleStringsBase: Invalid literal syntax with error on position 10: \"[Key|A[%1]\""},
        {"Key", false, "UserVisibleStringsBase: Invalid literal syntax with error on position 0: \"Key\""},
        {nullptr, false, "UserVisibleStringsBase: Null literal."},
    };
    QStringList expectedLog;
    for (const Case& c : cases) {
        EXPECT_EQ(UserVisibleStringsBase::isValidLiteral(c.literal), c.valid) << (c.literal ? c.literal : "null");
        if (c.logged) {
            expectedLog.append(c.logged);
        }
    }
    EXPECT_EQ(Logged(), expectedLog);
}

TEST_F(UserVisibleStringsTest, TranslationMustUseEveryMarkerOfItsLiteral)
{
    const char* twoMarkers = "[Copy|From[%1]|To[%2]]";
    struct Case {
        QString text;
        bool valid;
        QString logged;
    };
    // A translation may reorder and repeat markers, and a % with no digit after it is plain text.
    // Each refusal logs one line: "Copy %1 to %3" also lacks %2, but only the too big 3 is
    // reported.
    const Case cases[] = {
        {"Copy %1 to %2.", true, {}},
        {"%2 receives %1 (%1 stays).", true, {}},
        {"100% done: %1 to %2", true, {}},
        {"Copy %0 to %1 and %2", false,
         "UserVisibleStringsBase: String \"Copy %0 to %1 and %2\" has too small place marker value '0'"},
        {"Copy %1 to %3", false,
         "UserVisibleStringsBase: String \"Copy %1 to %3\" has too big place marker '3' value for literal "
         "\"[Copy|From[%1]|To[%2]]\""},
        {"Copy %1 somewhere", false,
         "UserVisibleStringsBase: Marker '2' from literal \"[Copy|From[%1]|To[%2]]\" is not found in the string \"Copy "
         "%1 somewhere\""},
    };
    QStringList expectedLog;
    for (const Case& c : cases) {
        EXPECT_EQ(UserVisibleStringsBase::hasValidPlaceMarkers(twoMarkers, c.text), c.valid) << c.text.toStdString();
        if (!c.logged.isEmpty()) {
            expectedLog.append(c.logged);
        }
    }
    EXPECT_EQ(Logged(), expectedLog);
    EXPECT_TRUE(UserVisibleStringsBase::hasValidPlaceMarkers("[Bare]", "No markers at all"));
}

} // namespace
