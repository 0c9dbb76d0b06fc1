#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>

namespace ZolvaInstaller::Core::Platform {

class SealedMemoryFile;

// A shared object loaded from bytes the program holds (e.g. built into its
// own executable), never from a path on disk: the bytes go into a sealed
// memory file that nobody can change and the dynamic loader maps that. The
// libraries the object needs are found as the program's own are. A loaded
// object stays loaded, and its memory file open, for the rest of the
// process, whatever happens to this one.
class MemoryModule {
public:
    explicit MemoryModule(const QByteArray& image);
    ~MemoryModule();
    MemoryModule(const MemoryModule&) = delete;
    MemoryModule& operator=(const MemoryModule&) = delete;

    // False when the object could not be loaded; GetErrorText() says why.
    bool IsLoaded() const { return handle != nullptr; }
    QString GetErrorText() const;
    // The address of the object's exported symbol; null when it has none
    // (GetErrorText() says so) or nothing is loaded.
    void* Symbol(const char* name);

    // The object loaded from `image`, loaded once for the process: a later
    // call with the same bytes gets the same object, its state included, as
    // a second load of a library by its path would. One that could not be
    // loaded is not kept (a later call tries again). Safe to call from any
    // thread.
    static std::shared_ptr<MemoryModule> Shared(const QByteArray& image);

private:
    std::unique_ptr<SealedMemoryFile> file;
    void* handle = nullptr;
    // Symbol() of a shared object may be called from several threads.
    mutable std::mutex errorGuard;
    QString errorText;
};

} // namespace ZolvaInstaller::Core::Platform
