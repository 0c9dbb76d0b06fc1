// The script engine as a module of its own, for a program that loads it
// only when it evaluates a condition (the back end, from an image built
// into its executable). Only these two functions are exported.
#include "expression/expression_qjs.h"

#define ZOLVA_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

// A new handler on the calling thread's engine; the caller deletes it.
ZOLVA_MODULE_EXPORT ZolvaInstaller::Expression::IExpression* ZolvaScriptEngineCreateHandler()
{
    return new ZolvaInstaller::Expression::ExpressionQJS();
}

ZOLVA_MODULE_EXPORT bool ZolvaScriptEngineIsBindableName(const QString& name)
{
    return ZolvaInstaller::Expression::ExpressionQJS::IsBindableName(name);
}
