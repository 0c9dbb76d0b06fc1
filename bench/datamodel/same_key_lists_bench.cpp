// Filling the lists whose duplicate rule is "same id (or system) and an
// equal version" with many versions of one id, against appending the same
// entries to a plain list without any check: 16,000 plug-in dependencies of
// one plug-in, 16,000 supported systems of one native dependency (one
// system, each its own range) and 32,000 Visual Studio versions of one
// package. A check that compared each entry with every held entry of the id
// made these quadratic (seconds); an index on the whole identity keeps them
// within a small factor of the plain append.
#include "bench/support/comparison.h"
#include "datamodel/ide/eclipse_package.h"
#include "datamodel/ide/plugin_dependency.h"
#include "datamodel/ide/vsix_package.h"
#include "datamodel/platforms/operating_system_definition.h"
#include "datamodel/prerequisites/native_dependency.h"

#include <QList>
#include <QString>

#include <benchmark/benchmark.h>

namespace {

using namespace ZolvaInstaller::DataModel;

QList<PluginDependency> Dependencies()
{
    QList<PluginDependency> dependencies;
    for (int i = 0; i < 16000; ++i) {
        PluginDependency dependency;
        dependency.SetId("org.zolva.core");
        dependency.SetVersion(QString("[3.%1,4.0)").arg(i));
        dependencies.append(dependency);
    }
    return dependencies;
}

QList<OperatingSystemDefinition> Systems()
{
    QList<OperatingSystemDefinition> systems;
    for (int i = 0; i < 16000; ++i) {
        OperatingSystemDefinition definition;
        definition.SetOperatingSystem("ubuntu");
        definition.SetVersion(QString("[20.%1,)").arg(i));
        systems.append(definition);
    }
    return systems;
}

QList<QString> VSVersions()
{
    QList<QString> versions;
    for (int i = 0; i < 32000; ++i) {
        versions.append(QString("17.%1").arg(i));
    }
    return versions;
}

void BM_PluginPushBackDependencies(benchmark::State& state)
{
    const QList<PluginDependency> dependencies = Dependencies();
    for (auto _ : state) {
        EclipsePackage plugin;
        for (const PluginDependency& dependency : dependencies) {
            plugin.PushBackDependency(dependency);
        }
        benchmark::DoNotOptimize(plugin.GetDependencies().size());
    }
}

void BM_AppendDependenciesUnchecked(benchmark::State& state)
{
    const QList<PluginDependency> dependencies = Dependencies();
    for (auto _ : state) {
        QList<PluginDependency> list;
        for (const PluginDependency& dependency : dependencies) {
            list.append(dependency);
        }
        benchmark::DoNotOptimize(list.size());
    }
}

void BM_NativeDependencyPushBackSystems(benchmark::State& state)
{
    const QList<OperatingSystemDefinition> systems = Systems();
    for (auto _ : state) {
        NativeDependency dependency;
        for (const OperatingSystemDefinition& definition : systems) {
            dependency.PushBackSupportedOperatingSystem(definition);
        }
        benchmark::DoNotOptimize(dependency.GetSupportedOperatingSystems().size());
    }
}

void BM_AppendSystemsUnchecked(benchmark::State& state)
{
    const QList<OperatingSystemDefinition> systems = Systems();
    for (auto _ : state) {
        QList<OperatingSystemDefinition> list;
        for (const OperatingSystemDefinition& definition : systems) {
            list.append(definition);
        }
        benchmark::DoNotOptimize(list.size());
    }
}

// Both sides parse each version text; ours also refuses repeats.
void BM_VSIXPushBackVersions(benchmark::State& state)
{
    const QList<QString> versions = VSVersions();
    for (auto _ : state) {
        VSIXPackage package;
        for (const QString& version : versions) {
            package.PushBackVSVersion(version);
        }
        benchmark::DoNotOptimize(package.GetVSVersions().size());
    }
}

void BM_AppendVersionsUnchecked(benchmark::State& state)
{
    const QList<QString> versions = VSVersions();
    for (auto _ : state) {
        QList<ZolvaInstaller::Core::Version> list;
        for (const QString& version : versions) {
            list.append(ZolvaInstaller::Core::Version(version));
        }
        benchmark::DoNotOptimize(list.size());
    }
}

BENCHMARK(BM_PluginPushBackDependencies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendDependenciesUnchecked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeDependencyPushBackSystems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendSystemsUnchecked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VSIXPushBackVersions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendVersionsUnchecked)->Unit(benchmark::kMillisecond);

ZOLVA_COMPARE("BM_PluginPushBackDependencies", "BM_AppendDependenciesUnchecked", 0);
ZOLVA_COMPARE("BM_NativeDependencyPushBackSystems", "BM_AppendSystemsUnchecked", 0);
ZOLVA_COMPARE("BM_VSIXPushBackVersions", "BM_AppendVersionsUnchecked", 0);

} // namespace
