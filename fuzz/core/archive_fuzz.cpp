// Lists, sizes and extracts random archives into a folder deep inside a
// sandbox, and aborts when anything in the sandbox outside that folder was
// added, removed or changed. The folder is nine levels down, so a name that
// climbs out with ".." lands inside the sandbox where it is seen.

#include "core/archive/archive_factory.h"
#include "core/archive/i_archive.h"
#include "core/core_exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>

using namespace ZolvaInstaller;
namespace fs = std::filesystem;

namespace {

// State shared by every input of the process: the paths are fixed once, and the temporary folder
// lives as long as this object.
struct Sandbox {
    QTemporaryDir root;
    QString archivePath;
    QString destination;
    // Empty until the first input takes it; later inputs are compared with that same listing.
    std::map<std::string, std::string> baseline;
};

// path -> type and size of everything in the sandbox except the destination
// and the input.
std::map<std::string, std::string> Describe(const Sandbox& sandbox)
{
    std::map<std::string, std::string> listing;
    const fs::path destination = sandbox.destination.toStdString();
    const fs::path input = sandbox.archivePath.toStdString();
    std::error_code error;
    fs::recursive_directory_iterator it(sandbox.root.path().toStdString(), error), end;
    for (; !error && it != end; it.increment(error)) {
        if (it->path() == destination) {
            // The continue alone would skip only the folder's own entry; this also keeps the walk
            // from descending into the extracted files.
            it.disable_recursion_pending();
            continue;
        }
        if (it->path() == input) {
            continue;
        }
        // Does not follow links, so a planted link is recorded as a link, not as its target.
        const fs::file_status status = it->symlink_status(error);
        std::string kind = std::to_string(int(status.type()));
        if (fs::is_regular_file(status)) {
            kind += ":" + std::to_string(it->file_size(error));
        }
        listing[it->path().string()] = kind;
    }
    return listing;
}

Sandbox& TheSandbox()
{
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "archive_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Sandbox sandbox = [] {
        Sandbox made;
        // With "dest" this makes nine levels: nine ".." from the destination reach the sandbox
        // root, so nine of them followed by "victim/secret" hit the marker. Only the eight parents
        // are created here; the destination is left to the extraction.
        const QString deep = made.root.filePath("1/2/3/4/5/6/7/8");
        QDir().mkpath(deep);
        QDir().mkpath(made.root.filePath("victim"));
        QFile marker(made.root.filePath("victim/secret"));
        if (marker.open(QIODevice::WriteOnly)) {
            marker.write("outside the destination\n");
        }
        made.archivePath = made.root.filePath("input.archive");
        made.destination = deep + "/dest";
        return made;
    }();
    return sandbox;
}

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "archive_fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Sandbox& sandbox = TheSandbox();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        // The inner scope closes the file, which flushes its buffer before the handler opens it by
        // path.
        QFile input(sandbox.archivePath);
        if (!input.open(QIODevice::WriteOnly | QIODevice::Truncate) || input.write(bytes) != bytes.size()) {
            return 0;
        }
    }
    // Must come before the first extraction, or its stray files would count as expected.
    if (sandbox.baseline.empty()) {
        sandbox.baseline = Describe(sandbox);
    }

    const std::unique_ptr<Core::Archive::IArchive> handler =
        Core::Archive::ArchiveFactory::CreateArchiveHandler("libarchive");
    handler->ReadContent(sandbox.archivePath);
    try {
        handler->GetUncompressedSize(sandbox.archivePath);
    } catch (const Core::CoreException&) {
    }
    handler->ExtractToMemory(bytes);

    handler->Extract(sandbox.archivePath, sandbox.destination);
    // Holds one way only: a failed extraction may or may not leave a folder.
    Check(handler->GetStatus() != Core::ReturnCode::Success || QFileInfo(sandbox.destination).isDir(),
          "a successful extraction left no destination");
    Check(Describe(sandbox) == sandbox.baseline, "something outside the destination changed");

    // Runs after failed extractions too, and is compared separately so that the message tells
    // which step did the damage.
    handler->Rollback();
    Check(Describe(sandbox) == sandbox.baseline, "rollback changed something outside the destination");
    // Describe ignores this folder, so leftovers would go unnoticed and could satisfy the isDir
    // check for the next input.
    QDir(sandbox.destination).removeRecursively();
    return 0;
}
