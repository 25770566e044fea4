// vextrel-inspect [--password PASSWORD] FILE.pdf: writes the XML report of
// FILE.pdf to standard output, followed by a line end, and exits with the
// report's result. The password (UTF-8) opens an encrypted file as its user or
// its owner.
#include "inspect/Inspect.h"

#include <cstdio>
#include <cstring>

namespace
{

int writeFragment(const char *fragment, void *userData)
{
    auto *out = static_cast<std::FILE *>(userData);
    return std::fputs(fragment, out) < 0 ? -1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    const char *password = nullptr;
    const char *path = nullptr;
    if (argc == 2) {
        path = argv[1];
    } else if (argc == 4 && std::strcmp(argv[1], "--password") == 0) {
        password = argv[2];
        path = argv[3];
    } else {
        std::fprintf(stderr, "usage: %s [--password PASSWORD] FILE.pdf\n",
                     argc > 0 ? argv[0] : "vextrel-inspect");
        return 1;
    }
    const int result = InspectWithPassword(path, password, writeFragment, stdout);
    if (result == 0)
        std::fputc('\n', stdout);
    if (std::fflush(stdout) != 0 && result == 0)
        return -1;
    return result;
}
