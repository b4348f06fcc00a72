// One input of the OBJ fuzz target, shared with the test that replays its
// corpus: the bytes up to the first "#m.mtl\n" are the OBJ, the rest (if the
// marker is there) the library m.mtl beside it, so "mtllib m.mtl" reaches the
// MTL reader too. The OBJ is read from memory; the library goes into a folder.
#pragma once

#include "import/obj/NoxFromOBJTranslator.h"
#include "import/obj/OBJParser.h"
#include "NoxSceneDump.h"
#include "NoxSceneGraph.h"
#include "NoxServices.h"

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace objfuzz {

inline constexpr std::string_view kMtlMarker = "#m.mtl\n";

inline bool writeBytes(const std::filesystem::path& p, std::string_view bytes)
{
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Imports the input twice (object and file vertices, the second also with
// first-group-only and flipped textures) into fresh scenes, the OBJ from
// memory; dir holds the library, written only when the input has one. False
// when either import reports failure; a crash, hang or huge allocation is the
// finding. scene, when given, sees each built scene.
template <class SceneVisitor>
bool importInput(const std::filesystem::path& dir, std::string_view input, SceneVisitor&& scene)
{
    const std::size_t at = input.find(kMtlMarker);
    const std::filesystem::path mtl = dir / "m.mtl";
    std::error_code ec;
    std::filesystem::remove(mtl, ec);
    if (at != std::string_view::npos && !writeBytes(mtl, input.substr(at + kMtlMarker.size())))
        return false;
    const std::string folder = dir.string();
    bool ok = true;
    for (bool objectVertices : {true, false}) {
        NoxSDK::resetGlobals();
        NoxSceneGraph built;
        {
            NoxFromOBJTranslator builder(built);
            OBJParser parser(builder);
            ok = parser.parseBuffer(input.substr(0, at), folder.c_str(), !objectVertices, !objectVertices,
                                    objectVertices) &&
                 ok;
        }
        NoxSceneDump::describe(built);
        scene(built);
    }
    return ok;
}

inline bool importInput(const std::filesystem::path& dir, std::string_view input)
{
    return importInput(dir, input, [](const NoxSceneGraph&) {});
}

} // namespace objfuzz
