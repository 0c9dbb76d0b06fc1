/*
 * Pins down how one check's outcome is held, compared and handed on. A result built without
 * arguments stands for a pass, one built with an id and texts for a failure, and component nodes
 * are kept on failures only. The last test sends a map of both kinds through a queued call to an
 * object living on a worker thread, which needs the meta types registered first and the worker
 * finished before the received copy is read.
 */
#include "prerequisites/prerequisite_result.h"

#include "fake_component_node.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <array>
#include <atomic>

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::PreRequisiteManager;
using DataModel::PreRequisiteId;
using DataModel::PreRequisiteType;

namespace {

using Node = PreRequisiteResult::ComponentNode;

PreRequisiteResult Failure(const QString& id, const QString& title, const QString& description,
                           PreRequisiteType type = PreRequisiteType::critical)
{
    return PreRequisiteResult(PreRequisiteId(id, type), title, description);
}

TEST(PreRequisiteResultTest, EqualityIsByIdTextOnly)
{
    // Type, title and description all differ here and the two still compare equal, so an equality
    // check on results says nothing about their texts or severity.
    const PreRequisiteResult critical = Failure("require-admin-rights", "a", "b", PreRequisiteType::critical);
    const PreRequisiteResult warning = Failure("require-admin-rights", "c", "d", PreRequisiteType::warning);
    EXPECT_EQ(critical, warning);
    EXPECT_FALSE(critical == Failure("REQUIRE-ADMIN-RIGHTS", "a", "b"));
    EXPECT_EQ(PreRequisiteResult(), PreRequisiteResult());
    EXPECT_FALSE(PreRequisiteResult() == critical);
}

TEST(PreRequisiteResultTest, EmptyMeansNeverSetNotSetToEmptyText)
{
    EXPECT_TRUE(PreRequisiteResult().IsEmpty());
    // A pass carries the type warning, so the type alone cannot tell a pass from a failure;
    // IsEmpty has to be asked first.
    EXPECT_EQ(PreRequisiteResult().GetId().GetType(), PreRequisiteType::warning);
    // QString() is null while "" is set but empty. One non-null part is enough to make a failure:
    // the title here, the id in the next line.
    EXPECT_FALSE(PreRequisiteResult(PreRequisiteId(QString(), PreRequisiteType::warning), "", QString()).IsEmpty());
    EXPECT_FALSE(PreRequisiteResult(PreRequisiteId("", PreRequisiteType::warning), QString(), QString()).IsEmpty());
    EXPECT_FALSE(Failure("x", QString(), QString()).IsEmpty());
}

TEST(PreRequisiteResultTest, NodesArePushedOnFailuresOnlyAndNeverLookedUp)
{
    Node first;
    Node second;
    PreRequisiteResult pass;
    pass.PushBackComponentNode(&first);
    EXPECT_TRUE(pass.IsEmpty());
    EXPECT_TRUE(pass.GetComponentNodes().isEmpty());

    PreRequisiteResult failure = Failure("id", "t", "d");
    failure.PushBackComponentNode(nullptr);
    EXPECT_TRUE(failure.GetComponentNodes().isEmpty());
    failure.PushBackComponentNode(&first);
    failure.PushBackComponentNode(&second);
    // The repeated pointer must stay: the list keeps push order and duplicates, and only null is
    // dropped.
    failure.PushBackComponentNode(&first);
    EXPECT_EQ(failure.GetComponentNodes(), (QList<Node*>{&first, &second, &first}));

    // A copy keeps its own list once either changes.
    const PreRequisiteResult copy = failure;
    failure.PushBackComponentNode(&second);
    EXPECT_EQ(copy.GetComponentNodes().size(), 3);
    EXPECT_EQ(failure.GetComponentNodes().size(), 4);
}

TEST(PreRequisiteResultTest, RemoveDuplicatedMessagesKeepsTheFirstOfEachTitleAndDescription)
{
    struct Case {
        const char* name;
        QList<PreRequisiteResult> input;
        QStringList keptIds;
    };
    const PreRequisiteResult pass;
    // Title and description are compared as one joined text: "ab" + "c" and "a" + "bc" both give
    // "abc", so only A stays. Three passes share the empty text and shrink to one, whose id is
    // empty.
    const std::array cases{
        Case{"same texts", {Failure("A", "t", "d"), Failure("B", "t", "d"), Failure("C", "t", "e")}, {"A", "C"}},
        Case{"texts joined without separator", {Failure("A", "ab", "c"), Failure("B", "a", "bc")}, {"A"}},
        Case{"empty list", {}, {}},
        Case{"pass entries share the empty text", {pass, pass, pass}, {QString()}},
        Case{"order kept", {Failure("C", "3", ""), Failure("A", "1", ""), Failure("B", "3", "")}, {"C", "A"}},
    };
    for (const Case& c : cases) {
        QStringList kept;
        for (const PreRequisiteResult& result : RemoveDuplicatedPrerequisiteMessages(c.input)) {
            kept.append(result.GetId().GetId());
        }
        EXPECT_EQ(kept, c.keptIds) << c.name;
    }
}

// Receives a result map on its own thread.
class Receiver : public QObject {
    Q_OBJECT
public:
    ExecutedPrerequisites received;
    std::atomic<bool> done{false};
    Qt::HANDLE thread = nullptr;

public slots:
    // The parameter type is written with its full namespace because moc records the name as
    // spelled, and the queued call must match it.
    void Take(const ZolvaInstaller::PreRequisiteManager::ExecutedPrerequisites& results)
    {
        received = results;
        thread = QThread::currentThreadId();
        done = true;
        // Ends the worker's event loop, which is what lets the test's wait return.
        QThread::currentThread()->quit();
    }
};

TEST(PreRequisiteResultTest, ResultMapsCrossThreadsInQueuedCallsUnderTheirFullName)
{
    RegisterPreRequisiteMetaTypes();
    RegisterPreRequisiteMetaTypes();
    ASSERT_TRUE(QMetaType::fromName("ZolvaInstaller::PreRequisiteManager::ExecutedPrerequisites").isValid());

    Node node;
    PreRequisiteResult failure = Failure("require-no-other-install", "title", "description");
    failure.PushBackComponentNode(&node);
    const ExecutedPrerequisites sent{{"require-no-other-install", failure}, {"permissions", PreRequisiteResult()}};

    QThread worker;
    Receiver receiver;
    // Without the move the call would be queued to the test's own thread, which runs no event
    // loop, and the wait would time out.
    receiver.moveToThread(&worker);
    worker.start();
    // The queued call finds the argument's type by the name in the signature.
    ASSERT_TRUE(QMetaObject::invokeMethod(&receiver, "Take", Qt::QueuedConnection,
                                          Q_ARG(ZolvaInstaller::PreRequisiteManager::ExecutedPrerequisites, sent)));
    ASSERT_TRUE(worker.wait(30000));

    EXPECT_TRUE(receiver.done);
    EXPECT_NE(receiver.thread, QThread::currentThreadId());
    // Map equality compares keys and ids only, so title, nodes and emptiness are checked
    // separately below.
    EXPECT_EQ(receiver.received, sent);
    EXPECT_EQ(receiver.received.value("require-no-other-install").GetTitle(), "title");
    EXPECT_EQ(receiver.received.value("require-no-other-install").GetComponentNodes(), QList<Node*>{&node});
    EXPECT_TRUE(receiver.received.value("permissions").IsEmpty());
}

} // namespace

#include "prerequisite_result_test.moc"
