#include "MTLParser.h"

#include "LineReader.h"
#include "MTLData.h"
#include "TextScan.h"

#include <filesystem>
#include <memory>
#include <string>

const char* const MTLParser::mtlKeywords[kKeywordCount] = {
    "#", "newmtl", "Ka", "Kd", "Ks", "Ns", "illum", "d", "mapKd", "map_Kd", "disp", "decal",
};

MTLParser::MTLParser()
{
    for (int i = 0; i < kKeywordCount; ++i)
        addKeyword(mtlKeywords[i], i);
}

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The rest of a statement as a name: up to the line's end.
std::string restText(const char* rest, const char* end)
{
    return std::string(rest, rest < end ? std::size_t(end - rest) : 0);
}

bool readColor(const char* rest, const char* end, MTLData* lib, bool (MTLData::*set)(float, float, float, float))
{
    float c[4];
    int n = objscan::scanFloats(rest, end, c, 4);
    if (n == 3)
        (lib->*set)(c[0], c[1], c[2], -1.0f);
    else if (n == 4)
        (lib->*set)(c[0], c[1], c[2], c[3]);
    else
        return false;
    return true;
}

} // namespace

bool MTLParser::parseFile(const char* path, MTLData* library)
{
    std::string directory;
    std::unique_ptr<std::FILE, FileCloser> file(openFile(path, ".mtl", directory));
    if (!file || !library)
        return false;
    LineReader reader(file.get(), 64 * 1024);
    const char* begin;
    const char* end;
    while (reader.next(begin, end)) {
        const char* rest = begin;
        int id = parseKeyword(begin, end, &rest);
        bool ok = true;
        switch (id) {
        case kNewMtl:
            library->createMaterial(restText(rest, end).c_str());
            break;
        case kKa:
            ok = readColor(rest, end, library, &MTLData::setAmbiantColor);
            break;
        case kKd:
            ok = readColor(rest, end, library, &MTLData::setDiffuseColor);
            break;
        case kKs:
            ok = readColor(rest, end, library, &MTLData::setSpecularColor);
            break;
        case kNs: {
            float v;
            ok = objscan::scanFloat(rest, end, v) != nullptr;
            if (ok)
                library->setSpecularExponent(v);
            break;
        }
        case kIllum: {
            int v;
            ok = objscan::scanInt(rest, end, v) && v >= 0 && v <= kMaxIlluminationModel;
            if (ok)
                library->setIlluminationModel(v);
            break;
        }
        case kD: {
            float v;
            ok = objscan::scanFloat(rest, end, v) != nullptr;
            if (ok)
                library->setTransparency(v);
            break;
        }
        case kMapKdOld:
        case kMapKd: {
            std::string tex = restText(rest, end);
            // A path that opens as written is kept; any other is taken as
            // relative to the library's folder. Only a regular file is
            // opened: opening a named FIFO blocks.
            std::error_code ec;
            std::FILE* t = std::filesystem::is_regular_file(tex, ec) ? std::fopen(tex.c_str(), "rb") : nullptr;
            if (t)
                std::fclose(t);
            else
                tex = directory + tex;
            library->setTextureOnDiffuse(tex.c_str());
            break;
        }
        default:
            break;
        }
        if (!ok) {
            library->error();
            return false;
        }
    }
    return !reader.hadReadError();
}
