#pragma once

#include <mutex>

namespace ZolvaInstaller::InstallClient {

// The lock of one component graph: a pipeline holds it for its whole run,
// and whoever else reads or changes the graph from another thread takes it
// too, so a mode change and a product load never work on one graph at once.
// Recursive, so that a holder may run a pipeline on the same graph. A copy
// of a graph is another graph: it gets a lock of its own, never shares one.
class GraphMutex {
public:
    GraphMutex() = default;
    GraphMutex(const GraphMutex&) {}
    GraphMutex& operator=(const GraphMutex&) { return *this; }

    void lock() { mutex.lock(); }
    bool try_lock() { return mutex.try_lock(); }
    void unlock() { mutex.unlock(); }

private:
    std::recursive_mutex mutex;
};

} // namespace ZolvaInstaller::InstallClient
