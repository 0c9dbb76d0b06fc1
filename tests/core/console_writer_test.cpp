/*
 * Checks ConsoleWriter's table layout, key translation and copying of lines to the log.
 * CoutCapture swaps the buffer of std::cout for its own, so a test reads back exactly the bytes
 * written, and ThreadLogCapture shows what reached the log. Both work only while they live, so
 * they are created before the call under test.
 */
#include "core/utils/console_writer.h"

#include "tests/core/thread_log_capture.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

using namespace ZolvaInstaller;
using Core::Utils::ConsoleWriter;

namespace {

// Collects what is written to std::cout while it lives.
class CoutCapture {
public:
    // `buffer` is declared before `previous` and is therefore constructed before its rdbuf() is
    // handed to std::cout here.
    CoutCapture() : previous(std::cout.rdbuf(buffer.rdbuf())) {}
    // The old buffer goes back before `buffer` is destroyed; otherwise std::cout would keep a
    // dangling pointer. Copying is deleted because a second object would restore the same pointer
    // again.
    ~CoutCapture() { std::cout.rdbuf(previous); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;

    std::string Text() const { return buffer.str(); }
    QStringList Lines() const { return QString::fromStdString(buffer.str()).split('\n', Qt::SkipEmptyParts); }

private:
    std::ostringstream buffer;
    std::streambuf* previous;
};

// Translates one key of the user-visible strings.
class OneKeyTranslator : public QTranslator {
public:
    OneKeyTranslator(const char* key, QString text) : key(key), text(std::move(text)) {}
    // A QTranslator that has loaded no file counts as empty, and Qt treats the installing of an
    // empty one as failed.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // A null QString means "no translation here", which lets Qt go on to other translators and
        // finally to the source text.
        return qstrcmp(context, "UserVisibleStrings") == 0 && qstrcmp(source, key) == 0 ? text : QString();
    }

private:
    const char* key;
    QString text;
};

using Rows = ConsoleWriter::Rows;

}  // namespace

TEST(ConsoleWriter, TableOfTheServiceModeLayout)
{
    const Rows rows = {{"Id", "Version"}, {"a", "1.0"}};
    // Each column is as wide as its longest cell plus one space: "Id" gives 2 + 1 = 3 and
    // "Version" 7 + 1 = 8. The rule below the header spans their sum, 11 characters.
    EXPECT_EQ(ConsoleWriter::Instance().GetLineElementsSize(rows), QList<int>({3, 8}));

    CoutCapture out;
    ConsoleWriter::Table(rows, '=', false);
    EXPECT_EQ(out.Text(), "Id Version \n"
                          "===========\n"
                          "a  1.0     \n");
}

TEST(ConsoleWriter, TableShapes)
{
    struct Case {
        const char* name;
        Rows rows;
        QChar separator;
        QStringList lines;
    };
    // In the widening case "product" makes the first column 8 wide and "2.0" adds one of 4, hence
    // 12 hyphens; rows without a second cell are not padded for it. In the last case the rows are
    // empty and Lines() drops empty lines, so only the rule is left to compare.
    const Case cases[] = {
        {"one row has no rule", {{"Name", "Id"}}, '=', {"Name Id "}},
        {"null separator has no rule", {{"A", "B"}, {"c", "d"}}, QChar(), {"A B ", "c d "}},
        {"later row adds a column and widens earlier ones",
         {{"Id"}, {"product", "2.0"}, {"x"}},
         '-',
         {"Id      ", "------------", "product 2.0 ", "x       "}},
        {"rule is at least one character", {{}, {}}, '*', {"*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoutCapture out;
        ConsoleWriter::Table(c.rows, c.separator, false);
        EXPECT_EQ(out.Lines(), c.lines);
    }
    EXPECT_TRUE(ConsoleWriter::Instance().GetLineElementsSize({}).isEmpty());
}

TEST(ConsoleWriter, LinesAreCopiedToTheLogOnlyWhenAsked)
{
    Testing::ThreadLogCapture log;
    CoutCapture out;
    ConsoleWriter::Message(QString("quiet"), false);
    ConsoleWriter::Message(QString("grüße"), true);
    ConsoleWriter::Table({{"H"}, {"r"}}, '=', true);
    // The literal is split before "e" because a hex escape takes in every hex digit that follows,
    // and "\x9fe" would be read as one escape.
    EXPECT_EQ(out.Text(), "quiet\ngr\xc3\xbc\xc3\x9f"
                          "e\nH \n==\nr \n");
    // A table reaches the log as one message per line, with the padding kept.
    EXPECT_EQ(log.Lines(), QStringList({"MESSAGE : grüße", "MESSAGE : H ", "MESSAGE : ==", "MESSAGE : r "}));
}

TEST(ConsoleWriter, KeysAreTranslated)
{
    static const char* const key = "[ConsoleWriterTestKey|Name[%1]]";
    OneKeyTranslator translator(key, "Hello %1");
    QCoreApplication::installTranslator(&translator);
    CoutCapture out;
    ConsoleWriter::Message(key, false);
    QCoreApplication::removeTranslator(&translator);

    static const char* const untranslated = "[ConsoleWriterTestMissing]";
    ConsoleWriter::Message(untranslated, false);
    EXPECT_EQ(out.Lines(), QStringList({"Hello %1", "[ConsoleWriterTestMissing]"}));
}

TEST(ConsoleWriter, TextWithNulIsWrittenWholeAndLoggedUpToTheNul)
{
    Testing::ThreadLogCapture log;
    CoutCapture out;
    // The length is given because the text holds a NUL: 6 + 1 + 5 = 12 characters, and 13 with the
    // newline in the expected output. Without it both strings would end at "before".
    ConsoleWriter::Message(QString::fromUtf8("before\0after", 12), true);
    EXPECT_EQ(out.Text(), std::string("before\0after\n", 13));
    EXPECT_EQ(log.Lines(), QStringList({"MESSAGE : before"}));
}
