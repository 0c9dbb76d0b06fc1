/*
 * Four threads collect generated session ids into separate lists, and once all have joined, the
 * main thread checks the order within each list and the uniqueness across all of them.
 */
#include "database/session.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace ZolvaInstaller::StowkeeperCommon {
namespace {

qint64 Number(const QString& id)
{
    // A mismatch fails the test without stopping it; the capture is then empty and the result is
    // 0.
    const QRegularExpressionMatch match = QRegularExpression("^zolva\\.sessionmanifest\\.(\\d{16})$").match(id);
    EXPECT_TRUE(match.hasMatch()) << id.toStdString();
    return match.captured(1).toLongLong();
}

// Far more ids than microseconds pass, from several threads at once: each
// thread's ids rise, and no id is handed out twice.
TEST(SessionIdTest, IdsMadeFasterThanTheClockTicksNeverRepeat)
{
    constexpr int threads = 4;
    constexpr int perThread = 20000;
    std::vector<std::vector<QString>> made(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // Each worker appends only to its own made[t], and the outer vector keeps its size, so no
        // lock is needed.
        workers.emplace_back([&made, t] {
            for (int i = 0; i < perThread; ++i) {
                made[t].push_back(Session::GenerateSessionId());
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    QSet<QString> all;
    for (const std::vector<QString>& ids : made) {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            all.insert(ids[i]);
            if (i > 0) {
                ASSERT_LT(Number(ids[i - 1]), Number(ids[i])) << ids[i].toStdString();
            }
        }
    }
    // One repeated id would leave the set smaller than 4 * 20000 = 80000.
    EXPECT_EQ(all.size(), threads * perThread);
}

} // namespace
} // namespace ZolvaInstaller::StowkeeperCommon
