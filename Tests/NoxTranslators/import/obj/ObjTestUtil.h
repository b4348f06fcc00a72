// Helpers of the OBJ reader tests: write fixtures into a fresh folder and read
// them into a recording format.
#pragma once

#include "import/obj/OBJParser.h"
#include "RecordingOBJFormat.h"
#include "TestPaths.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace objtest {

struct Files {
    std::filesystem::path dir = noxtest::tempDir();
    std::filesystem::path write(const std::string& name, const std::string& text) const
    {
        auto p = dir / name;
        std::filesystem::create_directories(p.parent_path());
        noxtest::writeFileBytes(p, text);
        return p;
    }
};

struct Result {
    bool ok = false;
    std::string trace;
};

// The trace with every occurrence of the fixture folder written "DIR/".
inline std::string withDir(std::string trace, const std::filesystem::path& dir)
{
    const std::string d = dir.string() + "/";
    for (std::size_t at; (at = trace.find(d)) != std::string::npos;)
        trace.replace(at, d.size(), "DIR/");
    return trace;
}

inline Result read(const std::filesystem::path& path, bool objectVertices = true, bool firstGroupOnly = false,
                   RecordingOBJFormat* into = nullptr)
{
    RecordingOBJFormat local;
    RecordingOBJFormat& format = into ? *into : local;
    OBJParser parser(format);
    Result r;
    r.ok = parser.parseFile(path.string().c_str(), false, firstGroupOnly, objectVertices);
    r.trace = format.joined();
    return r;
}

// Reads an OBJ text given inline, with optional MTL files beside it.
inline Result readText(const std::string& obj, const std::vector<std::pair<std::string, std::string>>& mtls = {},
                       bool objectVertices = true, bool firstGroupOnly = false)
{
    Files files;
    for (const auto& [name, text] : mtls)
        files.write(name, text);
    Result r = read(files.write("scene.obj", obj), objectVertices, firstGroupOnly);
    r.trace = withDir(r.trace, files.dir);
    return r;
}

} // namespace objtest
