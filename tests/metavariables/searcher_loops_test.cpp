// Searchers whose own texts name the variable they produce, directly or
// through another searcher: each read is a loop that fails, never an endless
// recursion, and the manager stays usable.
#include "metavariables/custom_searcher.h"
#include "metavariables/file_searcher.h"
#include "metavariables/meta_variables_manager.h"

#include "datamodel/any_version_range.h"
#include "tests/metavariables/payload_fixture.h"
#include "tests/support/log_lines_test.h"
#include "tests/support/recording_searcher.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ZolvaInstaller;
using MetaVariables::CustomSearcher;
using MetaVariables::FileSearcher;
using MetaVariables::MetaVariablesManager;
using Testing::PayloadFixture;
using Testing::RecordingSearcher;

namespace {

class SearcherLoopTest : public Testing::LogLinesTest {
public:
    void AddFileSearcher(const QString& id, const QString& fileName)
    {
        fixture.manager.AddSearcher(std::make_shared<FileSearcher>(&fixture.manager, QList<QString>{id}, fileName,
                                                                   DataModel::AnyVersionRange()));
    }
    void AddCustomSearcher(const QString& id, const QString& fileName, const QList<QString>& parameters)
    {
        fixture.manager.AddSearcher(std::make_shared<CustomSearcher>(
            &fixture.manager, QList<QString>{id}, fileName, QString(), parameters, "ini", fixture.payloads));
    }

    PayloadFixture fixture;
};

TEST_F(SearcherLoopTest, ASearcherThatNeedsItsOwnNameFailsAsALoop)
{
    struct {
        const char* title;
        std::function<void(SearcherLoopTest&)> arrange;
    } cases[] = {
        {"file searcher naming itself", [](SearcherLoopTest& t) { t.AddFileSearcher("X", "[X]/bin"); }},
        {"two file searchers naming each other",
         [](SearcherLoopTest& t) {
             t.AddFileSearcher("X", "[Y]/bin");
             t.AddFileSearcher("Y", "[X]/bin");
         }},
        {"custom searcher whose program is named by itself",
         [](SearcherLoopTest& t) { t.AddCustomSearcher("X", "[X]", {}); }},
        {"custom searcher whose parameters name itself",
         [](SearcherLoopTest& t) {
             const QString program = t.fixture.AddPayload("print.sh", "#!/bin/sh\necho X=\"$1\"\n");
             t.AddCustomSearcher("X", program, {"--value=[X]"});
         }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        fixture.manager.UnsetVariable("X");
        fixture.manager.UnsetVariable("Y");
        test.arrange(*this);
        const qsizetype mark = Mark();

        EXPECT_TRUE(fixture.manager.GetValue("X").isNull());
        bool ok = true;
        EXPECT_EQ(fixture.manager.ResolveAllNames("[X]/lib", ok), "[X]/lib");
        EXPECT_FALSE(ok);
        EXPECT_TRUE(LevelSince(mark, "WARNING").contains("<MetaVariablesManager> Looping detected!"));

        // The run goes on: the name works once it has a value of its own.
        fixture.manager.SetVariable("X", "/opt/x");
        EXPECT_EQ(fixture.manager.ResolveAllNames("[X]/lib", ok), "/opt/x/lib");
        EXPECT_TRUE(ok);
    }
}

// The nested read gives up at once: the searcher runs once per outer read,
// and a read after the loop runs it again.
TEST_F(SearcherLoopTest, TheLoopingSearcherRunsOncePerRead)
{
    MetaVariablesManager& manager = fixture.manager;
    auto searcher = std::make_shared<RecordingSearcher>(&manager, QList<QString>{"X"}, [&](const QString&) {
        bool ok = true;
        const QString value = manager.ResolveAllNames("[X]!", ok);
        return ok ? QHash<QString, QVariant>{{"X", value}} : QHash<QString, QVariant>{};
    });
    manager.AddSearcher(searcher);

    EXPECT_TRUE(manager.GetValue("X").isNull());
    EXPECT_EQ(searcher->Runs(), 1);
    EXPECT_TRUE(manager.GetValue("X").isNull());
    EXPECT_EQ(searcher->Runs(), 2);
}

// A searcher that throws leaves its name free for the next read.
TEST_F(SearcherLoopTest, AThrowingSearcherDoesNotLeaveItsNameMarked)
{
    MetaVariablesManager& manager = fixture.manager;
    bool fail = true;
    auto searcher = std::make_shared<RecordingSearcher>(&manager, QList<QString>{"X"}, [&](const QString&) {
        if (fail) {
            throw std::runtime_error("no");
        }
        return QHash<QString, QVariant>{{"X", "found"}};
    });
    manager.AddSearcher(searcher);

    EXPECT_THROW(manager.GetValue("X"), std::runtime_error);
    fail = false;
    EXPECT_EQ(manager.GetValue("X"), QVariant("found"));
}

} // namespace
