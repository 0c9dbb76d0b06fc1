#include "core/platform/memory_module.h"

#include "core/platform/sealed_memory_file.h"

#include <QFile>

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

void* MemoryModule::Symbol(const char* name)
{
    if (!handle) {
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(handle, name);
    if (!address) {
        errorText = QString("the module has no symbol '%1'").arg(QLatin1String(name));
    }
    return address;
}

} // namespace ZolvaInstaller::Core::Platform
