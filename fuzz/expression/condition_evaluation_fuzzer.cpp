// Several conditions, one a line, evaluated one after another on the same
// thread (so on the same script engine), each followed by a fixed condition
// that reads the variables and a few built-ins: whatever the earlier
// conditions did, the fixed one must keep its result, and none may crash,
// hang or throw.
#include "core/log/log.h"
#include "expression/expression.h"
#include "metavariables/meta_variables_manager.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace {

using ZolvaInstaller::MetaVariables::MetaVariablesManager;
using Condition = ZolvaInstaller::Expression::Expression;

const QString kFixed = "[A] == 'x' && [N] > 2 && !Off && Math.abs(-2) == 2 && 'abc'.startsWith('a') && "
                       "[L].split(';').indexOf('b') == 1 && typeof Missing == 'boolean' && JSON.stringify([N]) == '3'";

MetaVariablesManager& Manager()
{
    static MetaVariablesManager* manager = [] {
        auto* created = new MetaVariablesManager();
        created->SetVariable("A", QString("x"));
        created->SetVariable("N", 3);
        created->SetVariable("Off", false);
        created->SetVariable("L", QString("a;b;c"));
        return created;
    }();
    return *manager;
}

void CheckFixed()
{
    Condition fixed(Manager());
    if (!fixed.Calculate(kFixed) || !fixed.Result()) {
        std::abort(); // an earlier condition changed what this one sees
    }
}

} // namespace

// The script engine keeps what it allocates with new, and the text buffers
// of its strings, only in its own garbage-collected heap, which it maps
// itself; the leak checker does not look there and would report each of
// them as leaked (the engine's library has no frame pointers, so the
// reports stop at the allocation). Leaks of our own objects still show:
// they are allocated from our frames.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6Qml.so\nleak:QArrayData::allocate\nleak:QArrayData::reallocateUnaligned\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    new QCoreApplication(*argc, *argv);
    ZolvaInstaller::Core::Log::SetOffLogLevel(true);
    CheckFixed();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& line : input.split(u'\n')) {
        Condition condition(Manager());
        if (condition.Calculate(line)) {
            condition.Result();
        }
        CheckFixed();
    }
    return 0;
}
