// Templates whose values nest very deep, grow very long or run out of
// memory: each fails as an unresolved template, never by overflowing the
// stack or with an escaping exception.
#include "metavariables/meta_variables_manager.h"

#include "tests/support/log_lines_test.h"
#include "tests/support/recording_searcher.h"

#include <QThread>

#include <gtest/gtest.h>

#include <new>

using namespace ZolvaInstaller;
using MetaVariables::MetaVariablesManager;

namespace {

class TemplateLimitsTest : public Testing::LogLinesTest {};

// V0 = [V1], V1 = [V2], ..., the last one "end".
void SetChain(MetaVariablesManager& manager, qsizetype links)
{
    // With three links this sets V0 = [V1] and V1 = [V2], and the line after the loop sets V2 =
    // end. At least one link is needed.
    for (qsizetype at = 0; at + 1 < links; ++at) {
        manager.SetVariable(QString("V%1").arg(at), QString("[V%1]").arg(at + 1));
    }
    manager.SetVariable(QString("V%1").arg(links - 1), QString("end"));
}

// A chain of exactly the limit still resolves and one link more fails, which pins the boundary.
// The chain of 40000 shows that the depth is cut off long before a small stack runs out.
TEST_F(TemplateLimitsTest, ChainsDeeperThanTheLimitFailAsALoopOnASmallStack)
{
    const qsizetype limit = MetaVariablesManager::kMaxTemplateDepth;
    struct {
        qsizetype links;
        bool ok;
    } cases[] = {{limit, true}, {limit + 1, false}, {40000, false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.links);
        // Starts as the opposite of what is expected, so a call that leaves it untouched fails the
        // check.
        bool ok = !test.ok;
        QString result;
        const qsizetype mark = Mark();
        std::unique_ptr<QThread> thread(QThread::create([&] {
            MetaVariablesManager manager;
            SetChain(manager, test.links);
            result = manager.ResolveAllNames("<[V0]>", ok);
        }));
        // The size has to be set before the thread starts. The wait below must come before the
        // checks, because the thread writes ok and result by reference.
        thread->setStackSize(512 * 1024);
        thread->start();
        thread->wait();
        EXPECT_EQ(ok, test.ok);
        EXPECT_EQ(result, test.ok ? QString("<end>") : QString("<[V0]>"));
        EXPECT_EQ(LevelSince(mark, "WARNING").contains("<MetaVariablesManager> Looping detected!"), !test.ok);
    }
}

TEST_F(TemplateLimitsTest, AResultLongerThanTheLimitFailsAsUnresolved)
{
    // D0 = "x", Dn = [Dn-1][Dn-1]: [Dn] is 2^n characters long.
    MetaVariablesManager manager;
    manager.SetVariable("D0", QString("x"));
    // The variables store the short templates, not their expansions, so setting up D40 costs
    // little although it stands for 2^40 characters.
    for (int at = 1; at <= 40; ++at) {
        manager.SetVariable(QString("D%1").arg(at), QString("[D%1][D%1]").arg(at - 1));
    }
    ASSERT_EQ(qsizetype(1) << 20, MetaVariablesManager::kMaxTemplateResult);
    bool ok = false;
    // 2^20 is 1048576, so D20 fills the limit exactly and must still succeed.
    EXPECT_EQ(manager.ResolveAllNames("[D20]", ok).size(), MetaVariablesManager::kMaxTemplateResult);
    EXPECT_TRUE(ok);
    // D21 is twice the limit. "-[D20]" is one character over it, so plain text around a name
    // counts as well. D40 has to be given up before the text is built.
    for (const char* text : {"[D21]", "-[D20]", "[D40]"}) {
        SCOPED_TRACE(text);
        const qsizetype mark = Mark();
        EXPECT_EQ(manager.ResolveAllNames(text, ok), QString(text));
        EXPECT_FALSE(ok);
        EXPECT_TRUE(LevelSince(mark, "WARNING")
                        .contains("<MetaVariablesManager> The resolved text would be longer than 1048576 characters."));
    }
}

TEST_F(TemplateLimitsTest, RunningOutOfMemoryFailsTheTemplate)
{
    MetaVariablesManager manager;
    // The searcher throws in place of a real shortage, so the failure comes in the middle of
    // resolving.
    manager.AddSearcher(std::make_shared<Testing::RecordingSearcher>(
        &manager, QList<QString>{"Big"}, [](const QString&) -> QHash<QString, QVariant> { throw std::bad_alloc(); }));
    bool ok = true;
    const qsizetype mark = Mark();
    QString result;
    // The exception must end inside the call, and the caller gets the input text back whole.
    EXPECT_NO_THROW(result = manager.ResolveAllNames("a [Big] b", ok));
    EXPECT_EQ(result, "a [Big] b");
    EXPECT_FALSE(ok);
    EXPECT_EQ(LevelSince(mark, "ERROR"),
              QStringList{"<MetaVariablesManager> Out of memory while resolving names. Resolving stops."});
}

} // namespace
