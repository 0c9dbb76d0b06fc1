#pragma once

#include <spdlog/sinks/sink.h>

#include <memory>
#include <mutex>

namespace ZolvaInstaller::Core {

// A log sink over one open file descriptor (opened for appending): each
// record goes to the file with one write, and the file is never opened
// again by its name. Moving the log renames the open file; where a rename
// cannot reach (another file system), the content is copied through this
// descriptor into the new file, which the sink then writes instead.
class DescriptorSink final : public spdlog::sinks::sink {
public:
    // Takes over `descriptor`.
    explicit DescriptorSink(int descriptor);
    ~DescriptorSink() override;
    DescriptorSink(const DescriptorSink&) = delete;
    DescriptorSink& operator=(const DescriptorSink&) = delete;

    void log(const spdlog::details::log_msg& message) override;
    void flush() override;
    void set_pattern(const std::string& pattern) override;
    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override;

    // Whether the entry at `path` (not followed when it is a link) is the
    // open file.
    bool IsAt(const char* path) const;
    // Copies what the open file holds into a new file at `path` (made with
    // O_EXCL, never through a link), writes that file from now on and
    // closes the old one. False, with errno set and nothing left at `path`,
    // when the copy fails.
    bool CopyInto(const char* path);

private:
    mutable std::mutex lock;
    int descriptor;
    std::unique_ptr<spdlog::formatter> formatter;
};

} // namespace ZolvaInstaller::Core
