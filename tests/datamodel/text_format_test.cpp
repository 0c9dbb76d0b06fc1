/*
 * Compares hand-written character checks with the regular expressions they replace. One test runs
 * the functions in its table over a shared list of texts and expects the same verdict from both
 * sides, so a difference shows up with the format's name and the text. IsId is narrower than its
 * pattern for two texts, which the comparison allows for and the last lines check directly.
 */
#include "datamodel/text_format_p.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using namespace ZolvaInstaller::DataModel;

// The character-class formats are checked without regular expressions;
// they must accept exactly what their patterns accept, the whole text and
// nothing after it.
TEST(TextFormatTest, CharacterClassFormatsAcceptWhatTheirPatternsAccept)
{
    const struct {
        const char* name;
        bool (*check)(const QString&);
        const char* pattern;
    } formats[] = {
        {"id", TextFormat::IsId, "[A-Za-z0-9{}._-]+"},
        {"checksum", TextFormat::IsChecksumValue, "[A-Za-z0-9]+"},
        {"product tag", TextFormat::IsProductTag, "[A-Za-z0-9._-]+"},
        {"deb name", TextFormat::IsDebName, "[A-Za-z0-9.+-]+"},
        {"rpm name", TextFormat::IsRpmName, "[A-Za-z0-9._+-]+"},
    };
    // The non-ASCII samples are letters, a digit and a space by Unicode's reckoning; a check built
    // on QChar::isLetterOrNumber would accept some of them, the patterns do not.
    QStringList texts{"",       "a",
                      "Zz09",   "com.zolva.tool-1_2",
                      "{A1B2}", "a+b",
                      "a b",    "a\n",
                      "\na",    "a/b",
                      "a\\b",   "a:b",
                      "a*",     "@",
                      "[x]",    "a,b",
                      "~",      "\u00e9t\u00e9",
                      "\u0661", "\uff21",
                      "a\u00a0"};
    // The null character is joined on as a QChar because a plain literal would end there.
    texts.append(QString("a") + QChar(0) + "b");
    for (char16_t c = 1; c < 128; ++c) {
        texts.append(QString(QChar(c)));
    }
    for (const auto& format : formats) {
        // anchoredPattern ties the match to the very end of the text, so "a\n" fails, where a
        // closing "$" would let the line feed through.
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(format.pattern));
        for (const QString& text : texts) {
            // "." and ".." consist of allowed characters and match the pattern, but IsId refuses
            // them.
            const bool matches = pattern.match(text).hasMatch() &&
                                 !(format.check == TextFormat::IsId && (text == u"." || text == u".."));
            EXPECT_EQ(format.check(text), matches) << format.name << ": \"" << text.toStdString() << "\"";
        }
    }
    EXPECT_FALSE(TextFormat::IsId("."));
    EXPECT_FALSE(TextFormat::IsId(".."));
    EXPECT_TRUE(TextFormat::IsId("..."));
}

} // namespace
