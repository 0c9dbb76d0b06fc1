#include "expression/thread_script_engine_p.h"

#include "core/core_exception.h"
#include "expression/evaluation_watchdog_p.h"
#include "expression/expression_qjs.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QJSManagedValue>
#include <QJSValue>
#include <QThread>
#include <QThreadStorage>

namespace ZolvaInstaller::Expression {

namespace {

// Reserved words and literals of the language: never variable names.
const QSet<QString>& ReservedWords()
{
    static const QSet<QString> words{
        "await",     "break",  "case",     "catch",  "class",      "const",   "continue",  "debugger",
        "default",   "delete", "do",       "else",   "enum",       "export",  "extends",   "false",
        "finally",   "for",    "function", "if",     "implements", "import",  "in",        "instanceof",
        "interface", "let",    "new",      "null",   "package",    "private", "protected", "public",
        "return",    "static", "super",    "switch", "this",       "throw",   "true",      "try",
        "typeof",    "var",    "void",     "while",  "with",       "yield",   "arguments", "eval"};
    return words;
}

constexpr qsizetype kKeptScopes = 256;

// Freezes the global object and every object reachable from it or from the
// given functions (property values, accessors, prototypes), and the
// intrinsics that no name reaches (iterator and generator prototypes, the
// strict-mode thrower), so that no evaluation can change what a later one
// on the thread sees. Only descriptors are read: no getter runs.
const char* const kFreezeEverything = R"(
(function () {
    var freeze = Object.freeze, ownKeys = Reflect.ownKeys, describe = Object.getOwnPropertyDescriptor;
    var prototypeOf = Object.getPrototypeOf;
    var pending = [this].concat(Array.prototype.slice.call(arguments));
    var hidden = [
        function () { return prototypeOf(function* () {}); },
        function () { return prototypeOf([][Symbol.iterator]()); },
        function () { return prototypeOf(''[Symbol.iterator]()); },
        function () { return prototypeOf(new Map()[Symbol.iterator]()); },
        function () { return prototypeOf(new Set()[Symbol.iterator]()); },
        function () { return prototypeOf(/a/g[Symbol.matchAll]('a')); },
        function () { return prototypeOf(Int8Array); },
        function () { 'use strict'; return describe(arguments, 'callee').get; },
    ];
    for (var at = 0; at < hidden.length; ++at) {
        try { pending.push(hidden[at]()); } catch (missing) {}
    }
    var seen = new Set();
    while (pending.length > 0) {
        var object = pending.pop();
        if (object === null || (typeof object !== 'object' && typeof object !== 'function') || seen.has(object)) {
            continue;
        }
        seen.add(object);
        var keys = ownKeys(object);
        for (var key = 0; key < keys.length; ++key) {
            var property = describe(object, keys[key]);
            if (property) {
                pending.push(property.value, property.get, property.set);
            }
        }
        pending.push(prototypeOf(object));
        freeze(object);
    }
}))";

QThreadStorage<ThreadScriptEngine*>& Engines()
{
    static QThreadStorage<ThreadScriptEngine*> engines;
    return engines;
}

// Runs from the application object's destructor, on its thread: the main
// thread's engine goes first.
void DestroyMainThreadEngine()
{
    Engines().setLocalData(nullptr);
}

} // namespace

ThreadScriptEngine& ThreadScriptEngine::Current()
{
    QThreadStorage<ThreadScriptEngine*>& engines = Engines();
    if (ThreadScriptEngine* existing = engines.localData()) {
        return *existing;
    }
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        throw Core::CoreException("The script engine needs an application object.");
    }
    if (QThread::currentThread() == application->thread()) {
        // The application object calls (and forgets) its routines once.
        qAddPostRoutine(DestroyMainThreadEngine);
    }
    auto* created = new ThreadScriptEngine();
    engines.setLocalData(created);
    return *created;
}

ThreadScriptEngine::ThreadScriptEngine() : engine(std::make_unique<QJSEngine>())
{
    builtIns = ReservedWords();
    // Every own property of the fresh global object, the non-enumerable
    // built-ins included.
    const QJSValue names = engine->evaluate("Object.getOwnPropertyNames(this)");
    const qint32 count = names.property("length").toInt();
    for (qint32 at = 0; at < count; ++at) {
        builtIns.insert(names.property(quint32(at)).toString());
    }
    builtIns.insert("globalThis");
    // A direct eval inside `with`: the scope's names come first, then the
    // globals; declarations of the text stay inside the runner. The runner
    // is made on its own so that no name the text assigns reaches the
    // wrapper's names.
    const QJSValue runner = engine->evaluate("(function (__zolva_scope, __zolva_text) {"
                                             " with (__zolva_scope) { return eval(__zolva_text); } })");
    // The wrapper turns what the text gives or throws into a primitive while
    // the watchdog still watches: an object is false, unread (a getter or a
    // proxy trap may never end), and a thrown value becomes its text.
    const QJSValue wrapper = engine->evaluate(
        "(function (run, toText) { return function (scope, text) {"
        " var value;"
        " try { value = run(scope, text); } catch (error) {"
        "  var message = 'an exception without a text';"
        "  try { message = toText(error); } catch (ignored) {}"
        "  throw message; }"
        " var type = typeof value;"
        " return (type === 'object' && value !== null) || type === 'function' || type === 'symbol' ? false : value;"
        " }; })");
    evaluator = std::make_unique<QJSManagedValue>(wrapper.call({runner, engine->globalObject().property("String")}),
                                                  engine.get());
    sealer = std::make_unique<QJSManagedValue>(engine->evaluate("Object.seal"), engine.get());
    // Promise jobs would run later on the thread's event loop, outside the
    // time limit; nothing else of the engine queues work.
    engine->globalObject().deleteProperty("Promise");
    engine->evaluate(kFreezeEverything).call({runner, evaluator->toJSValue()});
    watchdog = std::make_unique<EvaluationWatchdog>(*engine, ExpressionQJS::kTimeLimit);
}

QJSManagedValue& ThreadScriptEngine::Scope(const QString& names, bool& created)
{
    created = false;
    if (const auto kept = scopes.constFind(names); kept != scopes.cend()) {
        return **kept;
    }
    created = true;
    // Conditions are few; a run that meets very many name sets starts over.
    if (scopes.size() >= kKeptScopes) {
        scopes.clear();
    }
    auto scope = std::make_shared<QJSManagedValue>(engine->newObject(), engine.get());
    scope->setPrototype(QJSManagedValue(QJSValue(QJSValue::NullValue), engine.get()));
    return **scopes.insert(names, std::move(scope));
}

void ThreadScriptEngine::Seal(QJSManagedValue& scope)
{
    sealer->call({scope.toJSValue()});
}

QJSValue ThreadScriptEngine::Evaluate(const QJSValue& scope, const QString& text, bool& thrown, bool& interrupted)
{
    watchdog->Arm();
    QJSValue value = evaluator->call({scope, QJSValue(text)});
    interrupted = watchdog->Disarm();
    thrown = engine->hasError();
    if (thrown) {
        value = engine->catchError();
    }
    return value;
}

ThreadScriptEngine::~ThreadScriptEngine()
{
    watchdog.reset();
    scopes.clear();
    sealer.reset();
    evaluator.reset();
    engine.reset();
}

bool ThreadScriptEngine::IsBuiltIn(const QString& name) const
{
    return builtIns.contains(name);
}

bool ThreadScriptEngine::IsReservedWord(const QString& name)
{
    return ReservedWords().contains(name);
}

} // namespace ZolvaInstaller::Expression
