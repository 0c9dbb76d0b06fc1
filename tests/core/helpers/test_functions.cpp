// A dynamic library for the dynamic-call tests: the one function shape the
// system calls (a text buffer, an integer by reference, a constant text).
#include <cstdio>

extern "C" __attribute__((visibility("default"))) int ZolvaTestFunction(char* buffer, int& size, const char* text)
{
    const int written = std::snprintf(buffer, size_t(size), "seen:%s", text);
    size = written;
    return 42;
}
