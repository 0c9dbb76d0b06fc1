/*
 * Checks a pool that files objects under an id, a version and a language, with a small counting
 * type as its content. The fixture fills one pool with five entries; the tests then look objects
 * up exactly or by version range, create duplicates, let a constructor fail and walk the contents
 * in order. Log checks take a mark first and compare what was written after it, so the lines from
 * filling the pool stay out of the result. Object identity, the value field and the destruction
 * counter together show whether a creation call stored, reused or discarded an object.
 */
#include "installclient/engine/unified_objects_pool.h"

#include "tests/support/log_lines_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace ZolvaInstaller::InstallClient {
namespace unified_objects_pool_test {
namespace {

using Core::Version;
using Core::VersionRange;

// A pooled object that knows its index and counts its destructions.
struct Pooled {
    Pooled(QString id, QString version, QString language, int value = 0)
        : index{std::move(id), Version(version), std::move(language)}, value(value)
    {
    }
    // A negative value makes construction fail. The destructor does not run for an object whose
    // constructor threw, so such a failure leaves the counter unchanged.
    explicit Pooled(int value) : value(value)
    {
        if (value < 0) {
            throw std::runtime_error("refused");
        }
    }
    ~Pooled() { ++destroyed; }
    ObjectIndex GetIndex() const { return index; }

    ObjectIndex index;
    int value = 0;
    // Shared by all instances and not reset between tests, so a test has to compare it with a
    // reading taken beforehand.
    static inline int destroyed = 0;
};

ObjectIndex Index(const QString& id, const QString& version, const QString& language = {})
{
    return {id, Version(version), language};
}

class UnifiedObjectsPoolTest : public Testing::LogLinesTest {
protected:
    void SetUp() override
    {
        LogLinesTest::SetUp();
        // Three versions of lib without a language, then 2.0 again in en-us, then app: five
        // entries, two of which differ in language alone.
        for (const char* version : {"1.0", "2.0", "3.0"}) {
            pool.NewIndexed(Index("lib", version), "lib", version, QString(), 0);
        }
        pool.NewIndexed(Index("lib", "2.0", "en-us"), "lib", "2.0", "en-us", 1);
        pool.NewIndexed(Index("app", "1.0"), "app", "1.0", QString(), 2);
    }

