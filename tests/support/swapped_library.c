/* The library another user puts where a package's checker or searcher
   library was, once that passed its check: loaded, it creates the file
   that ZOLVA_TEST_SWAPPED_MARK names (when set); its functions answer
   differently from the package's. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#define EXPORTED __attribute__((visibility("default")))

__attribute__((constructor)) static void MarkLoaded(void)
{
    const char* mark = getenv("ZOLVA_TEST_SWAPPED_MARK");
    if (mark == NULL) {
        return;
    }
    const int file = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (file >= 0) {
        close(file);
    }
}

/* As a checker: the ids it fails. */
static int FailOthers(char* buffer, const int* size)
{
    snprintf(buffer, (size_t)*size, "id-c;zolva.studio.core.checked");
    return 0;
}

EXPORTED int CheckTwoFail(char* buffer, int* size, const char* parameters)
{
    (void)parameters;
    return FailOthers(buffer, size);
}

EXPORTED int CheckEchoParameters(char* buffer, int* size, const char* parameters)
{
    (void)parameters;
    return FailOthers(buffer, size);
}

/* As a searcher: ini text. */
EXPORTED int SearchEcho(char* buffer, int* size, const char* parameters)
{
    (void)parameters;
    snprintf(buffer, (size_t)*size, "A=swapped");
    return 0;
}
