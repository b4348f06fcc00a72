// TGA fixtures for the reader's and the writer's tests: hand-made files,
// our decoding of them, and ImageMagick's (Debian imagemagick) for checks.
#pragma once

#include "../../export/ExternalTool.h"
#include "TestPaths.h"
#include "import/tga/SculptFormat.h"
#include "import/tga/TGAParser.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tgatest {

struct Header {
    int idLength = 0;
    int mapType = 0;
    int imageType = 2;
    int firstEntry = 0;
    int mapLength = 0;
    int entrySize = 0;
    int width = 1;
    int height = 1;
    int depth = 24;
    int descriptor = 0;
};

inline std::string header(const Header& h)
{
    std::string s(18, '\0');
    auto put16 = [&s](int at, int v) {
        s[std::size_t(at)] = char(v & 0xFF);
        s[std::size_t(at) + 1] = char((v >> 8) & 0xFF);
    };
    s[0] = char(h.idLength);
    s[1] = char(h.mapType);
    s[2] = char(h.imageType);
    put16(3, h.firstEntry);
    put16(5, h.mapLength);
    s[7] = char(h.entrySize);
    put16(12, h.width);
    put16(14, h.height);
    s[16] = char(h.depth);
    s[17] = char(h.descriptor);
    return s;
}

struct Decoded {
    bool ok = false;
    int width = 0, height = 0, components = 0;
    std::string pixels; // bottom row first
};

inline Decoded decode(const std::string& file)
{
    SculptFormat format;
    TGAParser reader(format), image(format);
    Decoded d;
    reader.loadBuffer(reinterpret_cast<const unsigned char*>(file.data()), file.size());
    d.ok = reader.parseHeader() && reader.parseBody(&image);
    if (d.ok) {
        d.width = image.getWidth();
        d.height = image.getHeight();
        d.components = image.getComponents();
        d.pixels.assign(reinterpret_cast<const char*>(image.getData()), std::size_t(image.getDataSize()));
    }
    return d;
}

// Rows in the other order (rows of width × components bytes).
inline std::string flipRows(const std::string& pixels, int width, int height, int components)
{
    const std::size_t row = std::size_t(width) * std::size_t(components);
    std::string out;
    for (int r = height - 1; r >= 0; --r)
        out.append(pixels, std::size_t(r) * row, row);
    return out;
}

inline bool haveImageMagick()
{
    return noxtest::haveTool("convert") && noxtest::haveTool("identify");
}

// ImageMagick's pixels of file, top row first: "rgb" or "rgba" bytes;
// nullopt when it cannot read the file.
inline std::optional<std::string> magickPixels(const std::filesystem::path& file, const std::string& map)
{
    const std::filesystem::path raw = file.string() + "." + map;
    const std::string cmd = "convert " + noxtest::shellQuote(file.string()) + " -depth 8 " +
                            noxtest::shellQuote(map + ":" + raw.string()) + " > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0 || !std::filesystem::exists(raw))
        return std::nullopt;
    return noxtest::readFileBytes(raw);
}

// Runs "convert args"; true on success.
inline bool magick(const std::string& args)
{
    return std::system(("convert " + args + " > /dev/null 2>&1").c_str()) == 0;
}

} // namespace tgatest
