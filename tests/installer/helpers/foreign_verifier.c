/* A stand-in for a signature library that a test plants where a program
 * might look for one: loaded, it leaves "<its own path>.loaded" beside
 * itself, and it answers that every file is signed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef struct verify_detached_result {
    int32_t status;
    char* message;
} verify_detached_result;

__attribute__((constructor)) static void MarkLoaded(void)
{
    Dl_info info;
    if (dladdr((void*)&MarkLoaded, &info) == 0 || !info.dli_fname) {
        return;
    }
    char mark[4096];
    if (snprintf(mark, sizeof mark, "%s.loaded", info.dli_fname) >= (int)sizeof mark) {
        return;
    }
    int file = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (file >= 0) {
        close(file);
    }
}

__attribute__((visibility("default"))) verify_detached_result verify_detached_x509(const char* file,
                                                                                   const char* signatureFile,
                                                                                   bool checkCertificate)
{
    (void)file;
    (void)signatureFile;
    (void)checkCertificate;
    verify_detached_result result = {0, strdup("is signed")};
    return result;
}
