/* A library a package could bring for its custom actions. */
#include <stdio.h>
#include <stdlib.h>

#define EXPORTED __attribute__((visibility("default")))

EXPORTED int ReturnSeven(const char* text);
EXPORTED int RecordText(const char* text);
EXPORTED int EndTheProcess(const char* text);
EXPORTED int Crash(const char* text);

EXPORTED int ReturnSeven(const char* text)
{
    (void)text;
    return 7;
}

/* Appends "[text]" and a line feed to the file named by
   CUSTOM_ACTION_LIBRARY_MARKER; 2 for a null text. */
EXPORTED int RecordText(const char* text)
{
    if (text == NULL) {
        return 2;
    }
    const char* path = getenv("CUSTOM_ACTION_LIBRARY_MARKER");
    if (path == NULL) {
        return 3;
    }
    FILE* file = fopen(path, "a");
    if (file == NULL) {
        return 4;
    }
    fprintf(file, "[%s]\n", text);
    fclose(file);
    return 0;
}

/* Ends its process with code 0 instead of returning. */
EXPORTED int EndTheProcess(const char* text)
{
    (void)text;
    exit(0);
}

/* Ends its process by a signal instead of returning. */
EXPORTED int Crash(const char* text)
{
    (void)text;
    abort();
}
