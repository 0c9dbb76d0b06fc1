/*
 * Checks the replacing of keys in a URL by their values, first with tables handed to the static
 * Replace, then through the one instance the process shares, whose entries stay after the test.
 */
#include "downloadmanager/url_replacer.h"

#include <gtest/gtest.h>

namespace {

using ZolvaInstaller::Core::DownloadManager::URLReplacer;

TEST(URLReplacerTest, FirstMatchingKeyInOrderIsReplacedEverywhere)
{
    const struct {
        const char* name;
        QMap<QString, QString> table;
        QString url;
        QString expected;
    } cases[] = {
        {"empty table", {}, "https://a.example/x", "https://a.example/x"},
        {"no key occurs", {{"b.example", "c.example"}}, "https://a.example/x", "https://a.example/x"},
        {"every occurrence", {{"a.example", "mirror"}}, "https://a.example/a.example", "https://mirror/mirror"},
        {"first key in order wins",
         {{"https://", "http://"}, {"a.example", "mirror.test"}},
         "https://a.example/x",
         "https://mirror.test/x"},
        {"replacement text is not searched again",
         {{"a.example", "b.example"}, {"b.example", "c.example"}},
         "https://a.example/b.example",
         "https://b.example/b.example"},
        {"case-sensitive", {{"A.example", "mirror"}}, "https://a.example/x", "https://a.example/x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(URLReplacer::Replace(c.table, c.url), c.expected) << c.name;
    }
}

TEST(URLReplacerTest, ProcessTableReplacesValuesInPlaceAndRefusesEmptyKeys)
{
    URLReplacer& table = URLReplacer::instance();
    EXPECT_EQ(&table, &URLReplacer::instance());
    // The name ending in b goes in before the one ending in a, so the order checked below can only
    // come from sorting, not from insertion.
    table.SetReplacement("zz-replacer-test-b", "first");
    table.SetReplacement("zz-replacer-test-a", "other");
    table.SetReplacement("zz-replacer-test-b", "second");
    // An empty key would match at every position of a URL, so it must not enter the table.
    table.SetReplacement("", "everywhere");
    EXPECT_FALSE(table.Replacements().contains(""));
    EXPECT_EQ(table.Replacements().value("zz-replacer-test-b"), "second");
    const QStringList keys = table.Replacements().keys();
    EXPECT_LT(keys.indexOf("zz-replacer-test-a"), keys.indexOf("zz-replacer-test-b"));
    EXPECT_EQ(table.GetReplacedUrl("http://zz-replacer-test-b/f"), "http://second/f");
    EXPECT_EQ(table.GetReplacedUrl("http://host/f"), "http://host/f");
}

} // namespace
