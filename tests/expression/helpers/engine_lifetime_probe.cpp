// Evaluates a condition on the main thread before and after creating the
// application object, then destroys the application object and tells
// whether the thread's script engine went with it. Exit code 0 when both
// behave as they should.
#include "expression/expression.h"
#include "expression/expression_qjs.h"
#include "expression/thread_script_engine_p.h"
#include "metavariables/meta_variables_manager.h"

#include <QCoreApplication>
#include <QJSEngine>

#include <cstdio>

using ZolvaInstaller::Expression::ExpressionQJS;
using ZolvaInstaller::Expression::ThreadScriptEngine;

int main(int argc, char** argv)
{
    int failures = 0;
    ExpressionQJS handler;
    handler.Initialize("1 + 1 == 2", {});
    if (handler.Compile()) {
        ++failures;
    }
    std::printf("without application: %s\n", qPrintable(handler.GetErrorMessage()));
    ZolvaInstaller::MetaVariables::MetaVariablesManager manager;
    ZolvaInstaller::Expression::Expression condition(manager);
    const bool calculated = condition.Calculate("[a.b] == '' && A");
    std::printf("condition without application: %s\n", calculated ? "evaluated" : "failed");
    if (calculated) {
        ++failures;
    }

    bool destroyed = false;
    bool applicationAlive = false;
    {
        auto* application = new QCoreApplication(argc, argv);
        if (!handler.Compile()) {
            ++failures;
        }
        std::printf("evaluated: %s\n", qPrintable(handler.Value().toString()));
        QObject::connect(&ThreadScriptEngine::Current().Engine(), &QObject::destroyed, [&] {
            destroyed = true;
            applicationAlive = QCoreApplication::instance() != nullptr;
        });
        delete application;
    }
    std::printf("engine destroyed before the application object was gone: %s\n",
                destroyed && applicationAlive ? "yes" : "no");
    std::fflush(stdout);
    return failures + (destroyed && applicationAlive ? 0 : 1);
}
