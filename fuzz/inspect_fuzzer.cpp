// Writes the input to a temporary file and runs the whole report over it with
// a callback that discards the text but checks that every fragment is a
// proper NUL-terminated string.
#include "inspect/Inspect.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

const std::string &inputPath()
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("inspect_fuzzer_" + std::to_string(getpid()) + ".pdf"))
            .string();
    return path;
}

int discard(const char *fragment, void *userData)
{
    *static_cast<size_t *>(userData) += std::strlen(fragment);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        std::ofstream out(inputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    size_t written = 0;
    Inspect(inputPath().c_str(), discard, &written);
    std::filesystem::remove(inputPath());
    return 0;
}
