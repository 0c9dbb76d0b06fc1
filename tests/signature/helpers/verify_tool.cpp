// Test helper program: verifies argv[1] against argv[2] through the shared
// signature library, prints the message and exits with the status.

#include "signature/verify_detached.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <file> <signature>\n", argv[0]);
        return 100;
    }
    verify_detached_result result = verify_detached_x509(argv[1], argv[2], true);
    std::printf("%s\n", result.message ? result.message : "");
    std::free(result.message);
    return result.status;
}
