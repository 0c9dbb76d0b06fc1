// The prerequisites filter after loading over a product whose K components
// (K = 100, 1k, 10k) all declare the same five checks: administrator rights,
// supported operating system, host architecture and two expression checks,
// which pass in one set and fail (critically, so that every component is
// deselected and disabled) in the other. The reference evaluates every
// component's block on its own, without the results gathered so far. The
// install-condition run gives every component its own expression. "time/node"
// is the time per component; "kind runs" counts the check kinds started in
// one run. Each run starts from the default selection (not timed).
#include "bench/support/comparison.h"
#include "core/log/log.h"
#include "installclient/engine/dependency_builder.h"
#include "installclient/engine/filters/prerequisites_filter.h"
#include "installclient/engine/graph_state.h"
#include "installclient/engine/selection.h"
#include "metavariables/meta_variables_manager.h"
#include "prerequisites/prerequisite_processor.h"
#include "tests/support/graph_notation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

using namespace ZolvaInstaller;
using Core::InstallMode;
using DataModel::PreRequisiteSequence;

DataModel::CustomPreRequisite Expression(const QString& id, const QString& expression)
{
    DataModel::CustomPreRequisite check;
    check.PushBackPreRequisiteId(id, DataModel::PreRequisiteType::critical);
    check.PushBackExecuteAtMode(InstallMode::Install);
    check.PushBackExecuteAtSequence(PreRequisiteSequence::afterLoading);
    check.SetExpression(expression);
    return check;
}

DataModel::PreRequisites SharedBlock()
{
    DataModel::PreRequisites block;
    block.SetRequireAdminRights(true);
    DataModel::OperatingSystemDefinition debian;
    debian.SetOperatingSystem("debian");
    DataModel::SupportedOperatingSystem rule;
    rule.PushBackSupportedOperatingSystem(debian);
    block.SetSupportedOperatingSystem(rule);
    block.PushBackSupportedHostArchitecture(DataModel::HostArchitecture::x64);
    block.PushBackCustomPreRequisite(Expression("first-expression", "[Missing] == 'yes'"));
    block.PushBackCustomPreRequisite(Expression("second-expression", "[Other] == 'yes'"));
    return block;
}

// What the components' checks answer.
enum class Answers { pass, fail, conditions };

// A product depending on `count` components, built.
struct Product {
    Product(int count, Answers answers)
    {
        const bool conditions = answers == Answers::conditions;
        const QString expressionValue = answers == Answers::fail ? "yes" : "no";
        QStringList names;
        for (int i = 1; i <= count; ++i) {
            names.append(QString("c%1").arg(i));
        }
        memory.Add("P(product): " + names.join(',') + " req");
        memory.packageVariables->SetVariable("OperatingSystemVersion", "12");
        memory.packageVariables->SetVariable("HostArchitecture", "x64");
        // Defined: an expression over an unknown name gives no answer. A
        // passing expression check gives no entry either, so it runs again
        // for every component; a failure is evaluated once.
        memory.packageVariables->SetVariable("Missing", expressionValue);
        memory.packageVariables->SetVariable("Other", expressionValue);
        const DataModel::PreRequisites block = SharedBlock();
        for (const QString& name : names) {
            if (conditions) {
                DataModel::InstallationCondition condition;
                condition.SetExpression(QString("[%1] != 'no'").arg(name));
                memory.Manifest(name).SetInstallationCondition(condition);
            } else {
                memory.Manifest(name).SetPreRequisites(block);
            }
        }
        graph = memory.Graph();
        InstallClient::BuildDependenciesFrom(graph, graph.root);
    }

    // Back to the default selection before each run: a failed check
    // disables the components it lists.
    void Reselect()
    {
        InstallClient::ResetGraphState(&graph);
        InstallClient::Select(graph, graph.root, false);
    }

    Testing::MemoryGraph memory;
    InstallClient::ComponentGraph graph{nullptr, nullptr};
    MetaVariables::MetaVariablesManager variables;
};

void Report(benchmark::State& state, int count)
{
    state.counters["time/node"] = benchmark::Counter(double(count) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The expressions need an application object (the programs have one).
void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "bench_engine";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        static QCoreApplication application(argc, argv);
    }
}

// How many check kinds `run` starts, counted from their opening log lines
// in an untimed run with the main log open.
qsizetype KindRuns(Product& product, const std::function<void()>& run)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("kinds.log");
    product.Reselect();
    Core::Log::OpenLogFile(path, false, false);
    run();
    Core::Log::CloseLogFile(false);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    return QString::fromUtf8(file.readAll()).count("begin [PreRequisite");
}

void Filter(benchmark::State& state, int count, Answers answers)
{
    EnsureApplication();
    const PreRequisiteSequence sequence =
        answers == Answers::conditions ? PreRequisiteSequence::installCondition : PreRequisiteSequence::afterLoading;
    Core::Log::SetOffLogLevel(true);
    Product product(count, answers);
    for (auto _ : state) {
        state.PauseTiming();
        product.Reselect();
        state.ResumeTiming();
        InstallClient::PreRequisitesFilter(&product.graph, &product.variables, InstallMode::Install, sequence, {},
                                           nullptr)
            .Execute();
    }
    Report(state, count);
    Core::Log::SetOffLogLevel(false);
    state.counters["kind runs"] = double(KindRuns(product, [&] {
        InstallClient::PreRequisitesFilter(&product.graph, &product.variables, InstallMode::Install, sequence, {},
                                           nullptr)
            .Execute();
    }));
}

void EachOnItsOwn(benchmark::State& state, int count, Answers answers)
{
    EnsureApplication();
    Core::Log::SetOffLogLevel(true);
    Product product(count, answers);
    for (auto _ : state) {
        for (const InstallClient::ComponentEdge& edge : product.graph.root->children) {
            const DataModel::UnifiedPackageManifest* manifest = edge.node->GetManifest();
            benchmark::DoNotOptimize(PreRequisiteManager::PreRequisiteProcessor::ExecutePreRequisites(
                manifest->GetPreRequisites(), manifest->GetPayloads(), *edge.node->metaVariables, InstallMode::Install,
                PreRequisiteSequence::afterLoading, {}));
        }
    }
    Report(state, count);
    Core::Log::SetOffLogLevel(false);
}

const bool registered = [] {
    for (int count : {100, 1000, 10000}) {
        const std::string suffix = "/" + std::to_string(count);
        for (const auto& [name, answers] : {std::pair{"passing", Answers::pass}, std::pair{"failing", Answers::fail}}) {
            const std::string ours = std::string("PreRequisitesFilter/afterLoading/") + name + suffix;
            const std::string reference = std::string("PreRequisitesFilter/eachComponentOnItsOwn/") + name + suffix;
            benchmark::RegisterBenchmark(
                ours.c_str(), [count, answers = answers](benchmark::State& state) { Filter(state, count, answers); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(
                reference.c_str(),
                [count, answers = answers](benchmark::State& state) { EachOnItsOwn(state, count, answers); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            Bench::Comparisons().push_back({ours, reference, 0.0});
        }
        benchmark::RegisterBenchmark(("PreRequisitesFilter/installCondition" + suffix).c_str(),
                                     [count](benchmark::State& state) { Filter(state, count, Answers::conditions); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}();

} // namespace
