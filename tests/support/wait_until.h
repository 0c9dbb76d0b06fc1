#pragma once

#include <QDeadlineTimer>
#include <QTest>

namespace ZolvaInstaller::Testing {

// Runs the event loop until `condition` holds, at most `timeoutMs`; tells
// whether it holds. For GoogleTest bodies, where a failing QTRY_* macro
// would only return from the test without failing it.
template <class Condition> bool WaitUntil(Condition condition, int timeoutMs = 30000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QTest::qWait(5);
    }
    return true;
}

} // namespace ZolvaInstaller::Testing
