// libFuzzer target: the OBJ and MTL readers on arbitrary bytes, through the
// whole import into the stand-in scene. The OBJ is read from memory; one
// folder per process holds the library part of an input (libFuzzer leaves
// some processes without running exit handlers, so it is made once and
// emptied at each input).
#include "ObjFuzzInput.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string dir = [] {
        std::string d = (std::filesystem::temp_directory_path() / "objfuzz-XXXXXX").string();
        if (!::mkdtemp(d.data()))
            std::abort();
        return d;
    }();
    objfuzz::importInput(dir, std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
