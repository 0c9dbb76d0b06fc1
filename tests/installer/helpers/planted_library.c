/* A library a test plants under the names of the libraries a program needs:
 * loaded, it leaves "planted-library-loaded" in the working folder. */
#include <fcntl.h>
#include <unistd.h>

__attribute__((constructor)) static void MarkLoaded(void)
{
    int mark = open("planted-library-loaded", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (mark >= 0) {
        close(mark);
    }
}
