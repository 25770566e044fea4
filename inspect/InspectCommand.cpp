// vextrel-inspect FILE.pdf: writes the XML report of FILE.pdf to standard
// output, followed by a line end, and exits with the report's result.
#include "inspect/Inspect.h"

#include <cstdio>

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
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.pdf\n", argc > 0 ? argv[0] : "vextrel-inspect");
        return 1;
    }
    const int result = Inspect(argv[1], writeFragment, stdout);
    if (result == 0)
        std::fputc('\n', stdout);
    if (std::fflush(stdout) != 0 && result == 0)
        return -1;
    return result;
}
