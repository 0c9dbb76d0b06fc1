// Check functions that the custom-check tests load from a payload copy of
// this library. Each writes its answer (failing ids separated by ";") into
// the buffer it is given.
#include <cstdio>
#include <cstring>

#define CHECKER extern "C" __attribute__((visibility("default")))

// Two ids in other letter case than declared.
CHECKER int CheckTwoFail(char* buffer, int* size, const char*)
{
    std::snprintf(buffer, size_t(*size), "ID-A;id-b");
    return 0;
}

// The parameters as the answer.
CHECKER int CheckEchoParameters(char* buffer, int* size, const char* parameters)
{
    std::snprintf(buffer, size_t(*size), "%s", parameters);
    return 0;
}

// Asks for 100000 bytes, then fills them: a long first entry and "id-b" at
// the very end, so only a grown buffer holds it.
CHECKER int CheckNeedsMore(char* buffer, int* size, const char*)
{
    if (*size < 100000) {
        *size = 100000;
        return 0;
    }
    std::memset(buffer, 'x', 100000 - 6);
    std::strcpy(buffer + 100000 - 6, ";id-b");
    return 0;
}

// Could not run its check.
CHECKER int CheckCannotRun(char* buffer, int* size, const char*)
{
    std::snprintf(buffer, size_t(*size), "id-a");
    return 3;
}

// Sizes the protocol refuses: more than the cap, negative, zero. Each
// writes "nothing fails" as well.
CHECKER int CheckOversized(char* buffer, int* size, const char*)
{
    buffer[0] = '\0';
    *size = 64 * 1024 * 1024;
    return 0;
}

CHECKER int CheckNegativeSize(char* buffer, int* size, const char*)
{
    buffer[0] = '\0';
    *size = -5;
    return 0;
}

CHECKER int CheckZeroSize(char* buffer, int* size, const char*)
{
    buffer[0] = '\0';
    *size = 0;
    return 0;
}

// Fills the whole buffer it is told of without a NUL byte.
CHECKER int CheckNoTerminator(char* buffer, int* size, const char*)
{
    std::memset(buffer, 'y', size_t(*size));
    return 0;
}
