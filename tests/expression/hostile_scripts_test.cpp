// Scripts that try to outlive the time limit or to change what later scripts
// on the same thread see. Each case runs on a fresh thread of its own; a
// case that hangs ends the test program with a failure instead of blocking
// the run.
#include "expression/expression_qjs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace ZolvaInstaller;
using Expression::ExpressionQJS;

namespace {

// Far beyond the time limit: only a script that escaped it takes this long.
constexpr std::chrono::seconds kHang{60};

void OnGuardedThread(const char* title, const std::function<void()>& body)
{
    std::unique_ptr<QThread> thread(QThread::create(body));
    thread->start();
    if (!thread->wait(QDeadlineTimer(kHang))) {
        std::fprintf(stderr, "FAILED: '%s' still runs after %lld s\n", title, static_cast<long long>(kHang.count()));
        std::_Exit(1);
    }
}

struct Outcome {
    bool ok = false;
    QVariant value;
    QString error;
};

Outcome Evaluate(const QString& script, const QHash<QString, QVariant>& variables = {})
{
    ExpressionQJS handler;
    handler.Initialize(script, variables);
    Outcome outcome;
    outcome.ok = handler.Compile();
    outcome.value = handler.Value();
    outcome.error = handler.GetErrorMessage();
    return outcome;
}

const QString stopped =
    QString("<ExpressionQJS>: error :evaluation stopped after %1 ms").arg(ExpressionQJS::kTimeLimit.count());

// The value is turned into a primitive while the time limit still holds: an
// object is false without a read of its properties, a thrown value is its
// text, and a conversion that never ends is stopped like any endless script.
TEST(HostileScripts, ResultsBecomePrimitivesWithinTheTimeLimit)
{
    const QString endless = "while(true){}";
    struct {
        const char* title;
        QString script;
        Outcome expected;
    } cases[] = {
        {"endless getter", "({get x(){" + endless + "}})", {true, false, {}}},
        {"endless proxy traps",
         "new Proxy({}, {get(){" + endless + "}, ownKeys(){" + endless + "}, getOwnPropertyDescriptor(){" + endless +
             "}, getPrototypeOf(){" + endless + "}, has(){" + endless + "}})",
         {true, false, {}}},
        {"endless valueOf", "({valueOf(){" + endless + "}, toString(){" + endless + "}})", {true, false, {}}},
        {"array", "[1, 2]", {true, false, {}}},
        {"function", "(function () { return true; })", {true, false, {}}},
        {"null", "null", {true, QVariant::fromValue(nullptr), {}}},
        {"text", "'x' + 1", {true, "x1", {}}},
        {"thrown object with endless text", "throw {toString(){" + endless + "}}", {false, {}, stopped}},
        {"thrown object with endless getter", "throw {get message(){" + endless + "}, name: 'E'}",
         {false, {}, "<ExpressionQJS>: error :[object Object]"}},
        {"thrown error", "throw new TypeError('bad')", {false, {}, "<ExpressionQJS>: error :TypeError: bad"}},
        {"thrown value without a text", "throw Object.create(null)",
         {false, {}, "<ExpressionQJS>: error :an exception without a text"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.title);
        Outcome outcome;
        OnGuardedThread(test.title, [&] { outcome = Evaluate(test.script); });
        EXPECT_EQ(outcome.ok, test.expected.ok);
        EXPECT_EQ(outcome.value, test.expected.value);
        EXPECT_EQ(outcome.error, test.expected.error);
    }
}

// Nothing a script does runs after its evaluation: jobs queued for the
// thread's event loop would run outside the time limit.
TEST(HostileScripts, NoWorkIsLeftForTheEventLoop)
{
    for (const char* script : {"Promise.resolve().then(function () { while (true) {} }), true",
                               "new Promise(function (resolve) { resolve(1); }).then(function () { while (true) {} })"}) {
        SCOPED_TRACE(script);
        Outcome outcome;
        OnGuardedThread(script, [&] {
            outcome = Evaluate(script);
            QCoreApplication::processEvents();
        });
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error, "<ExpressionQJS>: error :ReferenceError: Promise is not defined");
    }
}

// No script can change a built-in for the scripts that follow it on the
// thread: every intrinsic and its prototype is frozen, the ones no name
// reaches included.
TEST(HostileScripts, TamperedBuiltInsAreUntouchedForTheNextScript)
{
    struct {
        const char* tampering;
        const char* check;
        QVariant expected; // null: the check is a reference error
    } cases[] = {
        {"Math.abs = function () { return 42; }", "Math.abs(-1)", 1},
        {"delete Math.max", "Math.max(1, 2)", 2},
        {"String.prototype.startsWith = function () { return true; }", "'abc'.startsWith('x')", false},
        {"Object.defineProperty(String.prototype, 'trim', {value: function () { return 'changed'; }})",
         "' a '.trim()", "a"},
        {"Object.prototype.leftover = 1", "leftover", {}},
        {"Array.prototype.indexOf = function () { return 7; }", "'a;b'.split(';').indexOf('b')", 1},
        {"Number.prototype.toFixed = function () { return 'changed'; }", "(1.25).toFixed(1)", "1.3"},
        {"JSON.parse = function () { return 5; }", "JSON.parse('1')", 1},
        {"Object.getPrototypeOf([][Symbol.iterator]()).next = function () { return {done: true}; }",
         "Array.from([1, 2, 3]).length", 3},
        {"Object.getPrototypeOf(function* () {}).prototype.next = function () { return {done: true}; }",
         "Array.from((function* () { yield 1; })()).length", 1},
        {"Function.prototype.call = function () { return 'changed'; }", "Math.max.call(null, 1, 2)", 2},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.tampering);
        Outcome checked;
        OnGuardedThread(test.tampering, [&] {
            Evaluate(test.tampering);
            checked = Evaluate(test.check);
        });
        if (test.expected.isNull()) {
            EXPECT_FALSE(checked.ok);
            EXPECT_EQ(checked.error,
                      QString("<ExpressionQJS>: error :ReferenceError: %1 is not defined").arg(test.check));
        } else {
            EXPECT_TRUE(checked.ok) << checked.error.toStdString();
            EXPECT_EQ(checked.value.toString(), test.expected.toString());
        }
    }
}

} // namespace
