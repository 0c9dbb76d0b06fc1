/*
 * Reverses bytes, prints them as hex, rounds numbers up, and trims, replaces and searches text or
 * raw bytes. The functions keep no state and don't depend on one another.
 */
#include "signature/base.h"

#include "signature/library_exceptions.h"

#include <algorithm>
#include <cctype>
#include <cstring>

void Base::SwapEndian(unsigned char* buffer, uint64_t length)
{
    if (length < 2) {
        return;
    }
    std::reverse(buffer, buffer + length);
}

std::string Base::DumpBufferToString(const unsigned char* buffer, uint64_t length, bool uppercase)
{
    const char* digits = uppercase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (uint64_t i = 0; i < length; ++i) {
        text.push_back(digits[buffer[i] >> 4]);
        text.push_back(digits[buffer[i] & 0x0F]);
    }
    return text;
}

uint32_t Base::AlignUp(uint32_t value, uint32_t alignment)
{
    // The alignment must be a power of two, for then its negation has the low bits clear: 13
    // aligned to 8 is 20 & ~7, which gives 16.
    return (value + alignment - 1) & (0u - alignment);
}

uint64_t Base::RoundUp(uint64_t value, uint8_t bits)
{
    switch (bits) {
    case 1: case 2: case 3: case 4: case 12: case 13: case 14: case 15:
        break;
    default:
        throw NotImplementedException("Not supported value to round up to a power of 2.");
    }
    // With 3 bits the mask is 7, so 5 becomes 12 & ~7 = 8, while 8 stays 8.
    const uint64_t mask = (uint64_t{1} << bits) - 1;
    return (value + mask) & ~mask;
}

std::string Base::StrTrim(const std::string& text)
{
    auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    // In blank text `first` reaches the end and `last` the beginning; without this test the range
    // would run backwards.
    return first < last ? std::string(first, last) : std::string();
}

std::string& Base::Replace(std::string& text, size_t start, size_t limit, const std::string& what,
                           const std::string& with)
{
    if (what.empty()) {
        return text;
    }
    size_t position = text.find(what, std::min(start, text.size()));
    while (position != std::string::npos && position < limit) {
        text.replace(position, what.size(), with);
        limit = limit + with.size() - what.size();
        // Resuming behind the inserted text keeps a replacement that contains `what` from being
        // matched again without end.
        position = text.find(what, position + with.size());
    }
    return text;
}

int64_t Base::RFind(const unsigned char* buffer, uint64_t size, const unsigned char* pattern, uint64_t patternSize)
{
    if (patternSize == 0 || patternSize > size) {
        return -1;
    }
    // Testing before decrementing lets the unsigned counter reach 0: size 5 and pattern size 2 try
    // positions 3 down to 0.
    for (uint64_t candidate = size - patternSize + 1; candidate-- > 0;) {
        if (std::memcmp(buffer + candidate, pattern, patternSize) == 0) {
            return static_cast<int64_t>(candidate);
        }
    }
    return -1;
}
