#pragma once

#include <atomic>
#include <memory>

namespace ZolvaInstaller::Core::Utils {

// A cancellation mark that a job and its owner share. Copies refer to the
// same mark, so the owner can still set it after the job has finished and
// deleted itself. Safe to use from any thread.
class CancelMark {
public:
    CancelMark() : state(std::make_shared<std::atomic<bool>>(false)) {}

    void Set() { state->store(true); }
    void Clear() { state->store(false); }
    bool IsSet() const { return state->load(); }
    // Clears the mark and tells whether it was set.
    bool TakeIfSet() { return state->exchange(false); }

private:
    std::shared_ptr<std::atomic<bool>> state;
};

}  // namespace ZolvaInstaller::Core::Utils
