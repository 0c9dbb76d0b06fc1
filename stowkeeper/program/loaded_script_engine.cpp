// The back end's script engine: the engine module whose image is built into
// this executable, loaded from memory when the first condition is analysed
// or evaluated. A run that evaluates no condition never loads it, nor Qt Qml
// and the libraries Qt Qml needs. The image is part of the executable the
// installer checked before it started the back end; nothing is read from a
// path anyone could change.
#include "core/log/log.h"
#include "core/platform/memory_module.h"
#include "expression/expression.h"
#include "expression/i_expression.h"

#include <QByteArray>

extern "C" const char zolva_script_engine_image_begin[];
extern "C" const char zolva_script_engine_image_end[];

namespace ZolvaInstaller::Expression {

namespace {

using CreateFunction = IExpression* (*)();
using BindableFunction = bool (*)(const QString&);

// The loaded module's entry points; both null when it could not be loaded.
struct LoadedEngine {
    LoadedEngine()
        : module(QByteArray::fromRawData(zolva_script_engine_image_begin,
                                         qsizetype(zolva_script_engine_image_end - zolva_script_engine_image_begin)))
    {
        create = reinterpret_cast<CreateFunction>(module.Symbol("ZolvaScriptEngineCreateHandler"));
        bindable = reinterpret_cast<BindableFunction>(module.Symbol("ZolvaScriptEngineIsBindableName"));
        if (!create || !bindable) {
            create = nullptr;
            bindable = nullptr;
            error = QString("The script engine cannot be loaded: %1").arg(module.GetErrorText());
            Core::Log::LogError(error);
        }
    }

    Core::Platform::MemoryModule module;
    CreateFunction create = nullptr;
    BindableFunction bindable = nullptr;
    QString error;
};

LoadedEngine& Engine()
{
    static LoadedEngine engine;
    return engine;
}

// The handler while no engine could be loaded: it keeps what it is given
// and every evaluation fails with the reason.
class UnavailableEngine final : public IExpression {
public:
    explicit UnavailableEngine(QString reason) : reason(std::move(reason)) {}

    void Initialize(const QString& text, const QHash<QString, QVariant>& table) override
    {
        expression = text;
        variables = table;
    }
    bool Compile() override { return false; }
    QVariant Value() const override { return QVariant(); }
    void SetExpression(const QString& text) override { expression = text; }
    QString GetExpression() const override { return expression; }
    void SetVariable(const QString& name, const QVariant& value) override { variables.insert(name, value); }
    QVariant GetVariable(const QString& name) const override { return variables.value(name); }
    bool IsVariableSet(const QString& name) const override { return variables.contains(name); }
    QHash<QString, QVariant> GetVariables() const override { return variables; }
    QString GetErrorMessage() const override { return reason; }

private:
    QString reason;
    QString expression;
    QHash<QString, QVariant> variables;
};

} // namespace

std::unique_ptr<IExpression> Expression::CreateHandler()
{
    LoadedEngine& engine = Engine();
    if (!engine.create) {
        return std::make_unique<UnavailableEngine>(engine.error);
    }
    return std::unique_ptr<IExpression>(engine.create());
}

bool Expression::IsBindableName(const QString& name)
{
    // Without an engine nothing is evaluated, whatever is bound.
    const BindableFunction bindable = Engine().bindable;
    return bindable && bindable(name);
}

} // namespace ZolvaInstaller::Expression
