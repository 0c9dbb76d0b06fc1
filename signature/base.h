#pragma once

#include <cstdint>
#include <string>

// Byte and text helpers shared by the signature, signer and builder classes.
class Base {
public:
    static void SwapEndian(unsigned char* buffer, uint64_t length);
    static std::string DumpBufferToString(const unsigned char* buffer, uint64_t length, bool uppercase = false);
    static uint32_t AlignUp(uint32_t value, uint32_t alignment);
    // Rounds up to a multiple of 2^bits; bits must be 1, 2, 3, 4, 12, 13, 14 or 15.
    static uint64_t RoundUp(uint64_t value, uint8_t bits);
    static std::string StrTrim(const std::string& text);
    // Replaces `what` by `with` from `start` on, for occurrences that begin
    // before `limit`; the limit moves with the text it marks.
    static std::string& Replace(std::string& text, size_t start, size_t limit, const std::string& what,
                                const std::string& with);
    // Position of the last occurrence of the pattern, or -1.
    static int64_t RFind(const unsigned char* buffer, uint64_t size, const unsigned char* pattern,
                         uint64_t patternSize);
};
