/*
 * Makes control characters in text visible as escapes. ShownText splits the UTF-8 bytes at line
 * feeds and passes each piece to AppendShown, which copies ordinary bytes and sends most control
 * characters to AppendEscape.
 */
#include "core/log/shown_text.h"

#include <QByteArray>

namespace ZolvaInstaller::Core::LogFormat {

void AppendEscape(std::string& shown, const char* prefix, unsigned code, int digits)
{
    static constexpr char hex[] = "0123456789abcdef";
    shown += prefix;
    // Takes the highest digit first: 0x1b with two digits gives '1' at shift 4, then 'b' at shift
    // 0.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        shown += hex[(code >> shift) & 0xF];
    }
}

void AppendShown(std::string& shown, std::string_view line)
{
    for (size_t at = 0; at < line.size(); ++at) {
        const auto c = static_cast<unsigned char>(line[at]);
        // Past the end this gives 0, which matches no test below, so a cut-off sequence is copied
        // unchanged.
        const auto next = [&](size_t offset) {
            return at + offset < line.size() ? static_cast<unsigned char>(line[at + offset]) : 0u;
        };
        if (c == '\r') {
            shown += "\\r";
        } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
            AppendEscape(shown, "\\x", c, 2);
        } else if (c == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {
            AppendEscape(shown, "\\u", next(1), 4);
            at += 1;
        } else if (c == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9)) {
            AppendEscape(shown, "\\u", 0x2000u | (next(2) - 0x80u), 4);
            at += 2;
        } else {
            shown += line[at];
        }
    }
}

QString ShownText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const std::string_view whole(bytes.constData(), size_t(bytes.size()));
    std::string shown;
    shown.reserve(whole.size());
    size_t start = 0;
    for (;;) {
        const size_t end = whole.find('\n', start);
        // Text ending in a line feed gives an empty last piece.
        AppendShown(shown, whole.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            break;
        }
        shown += '\n';
        start = end + 1;
    }
    return QString::fromUtf8(shown.data(), qsizetype(shown.size()));
}

}  // namespace ZolvaInstaller::Core::LogFormat
