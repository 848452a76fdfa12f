// Stands in for the main program: with "-today" it writes its arguments to
// the test's scratch folder and ends; with "wait" it stays until killed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "wait") == 0) {
        for (;;)
            pause();
    }
    const char *scratch = std::getenv("KELVANE_TEST_SCRATCH");
    if (!scratch)
        return 1;
    const std::string path = std::string(scratch) + "/kvlx-args.tmp";
    FILE *file = std::fopen(path.c_str(), "w");
    for (int i = 1; i < argc; ++i)
        std::fprintf(file, "%s%s", i > 1 ? " " : "", argv[i]);
    std::fclose(file);
    std::rename(path.c_str(), (std::string(scratch) + "/kvlx-args.txt").c_str());
    return 0;
}
