// A silent install and removal of a product of about 5,000 files (199 MB at
// ZOLVA_BENCH_SCALE=1) in zip, tgz and cup components from its signed offline
// package, with the installer program and the real back end as a user runs
// them, against the shell tools doing the same work on the same archives:
// - install against `sha256sum -c` of the archives plus `tar -xzf` of the tgz
//   and `bsdtar -xf` of the zip and cup archives, and against the same with
//   `openssl dgst -sha256` as the hasher (goal 1.3 against the latter);
// - removal against `rm -rf` of the reference's tree (goal 1.2), twice: right
//   after the unpacking (the files' blocks mostly not yet written), and with
//   both trees first written out to their disk outside the time, as a
//   product installed some time ago is (ZOLVA_BENCH_ONLY "remove-settled");
// - repair with every tenth file deleted against `sha256sum -c` of the
//   installed files and the archives plus extraction without overwriting
//   (`bsdtar -xkf`, `tar --skip-old-files -xzf`; goal 1).
// Rounds alternate (ZOLVA_BENCH_PAIRS, default 9); ZOLVA_BENCH_DIR chooses
// the folder of the reference and TMPDIR the package's (default: the
// temporary folder; /dev/shm for a run on tmpfs); ZOLVA_BENCH_LOGS keeps the
// logs of the last install, removal and repair; ZOLVA_BENCH_ONLY (a
// comma-separated list of "install", "remove", "remove-settled", "repair")
// runs only those;
// ZOLVA_BENCH_WRAP (a command, split at spaces) runs our removals under it,
// for a trace or a profile of them (e.g. "strace -ff -tt -o /var/tmp/t"),
// and ZOLVA_BENCH_WRAP_INSTALL our installs. After the install comparisons
// the phases of our installs are printed (InstallPhases): the start up to the
// passed free disk space check, from there to the first back end, the rest;
// after each removal comparison those of our removals (RemovalPhases).

#include "bench/installer/install_phases.h"
#include "bench/installer/removal_phases.h"
#include "bench/support/alternating_pairs.h"
#include "bench/support/comparison.h"
#include "tests/support/offline_product_package.h"
#include "tests/support/silent_installer_runs.h"
#include "tests/support/test_signer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace silent_install_bench {

using namespace ZolvaInstaller;
using namespace ZolvaInstaller::Testing;
using namespace ZolvaInstaller::Testing::OfflineProduct;

double Scale()
{
    const char* scale = std::getenv("ZOLVA_BENCH_SCALE");
    return scale ? std::atof(scale) : 1.0;
}

// Files of about 40 KB, half of each random and half repeated text, so that
// the archives come to about half the installed size.
QList<TestFile> Files(const QString& folder, int count, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<TestFile> files;
    for (int i = 0; i < count; ++i) {
        const int size = 8 * 1024 + int(random.bounded(64 * 1024));
        QByteArray content(size, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(content.data()), size / 2 / 4);
        const QByteArray text = QString("line %1 of the file %2\n").arg(i).arg(folder).toLatin1();
        for (int at = size / 2; at < size; at += int(text.size())) {
            std::memcpy(content.data() + at, text.constData(), size_t(std::min<qsizetype>(text.size(), size - at)));
        }
        files.append({QString("%1/d%2/f%3.dat").arg(folder).arg(i / 100).arg(i), content, false});
    }
    return files;
}

[[noreturn]] void Fail(const char* what, const SilentRunResult& run)
{
    throw std::runtime_error(std::string(what) + " (exit " + std::to_string(run.exitCode) + "): " +
                             (run.standardOutput + run.standardError).toStdString() +
                             "\nlog: " + run.mainLog.toStdString() + "\nlog folder: " + run.logFolder.toStdString() + "\n" + run.command.join(" ").toStdString());
}

std::string Quoted(const QString& path)
{
    return "'" + path.toStdString() + "'";
}

void Run(const std::string& command)
{
    if (Bench::RunCommand(command) != 0) {
        throw std::runtime_error("the reference failed: " + command);
    }
}

