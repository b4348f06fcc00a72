// libFuzzer target: the OBJ and MTL readers on arbitrary bytes, through the
// whole import into the stand-in scene. The reader reads only files: each
// process writes its inputs into a folder of its own, removed at exit.
#include "ObjFuzzInput.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::filesystem::path g_dir;

void removeDir()
{
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "objfuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    g_dir = pattern;
    std::atexit(removeDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    objfuzz::importInput(g_dir, std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
