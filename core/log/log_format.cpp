#include "core/log/log_format_p.h"

#include <spdlog/pattern_formatter.h>

#include <array>
#include <string_view>

namespace ZolvaInstaller::Core::LogFormat {

namespace {

constexpr std::array<std::string_view, 7> kLevelNames = {
    "TRACE", "DEBUG", "MESSAGE", "WARNING", "ERROR", "CRITICAL", "OFF"};

// Replaces the library's own level names, which the packaged library fixes
// at build time.
class LevelNameFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& message, const std::tm&, spdlog::memory_buf_t& dest) override
    {
        const auto index = static_cast<size_t>(message.level);
        const std::string_view name = index < kLevelNames.size() ? kLevelNames[index] : std::string_view("?");
        dest.append(name.data(), name.data() + name.size());
    }

    std::unique_ptr<custom_flag_formatter> clone() const override
    {
        return spdlog::details::make_unique<LevelNameFlag>();
    }
};

}  // namespace

std::unique_ptr<spdlog::formatter> MakeFormatter(const QString& pattern)
{
    auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::local);
    formatter->add_flag<LevelNameFlag>('l');
    formatter->set_pattern(pattern.toStdString());
    return formatter;
}

}  // namespace ZolvaInstaller::Core::LogFormat
