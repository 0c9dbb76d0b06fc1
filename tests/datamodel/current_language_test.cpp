/*
 * Starts a separate probe program under a chosen locale and checks the language choices it prints.
 * The locale is set only in the child's environment, so the test process keeps its own. The helper
 * turns the probe's name=value lines into a hash, and the tests compare single answers from it.
 */
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// The answers of the probe program started with `locale` as the system
// language.
QHash<QString, QString> ProbeUnder(const QString& locale)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An inherited LANGUAGE list can outrank LC_ALL and LANG, so it has to go before they are set.
    environment.remove("LANGUAGE");
    environment.insert("LC_ALL", locale);
    environment.insert("LANG", locale);
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(CURRENT_LANGUAGE_PROBE_PROGRAM, {});
    QHash<QString, QString> answers;
    // A probe that fails to start or runs past 30 seconds gives no answers, and the comparisons
    // then fail on empty strings.
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0) {
        return answers;
    }
    for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        // Only the first equals sign splits the line, so a value may contain more of them.
        const qsizetype equals = line.indexOf('=');
        answers.insert(line.left(equals), line.mid(equals + 1));
    }
    return answers;
}

TEST(CurrentLanguageTest, GermanSystemPrefersGermanThenNeutral)
{
    const QHash<QString, QString> answers = ProbeUnder("de_DE.UTF-8");
    ASSERT_EQ(answers.value("current"), "de-de");
    EXPECT_EQ(answers.value("display.current-and-neutral"), "de-de");
    EXPECT_EQ(answers.value("display.neutral"), "en-us");
    EXPECT_EQ(answers.value("display.other"), "en-us");
    EXPECT_EQ(answers.value("message.current-and-neutral"), "de-de");
    EXPECT_EQ(answers.value("message.neutral"), "en-us");
    EXPECT_EQ(answers.value("message.other"), "en-us");
    EXPECT_EQ(answers.value("shortcut.current-and-neutral"), "de-de");
    EXPECT_EQ(answers.value("shortcut.neutral"), "en-us");
    EXPECT_EQ(answers.value("shortcut.other"), "en-us");
}

TEST(CurrentLanguageTest, CLocaleIsNamedC)
{
    EXPECT_EQ(ProbeUnder("C").value("current"), "c");
}

} // namespace