struct Product {
    Product()
    {
        static int argc = 1;
        static char name[] = "bench_silent_install";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        TrustTestRoot();
        const int files = std::max(30, int(5000 * Scale()));
        QMap<QString, QList<TestFile>> extra{{coreId, Files("core", files * 2 / 5, 1)},
                                             {docsId, Files("docs", files * 2 / 5, 2)},
                                             {pluginsId, Files("plugins", files / 5, 3)}};
        qsizetype count = 0;
        for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
            for (const TestFile& file : it.value()) {
                fileBytes += file.content.size();
                if (count++ % 10 == 0) {
                    damaged.append(file.name);
                    // The cup's members lie below the folder it maps to the
                    // installation folder; the reference unpacks them as
                    // they are.
                    damagedInReference.append(it.key() == pluginsId ? "root/" + file.name : file.name);
                }
            }
        }
        // Nothing listens there: every payload comes from the package itself.
        package = std::make_unique<TestPackage>(Description("http://127.0.0.1:9", extra));
        runs = std::make_unique<SilentInstallerRuns>(*package);
        installDir = QDir(package->Root()).filePath("install");
        reference = work.filePath("reference");
        for (const auto& [id, name] : {std::pair(coreId, "core.zip"), std::pair(docsId, "docs.tgz"),
                                       std::pair(pluginsId, "plugins.cup")}) {
            archives.append(package->PayloadPath(id, name));
        }
        // A removal takes the installer's and the back end's copies away with
        // it, as a user's last removal does; the next install needs them back.
        for (const QString& folder : {package->InstallerFolder(), package->StowkeeperFolder()}) {
            Run("mkdir -p " + Quoted(work.filePath("programs")) + " && cp -a " + Quoted(folder) + " " +
                Quoted(work.filePath("programs/")));
        }
        QFile sums(work.filePath("archives.sha256"));
        if (!sums.open(QIODevice::WriteOnly)) {
            throw std::runtime_error("cannot write the list of sums");
        }
        for (const QString& archive : archives) {
            QFile file(archive);
            if (!file.open(QIODevice::ReadOnly)) {
                throw std::runtime_error("a payload is missing");
            }
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(&file);
            sums.write(hash.result().toHex() + "  " + QFile::encodeName(archive) + "\n");
            expected.append(QString::fromLatin1(hash.result().toHex()));
            archiveBytes += QFileInfo(archive).size();
        }
        std::printf("product: %d files of %.1f MB in archives of %.1f MB\n", files, double(fileBytes) / 1e6,
                    double(archiveBytes) / 1e6);
    }

    double InstallOurs() const
    {
        runs->RunUnder(qEnvironmentVariable("ZOLVA_BENCH_WRAP_INSTALL").split(' ', Qt::SkipEmptyParts));
        SilentRunResult run;
        const double seconds = Bench::Seconds([&] {
            run = runs->Run(runs->ActionArguments("install", productId, productVersion, installDir));
            if (run.exitCode != 0) {
                Fail("the install failed", run);
            }
            KeepLogs(run, "install");
        });
        runs->RunUnder({});
        phases.Add(Bench::ReadInstallPhases(run.mainLog, run.logFolder));
        return seconds;
    }

    // `settled`: the tree is first written out to its disk (outside the
    // time), as a product installed some time ago is; a removal right after
    // the unpacking removes files whose blocks were never written, which on
    // ext4 costs a fraction of removing them once they are.
    // `phases`, when given, receives where the removal's time went.
    double RemoveOurs(bool settled = false, Bench::RemovalPhaseSpreads* phases = nullptr) const
    {
        if (settled) {
            Run("sync -f " + Quoted(installDir));
        }
        runs->RunUnder(qEnvironmentVariable("ZOLVA_BENCH_WRAP").split(' ', Qt::SkipEmptyParts));
        SilentRunResult run;
        const double seconds = Bench::Seconds([&] {
            run = runs->Run(runs->ActionArguments("remove", productId, productVersion));
            if (run.exitCode != 0) {
                Fail("the removal failed", run);
            }
            KeepLogs(run, "remove");
        });
        runs->RunUnder({});
        if (phases) {
            phases->Add(Bench::ReadRemovalPhases(seconds, run.mainLog, run.selfRemovalLog, run.logFolder));
        }
        for (const QString& folder : {package->InstallerFolder(), package->StowkeeperFolder()}) {
            Run("rm -rf " + Quoted(folder) + " && cp -a " +
                Quoted(work.filePath("programs/" + QFileInfo(folder).fileName())) + " " + Quoted(folder));
        }
        return seconds;
    }

    // The reference's install: check the archives, then unpack each.
    double InstallReference(bool openssl) const
    {
        std::string check;
        if (openssl) {
            // Each archive's digest compared with the expected one.
            for (qsizetype i = 0; i < archives.size(); ++i) {
                check += "test \"$(openssl dgst -sha256 -r " + Quoted(archives[i]) + " | cut -d' ' -f1)\" = " +
                         expected[i].toStdString() + " && ";
            }
        } else {
            check = "sha256sum --quiet -c " + Quoted(work.filePath("archives.sha256")) + " && ";
        }
        const std::string out = Quoted(reference);
        const std::string unpack = "mkdir -p " + out + " && bsdtar -xf " + Quoted(archives[0]) + " -C " + out +
                                   " && tar -xzf " + Quoted(archives[1]) + " -C " + out + " && bsdtar -xf " +
                                   Quoted(archives[2]) + " -C " + out;
        return Bench::Seconds([&] { Run(check + unpack); });
    }

    double RemoveReference(bool settled = false) const
    {
        if (settled) {
            Run("sync -f " + Quoted(reference));
        }
        return Bench::Seconds([this] { Run("rm -rf " + Quoted(reference)); });
    }

    // Every tenth file of the tree goes.
    static void Damage(const QString& tree, const QList<QString>& paths)
    {
        for (const QString& path : paths) {
            if (!QFile::remove(QDir(tree).filePath(path))) {
                throw std::runtime_error("cannot delete " + path.toStdString());
            }
        }
    }

    double RepairOurs() const
    {
        Damage(installDir, damaged);
        return Bench::Seconds([this] {
            const SilentRunResult run = runs->Run(runs->ActionArguments("repair", productId, productVersion));
            if (run.exitCode != 0) {
                Fail("the repair failed", run);
            }
            KeepLogs(run, "repair");
        });
    }

    // The sums of the installed files and of the archives, written once
    // from the reference's tree.
    void WriteReferenceSums()
    {
        if (!referenceSums.isEmpty()) {
            return;
        }
        referenceSums = work.filePath("installed.sha256");
        Run("cd " + Quoted(reference) + " && find . -type f -print0 | sort -z | xargs -0 sha256sum > " +
            Quoted(referenceSums) + " && cat " + Quoted(work.filePath("archives.sha256")) + " >> " +
            Quoted(referenceSums));
    }

    // The reference's repair: every file checked (the deleted ones skipped)
    // and the archives unpacked without overwriting what is there.
    double RepairReference()
    {
        WriteReferenceSums();
        Damage(reference, damagedInReference);
        const std::string out = Quoted(reference);
        const std::string command = "cd " + out + " && sha256sum --quiet --ignore-missing -c " +
                                    Quoted(referenceSums) + " && bsdtar -xkf " + Quoted(archives[0]) +
                                    " && tar --skip-old-files -xzf " + Quoted(archives[1]) + " && bsdtar -xkf " +
                                    Quoted(archives[2]);
        return Bench::Seconds([&] { Run(command); });
    }

    // With ZOLVA_BENCH_LOGS set, the logs of the last run of each kind are
    // copied there, for a look at where the time went.
    static void KeepLogs(const SilentRunResult& run, const QString& kind)
    {
        const QString folder = qEnvironmentVariable("ZOLVA_BENCH_LOGS");
        if (!folder.isEmpty()) {
            const QString target = QDir(folder).filePath(kind);
            Run("rm -rf " + Quoted(target) + " && mkdir -p " + Quoted(folder) + " && cp -a " + Quoted(run.logFolder) +
                " " + Quoted(target));
        }
    }

    // The phases of our installs timed so far (mutable: a timed install adds to them).
    mutable Bench::InstallPhaseSpreads phases;
    std::unique_ptr<QCoreApplication> app;
    QTemporaryDir work{qEnvironmentVariable("ZOLVA_BENCH_DIR", QDir::tempPath()) + "/zolva-install-bench-XXXXXX"};
    std::unique_ptr<TestPackage> package;
    std::unique_ptr<SilentInstallerRuns> runs;
    QString installDir;
    QString reference;
    QList<QString> archives;
    QList<QString> expected;
    QList<QString> damaged;             // every tenth file, in the installation
    QList<QString> damagedInReference;  // the same files in the reference's tree
    QString referenceSums;
    qint64 fileBytes = 0;
    qint64 archiveBytes = 0;
};

