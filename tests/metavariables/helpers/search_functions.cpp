// Search functions that the custom-searcher tests load from a payload copy of
// this library. Each writes its output text into the buffer it is given.
#include <cstdio>
#include <cstring>

namespace {
int calls = 0;
} // namespace

extern "C" {

// How often any search function of this copy was called.
__attribute__((visibility("default"))) int SearchCalls()
{
    return calls;
}

// Ini text: the buffer size it was given, and the parameter string.
__attribute__((visibility("default"))) int SearchEcho(char* buffer, int* size, const char* parameters)
{
    ++calls;
    std::snprintf(buffer, size_t(*size), "A=%d\nB=%s", *size, parameters);
    return 0;
}

// Asks for 5000 bytes once, then writes a text longer than the first buffer.
__attribute__((visibility("default"))) int SearchLarger(char* buffer, int* size, const char*)
{
    ++calls;
    if (*size < 5000) {
        *size = 5000;
        return 0;
    }
    const int length = 3000;
    std::strcpy(buffer, "A=");
    std::memset(buffer + 2, 'x', length);
    buffer[2 + length] = '\0';
    return 0;
}

// Always asks for 1000 bytes more and fills the whole buffer without a NUL
// byte.
__attribute__((visibility("default"))) int SearchGreedy(char* buffer, int* size, const char*)
{
    ++calls;
    std::memcpy(buffer, "A=", 2);
    std::memset(buffer + 2, 'x', size_t(*size) - 2);
    *size += 1000;
    return 0;
}

// Asks for a buffer beyond any sensible size.
__attribute__((visibility("default"))) int SearchHuge(char*, int* size, const char*)
{
    ++calls;
    *size = 64 * 1024 * 1024;
    return 0;
}

__attribute__((visibility("default"))) int SearchNegative(char*, int* size, const char*)
{
    ++calls;
    *size = -1;
    return 0;
}

__attribute__((visibility("default"))) int SearchFails(char* buffer, int*, const char*)
{
    ++calls;
    std::strcpy(buffer, "A=1");
    return 7;
}

} // extern "C"