    UnifiedObjectsPool<Pooled> pool;
};

TEST_F(UnifiedObjectsPoolTest, ExactLookupLogsOneLinePerStepItReached)
{
    struct Case {
        const char* name;
        ObjectIndex index;
        bool found;
        // Left empty when the case checks the result but not the log.
        QStringList lines;
    };
    const Case cases[] = {
        {"found",
         Index("lib", "2.0", "en-us"),
         true,
         {"MESSAGE Search object in pool: lib,v=2.0,l=en-us.", "MESSAGE Search for id 'lib'.",
          "MESSAGE Search for version '2.0'.", "MESSAGE Search for language 'en-us'.", "MESSAGE Object found."}},
        {"equal version written differently", Index("lib", "2.0.0", "en-us"), true, {}},
        {"no such id",
         Index("none", "1.0"),
         false,
         {"MESSAGE Search object in pool: none,v=1.0,l=.", "MESSAGE Search for id 'none'."}},
        {"no such version: the language step is not logged",
         Index("lib", "9.0"),
         false,
         {"MESSAGE Search object in pool: lib,v=9.0,l=.", "MESSAGE Search for id 'lib'.",
          "MESSAGE Search for version '9.0'."}},
        {"no such language", Index("app", "1.0", "de"), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype mark = Mark();
        Pooled* object = pool.FindObject(c.index.id, c.index.version, c.index.language);
        EXPECT_EQ(object != nullptr, c.found);
        if (object) {
            // The pool holds lib 2.0 both with and without a language, so a non-null result alone
            // would not prove that the right one came back.
            EXPECT_EQ(object->GetIndex().language, c.index.language);
        }
        if (!c.lines.isEmpty()) {
            EXPECT_EQ(LinesSince(mark), c.lines);
        }
    }
}

TEST_F(UnifiedObjectsPoolTest, RangeLookupGivesTheLatestMatchingVersionWithTheSmallestLanguage)
{
    const qsizetype mark = Mark();
    // The upper bound is exclusive, so 3.0 is logged as found but not chosen, and 2.0 wins over
    // 1.0. Of the two 2.0 entries the one with the empty language sorts before en-us and is
    // returned.
    Pooled* latest = pool.FindObject("lib", VersionRange("[1.0,3.0)"));
    ASSERT_NE(latest, nullptr);
    EXPECT_EQ(latest->GetIndex(), Index("lib", "2.0"));
    EXPECT_EQ(LinesSince(mark),
              (QStringList{"MESSAGE Getting latest object 'lib' from pool by version range '[1.0,3.0)'.",
                           "MESSAGE Search for latest version in '[1.0,3.0)'.", "MESSAGE Found version '1.0'.",
                           "MESSAGE Found version '2.0'.", "MESSAGE Found version '3.0'.",
                           "MESSAGE Version '2.0' of 'lib' is the latest found that satisfies the range '[1.0,3.0)'"}));

    const qsizetype noneMark = Mark();
    EXPECT_EQ(pool.FindObject("lib", VersionRange("[5.0,)")), nullptr);
    // 2 + 3 + 1 = 6: the four lib entries give three version lines, because both languages of 2.0
    // share one.
    EXPECT_EQ(LinesSince(noneMark).size(), 6); // two opening lines, one per version, the closing line
    EXPECT_EQ(LinesSince(noneMark).last(), "MESSAGE No unified package with ID 'lib' found that satisfies range '[5.0,)'");

    const qsizetype unknownMark = Mark();
    // An unknown id ends with a different closing line from a known id whose versions all miss the
    // range.
    EXPECT_EQ(pool.FindObject("none", VersionRange("[1.0,)")), nullptr);
    EXPECT_EQ(LinesSince(unknownMark).last(), "MESSAGE No unified package with ID 'none' found.");
}

TEST_F(UnifiedObjectsPoolTest, CreationKeepsOneObjectPerIndex)
{
    UnifiedObjectsPool<Pooled> fresh;
    const int destroyedBefore = Pooled::destroyed;
    const qsizetype mark = Mark();
    Pooled* first = fresh.NewObject("a", "1.0", "", 1);
    Pooled* second = fresh.NewObject("a", "1.0", "", 2);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->value, 1);
    EXPECT_EQ(Pooled::destroyed, destroyedBefore + 1); // the second one, built to learn its index
    EXPECT_EQ(fresh.GetCount(), 1);
    // Two creation calls, one line: the duplicate is dropped without a message about adding it.
    EXPECT_EQ(LevelSince(mark, "MESSAGE"), QStringList{"No existing object in pool. Adding new with object id: 'a,v=1.0'"});

    // Here the caller supplies the index, so an occupied place is noticed before anything is
    // constructed and the value 3 is never used.
    Pooled* kept = fresh.NewIndexed(Index("a", "1.0"), "a", "1.0", "", 3);
    EXPECT_EQ(kept, first);
    EXPECT_EQ(kept->value, 1);
    EXPECT_EQ(Pooled::destroyed, destroyedBefore + 1); // nothing built for an occupied index
    EXPECT_EQ(fresh.GetCount(), 1);
}

TEST_F(UnifiedObjectsPoolTest, AConstructorThatThrowsLeavesNoEntry)
{
    // The single argument -1 picks the throwing constructor. The exception must reach the caller
    // and the count must stay at the fixture's five.
    EXPECT_THROW(pool.NewIndexed(Index("bad", "1.0"), -1), std::runtime_error);
    EXPECT_EQ(pool.GetCount(), 5);
    EXPECT_EQ(pool.FindObject("bad", Version("1.0"), ""), nullptr);
    EXPECT_EQ(pool.GetIndexes().size(), 5);
    // The range would accept 1.0, so this also catches an id or version left behind without an
    // object.
    EXPECT_EQ(pool.FindObject("bad", VersionRange("[0,)")), nullptr);
}

TEST_F(UnifiedObjectsPoolTest, WalksGoByIdThenVersionThenLanguage)
{
    // Takes the walk as a callable, so one helper serves the different Traverse overloads and
    // returns the ids in visiting order.
    const auto walked = [](const auto& walk) {
        QStringList seen;
        walk([&](Pooled* object) {
            const ObjectIndex index = object->GetIndex();
            seen.append(DataModel::Manifest::GenerateObjectId(index.id, index.version.ToString(), index.language));
        });
        return seen;
    };
    // app comes first although it was added last: the order follows the index, not the insertion.
    EXPECT_EQ(walked([&](auto visitor) { pool.Traverse(visitor); }),
              (QStringList{"app,v=1.0", "lib,v=1.0", "lib,v=2.0", "lib,v=2.0,l=en-us", "lib,v=3.0"}));
    EXPECT_EQ(walked([&](auto visitor) { pool.Traverse("lib", VersionRange("(1.0,)"), visitor); }),
              (QStringList{"lib,v=2.0", "lib,v=2.0,l=en-us", "lib,v=3.0"}));
    // An exact version still visits all its languages, while the range above leaves out 1.0
    // because its lower bound is exclusive.
    EXPECT_EQ(walked([&](auto visitor) { pool.Traverse("lib", Version("2.0"), visitor); }),
              (QStringList{"lib,v=2.0", "lib,v=2.0,l=en-us"}));
    EXPECT_EQ(walked([&](auto visitor) { pool.Traverse("app", visitor); }), QStringList{"app,v=1.0"});
    EXPECT_TRUE(walked([&](auto visitor) { pool.Traverse("none", visitor); }).isEmpty());

    QStringList indexes;
    for (const ObjectIndex& index : pool.GetIndexes()) {
        indexes.append(index.id + " " + index.version.ToString() + " " + index.language);
    }
    EXPECT_EQ(indexes, (QStringList{"app 1.0 ", "lib 1.0 ", "lib 2.0 ", "lib 2.0 en-us", "lib 3.0 "}));

    const qsizetype mark = Mark();
    pool.Traverse([](Pooled*) {});
    pool.GetIndexes();
    EXPECT_TRUE(LinesSince(mark).isEmpty());
}

TEST(UnifiedObjectsPool, EmptyPoolWalksNothingAndAnEmptyVisitorThrows)
{
    UnifiedObjectsPool<Pooled> pool;
    int calls = 0;
    pool.Traverse([&](Pooled*) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(pool.GetIndexes().isEmpty());

    // An empty std::function throws when it is called, so the pool needs an object for the walk to
    // visit.
    pool.NewIndexed(Index("a", "1"), "a", "1", "");
    EXPECT_THROW(pool.Traverse(std::function<void(Pooled*)>()), std::bad_function_call);
}

} // namespace
}  // namespace unified_objects_pool_test
} // namespace ZolvaInstaller::InstallClient
