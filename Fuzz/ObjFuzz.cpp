// libFuzzer target: the OBJ and MTL readers on arbitrary bytes, through the
// whole import into the stand-in scene. The reader reads only files: each
// input is written into a folder of its own, removed after the run (libFuzzer
// leaves some processes without running exit handlers).
#include "ObjFuzzInput.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string pattern = (std::filesystem::temp_directory_path() / "objfuzz-XXXXXX").string();
    std::string dir = pattern;
    if (!::mkdtemp(dir.data()))
        std::abort();
    objfuzz::importInput(dir, std::string_view(reinterpret_cast<const char*>(data), size));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
