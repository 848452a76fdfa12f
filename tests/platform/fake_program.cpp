// Stands in for a program of the device: "record" writes its arguments and
// parent to a file of the test, "wait" stays until it is killed, and
// anything else ends at once.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "record") == 0) {
        const char *scratch = std::getenv("KELVANE_TEST_SCRATCH");
        if (!scratch)
            return 1;
        const std::string path = std::string(scratch) + "/started.tmp";
        FILE *file = std::fopen(path.c_str(), "w");
        std::fprintf(file, "%d\n", int(getppid()));
        for (int i = 2; i < argc; ++i)
            std::fprintf(file, "%s\n", argv[i]);
        std::fclose(file);
        std::rename(path.c_str(), (std::string(scratch) + "/started.txt").c_str());
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "wait") == 0) {
        for (;;)
            pause();
    }
    return 0;
}
