// A package folder made of the input, signed as a real one is, loaded through
// Package and copied into an installer cache: whatever names the manifests
// give (".." parts, absolute paths, links), nothing is written outside the
// cache and nothing of the package folder changes. The input holds the
// package manifest, the content manifest it may include as "content.json"
// and a component manifest "component/manifest.json", separated by lines
// "----".

#include "core/core_constants.h"
#include "core/core_exception.h"
#include "core/log/log.h"
#include "installclient/package/package.h"
#include "metavariables/meta_variables_manager.h"
#include "tests/support/test_signer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <exception>
#include <map>

using namespace ZolvaInstaller;

namespace {

void Check(bool condition, const char* what, const QString& path = QString())
{
    if (!condition) {
        fprintf(stderr, "failed: %s %s\n", what, path.toLocal8Bit().constData());
        __builtin_trap();
    }
}

// Every entry below `root` (links not followed) with its size, or its link
// text.
std::map<QString, QString> Entries(const QString& root)
{
    std::map<QString, QString> entries;
    QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QFileInfo entry(walk.next());
        entries[entry.filePath()] = entry.isSymLink() ? "link " + entry.symLinkTarget()
                                    : entry.isDir()   ? QString("folder")
                                                      : QString::number(entry.size());
    }
    return entries;
}

void Write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    Check(file.open(QIODevice::WriteOnly) && file.write(content) == content.size(), "write", path);
    file.close();
    Testing::SignFile(path);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    Core::Log::SetOffLogLevel(true);
    Testing::TrustTestRoot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n');
    QList<QByteArray> files{QByteArray()};
    for (const QByteArray& line : parts) {
        if (line == "----") {
            files.append(QByteArray());
        } else {
            files.last() += line + '\n';
        }
    }
    QTemporaryDir root;
    Check(root.isValid(), "temporary folder");
    const QString package = root.filePath("package");
    const QString cache = root.filePath("cache");
    Check(QDir().mkpath(package) && QDir().mkpath(root.filePath("beside")), "folders");
    const QString manifest = QDir(package).filePath(Core::packageManifestFileName);
    Write(manifest, files.value(0));
    Write(QDir(package).filePath("content.json"), files.value(1));
    Check(QDir().mkpath(QDir(package).filePath("component")), "component folder");
    Write(QDir(package).filePath("component/manifest.json"), files.value(2));
    // Something a name may lead to outside the package folder.
    QFile::link(root.filePath("beside"), QDir(package).filePath("out"));
    const std::map<QString, QString> before = Entries(root.path());

    try {
        const auto variables = std::make_shared<MetaVariables::MetaVariablesManager>();
        InstallClient::Package loaded(manifest, variables);
        loaded.LoadContent();
        loaded.CacheTo(cache);
    } catch (const Core::CoreException& exception) {
        // A refused package is fine; what matters is where it wrote. With
        // PACKAGE_CACHE_FUZZER_REASONS set the reason is printed, to see how
        // far a seed gets.
        if (qEnvironmentVariableIsSet("PACKAGE_CACHE_FUZZER_REASONS")) {
            fprintf(stderr, "refused: %s\n", exception.GetReason().toLocal8Bit().constData());
        }
    } catch (const std::exception&) {
    }

    const std::map<QString, QString> after = Entries(root.path());
    for (const auto& [path, what] : after) {
        const bool inCache = path == cache || path.startsWith(cache + "/");
        if (!inCache) {
            const auto old = before.find(path);
            Check(old != before.end() && old->second == what, "nothing outside the cache changed", path);
        } else {
            Check(!what.startsWith("link "), "the cache holds copies, never links", path);
        }
    }
    for (const auto& [path, what] : before) {
        Check(after.count(path) == 1, "nothing was removed", path);
    }
    return 0;
}
