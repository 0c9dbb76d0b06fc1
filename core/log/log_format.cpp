#include "core/log/log_format_p.h"

#include "core/log/logger.h"
#include "core/log/shown_text.h"

#include <spdlog/pattern_formatter.h>

#include <algorithm>
#include <array>
#include <string>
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

constexpr std::string_view kMark = Logger::continuationMark;

// Bytes after which a text may need more than a copy: line feeds and the
// other control characters, and the lead bytes of the C1 controls and of
// the line and paragraph separators (U+0080 to U+009F, U+2028, U+2029).
bool MayNeedShowing(char character)
{
    const auto c = static_cast<unsigned char>(character);
    return (c < 0x20 && c != '\t') || c == 0x7F || c == 0xC2 || c == 0xE2;
}

// Writes each record through the line pattern. A text of several lines
// becomes as many lines of the file, each with the whole prefix (time,
// thread, level), the lines after the first begin with the continuation
// mark: no part of a text, whatever it holds, reads as a record of its own.
// The lines of one record go to the sink together, so records never mix.
class RecordFormatter final : public spdlog::formatter {
public:
    explicit RecordFormatter(std::unique_ptr<spdlog::formatter> lineFormatter)
        : lineFormatter(std::move(lineFormatter))
    {
    }

    void format(const spdlog::details::log_msg& message, spdlog::memory_buf_t& dest) override
    {
        const std::string_view text(message.payload.data(), message.payload.size());
        if (std::none_of(text.begin(), text.end(), MayNeedShowing) && !text.starts_with(kMark)) {
            lineFormatter->format(message, dest);
            return;
        }
        spdlog::details::log_msg part = message;
        std::string line;
        size_t start = 0;
        for (bool first = true;; first = false) {
            const size_t end = text.find('\n', start);
            std::string_view piece = text.substr(start, end == std::string_view::npos ? end : end - start);
            line.clear();
            if (!first) {
                line += kMark;
            } else if (piece.starts_with(kMark)) {
                // A record of its own that only looks like a continuation.
                AppendEscape(line, "\\x", static_cast<unsigned char>(piece.front()), 2);
                piece.remove_prefix(1);
            }
            AppendShown(line, piece);
            part.payload = spdlog::string_view_t(line.data(), line.size());
            lineFormatter->format(part, dest);
            if (end == std::string_view::npos) {
                return;
            }
            start = end + 1;
        }
    }

    std::unique_ptr<spdlog::formatter> clone() const override
    {
        return std::make_unique<RecordFormatter>(lineFormatter->clone());
    }

private:
    std::unique_ptr<spdlog::formatter> lineFormatter;
};

}  // namespace

std::unique_ptr<spdlog::formatter> MakeFormatter(const QString& pattern)
{
    auto lines = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::local);
    lines->add_flag<LevelNameFlag>('l');
    lines->set_pattern(pattern.toStdString());
    return std::make_unique<RecordFormatter>(std::move(lines));
}

}  // namespace ZolvaInstaller::Core::LogFormat
