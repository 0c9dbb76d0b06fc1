#include "core/platform/memory_module.h"

#include "core/platform/sealed_memory_file.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>

#include <dlfcn.h>

namespace ZolvaInstaller::Core::Platform {

MemoryModule::MemoryModule(const QByteArray& image) : file(std::make_unique<SealedMemoryFile>(image))
{
    if (!file->IsValid()) {
        errorText = file->GetErrorText();
        return;
    }
    // Bound at once: a symbol it lacks fails here, not at its first call.
    handle = ::dlopen(QFile::encodeName(file->Path()).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        errorText = QString("cannot load the module: %1").arg(QString::fromLocal8Bit(reason ? reason : "unknown"));
        return;
    }
    // The loader knows the object by its path: were the descriptor closed,
    // the next memory file could get the same path and be taken for this
    // object. It stays open as long as the object is loaded, which is until
    // the process ends.
    static_cast<void>(file.release());
}

// Never unloaded: what it made may live until the process ends.
MemoryModule::~MemoryModule() = default;

QString MemoryModule::GetErrorText() const
{
    const std::lock_guard<std::mutex> lock(errorGuard);
    return errorText;
}

void* MemoryModule::Symbol(const char* name)
{
    if (!handle) {
        return nullptr;
    }
    void* address = ::dlsym(handle, name);
    if (!address) {
        const std::lock_guard<std::mutex> lock(errorGuard);
        errorText = QString("the module has no symbol '%1'").arg(QLatin1String(name));
    }
    return address;
}

std::shared_ptr<MemoryModule> MemoryModule::Shared(const QByteArray& image)
{
    // Loaded objects are never unloaded: those kept here stay for the
    // process, known by a digest of their bytes.
    static std::mutex guard;
    static auto* const loaded = new QHash<QByteArray, std::shared_ptr<MemoryModule>>();
    const QByteArray digest = QCryptographicHash::hash(image, QCryptographicHash::Sha256);
    const std::lock_guard<std::mutex> lock(guard);
    if (const auto known = loaded->constFind(digest); known != loaded->cend()) {
        return *known;
    }
    auto module = std::make_shared<MemoryModule>(image);
    if (module->IsLoaded()) {
        loaded->insert(digest, module);
    }
    return module;
}

} // namespace ZolvaInstaller::Core::Platform
