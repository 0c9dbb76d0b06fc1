// A dynamic library for the tests of libraries loaded from memory: the one
// function shape the system calls (a text buffer, an integer by reference, a
// constant text), and a count of its calls in this copy.
#include <cstdio>

namespace {
int calls = 0;
} // namespace

extern "C" __attribute__((visibility("default"))) int ZolvaTestFunction(char* buffer, int& size, const char* text)
{
    ++calls;
    const int written = std::snprintf(buffer, size_t(size), "seen:%s", text);
    size = written;
    return 42;
}

extern "C" __attribute__((visibility("default"))) int ZolvaTestCalls()
{
    return calls;
}