Product& Shared()
{
    static Product product;
    return product;
}

// Whether the comparison `kind` is to run: all of them unless
// ZOLVA_BENCH_ONLY names some.
bool Chosen(const QString& kind)
{
    const QString only = qEnvironmentVariable("ZOLVA_BENCH_ONLY");
    return only.isEmpty() || only.split(',', Qt::SkipEmptyParts).contains(kind);
}

void Report(benchmark::State& state, const Bench::PairedTimes& times)
{
    state.counters["ours_s"] = times.ours.median;
    state.counters["reference_s"] = times.reference.median;
    state.counters["ratio_median"] = times.ratio.median;
}

// Install and removal in one round each side: each install needs the tree
// the previous removal left empty.
void BM_SilentInstallAndRemove(benchmark::State& state)
{
    Product& product = Shared();
    const int pairs = Bench::PairCount();
    for (auto _ : state) {
        const auto installOurs = [&] {
            const double seconds = product.InstallOurs();
            product.RemoveOurs();
            return seconds;
        };
        if (Chosen("install")) {
            const Bench::PairedTimes sha256sum = Bench::RunAlternatingPairs(
                "silent install / sha256sum + tar + bsdtar", pairs, 0, installOurs, [&] {
                    const double seconds = product.InstallReference(false);
                    product.RemoveReference();
                    return seconds;
                });
            Report(state, sha256sum);
            Bench::RunAlternatingPairs("silent install / openssl dgst + tar + bsdtar", pairs, 1.3, installOurs, [&] {
                const double seconds = product.InstallReference(true);
                product.RemoveReference();
                return seconds;
            });
            product.phases.Print("silent install");
        }
        if (Chosen("remove")) {
            Bench::RemovalPhaseSpreads phases;
            Bench::RunAlternatingPairs(
                "silent remove / rm -rf", pairs, 1.2,
                [&] {
                    product.InstallOurs();
                    return product.RemoveOurs(false, &phases);
                },
                [&] {
                    product.InstallReference(true);
                    return product.RemoveReference();
                });
            phases.Print("silent remove");
        }
        if (Chosen("remove-settled")) {
            Bench::RemovalPhaseSpreads phases;
            Bench::RunAlternatingPairs(
                "silent remove of a tree on its disk / rm -rf of a tree on its disk", pairs, 1.2,
                [&] {
                    product.InstallOurs();
                    return product.RemoveOurs(true, &phases);
                },
                [&] {
                    product.InstallReference(true);
                    return product.RemoveReference(true);
                });
            phases.Print("silent remove of a tree on its disk");
        }
        if (Chosen("repair")) {
            // Both trees stay installed for the repairs; each repair round
            // deletes what the round before put back.
            product.InstallOurs();
            product.InstallReference(true);
            Bench::RunAlternatingPairs(
                "silent repair of 10% deleted / sha256sum -c + extraction without overwrite", pairs, 1.0,
                [&] { return product.RepairOurs(); }, [&] { return product.RepairReference(); });
            product.RemoveOurs();
            product.RemoveReference();
        }
    }
}

BENCHMARK(BM_SilentInstallAndRemove)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace silent_install_bench
