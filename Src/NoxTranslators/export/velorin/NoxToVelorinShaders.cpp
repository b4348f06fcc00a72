// Material shaders with their texture and bump maps, displacement shaders,
// shader domains and the layered shaders of shapes with several domains.
#include "NoxToVelorinTranslator.h"

#include "VelorinText.h"

#include "NoxMaterial.h"
#include "NoxSdkImage.h"
#include "NoxServices.h"

#include <charconv>

namespace {

using LineList = NoxToVelorinTranslator::LineList;

// "%f": six decimals, in the C locale whatever the process's.
std::string fixed6(float v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}

void add(LineList& lines, std::initializer_list<const char*> each)
{
    for (const char* line : each)
        lines.emplace_back(line);
}

void addColour(LineList& lines, const float* rgb)
{
    static const float kBlack[3] = {};
    const float* c = rgb ? rgb : kBlack;
    lines.push_back("colr " + fixed6(c[0]) + ", " + fixed6(c[1]) + ", " + fixed6(c[2]) + "\n");
}

void addValue(LineList& lines, float v)
{
    lines.push_back("Val " + fixed6(v) + "\n");
}

// A constant channel: "Shc<n> {", "shdr {", the constant's block, three ends.
void addColourChannel(LineList& lines, const char* channel, const float* rgb)
{
    lines.emplace_back(std::string(channel) + " {\n");
    add(lines, {"shdr {\n", "sclr {\n"});
    addColour(lines, rgb);
    add(lines, {"}\n", "}\n", "}\n"});
}

void addValueChannel(LineList& lines, const char* channel, float v)
{
    lines.emplace_back(std::string(channel) + " {\n");
    add(lines, {"shdr {\n", "sval {\n"});
    addValue(lines, v);
    add(lines, {"}\n", "}\n", "}\n"});
}

// The image format line of a file name, by its lower-cased extension.
void addFormat(LineList& lines, const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    if (ext == "jpg" || ext == "jpeg")
        lines.emplace_back("Ffmt JPEG\n");
    else if (ext == "tiff" || ext == "tif")
        lines.emplace_back("Ffmt TIFF\n");
    else if (ext == "gif")
        lines.emplace_back("Ffmt GIFf\n");
    else if (ext == "png")
        lines.emplace_back("Ffmt IGNP\n");
    else if (ext == "bmp")
        lines.emplace_back("Ffmt ANIB\n");
}

// "TMap {" with the two paths, the format, the map block and its end.
void addTextureMap(LineList& lines, const std::string& absolutePath, const std::string& relativePath,
                   const char* formatLine, bool flipRows)
{
    lines.emplace_back("TMap {\n");
    lines.push_back(velorin::quotedLine("Apth", absolutePath));
    lines.push_back(velorin::quotedLine("Rpth", relativePath));
    if (formatLine)
        lines.emplace_back(formatLine);
    else
        addFormat(lines, relativePath);
    add(lines, {"MInf {\n", "Tile 0\n", "Smls 0\n", "Rep0 1\n", "Rep1 1\n", "Flp0 0\n",
                flipRows ? "Flp1 1\n" : "Flp1 0\n", "Rota 0\n", "Inpl 0\n", "Invt 0\n", "Brit 1\n", "Filt 0\n",
                "}\n"});
    lines.emplace_back("}\n");
}

} // namespace

bool NoxToVelorinTranslator::materialItem(int, const char* name, const float* diffuse, const float* ambient,
                                          const float* specular, float shininess, float transparency,
                                          int numTextures, const int* textureIds)
{
    // A material whose closing call never came is closed before the next
    // one opens, so the shader section stays balanced.
    if (m_materialOpen)
        m_shaderLines.emplace_back("}\n");
    m_shaderLines.emplace_back("mash {\n");
    m_shaderLines.push_back(velorin::quotedLine("name", name ? name : ""));
    m_materialOpen = true;
    std::string textureAbsolute, textureRelative, bumpAbsolute, bumpRelative;
    const bool hasTexture = getTextureInfo(numTextures, textureIds, textureAbsolute, textureRelative);
    const bool hasBump = getBumpInfo(numTextures, textureIds, bumpAbsolute, bumpRelative);
    materialShader(m_shaderLines, diffuse, ambient, specular, shininess, transparency, hasTexture, textureAbsolute,
                   textureRelative, hasBump, bumpAbsolute, bumpRelative);
    return true;
}

bool NoxToVelorinTranslator::materialShader(LineList& lines, const float* diffuse, const float*,
                                            const float* specular, float shininess, float transparency,
                                            bool hasTexture, const std::string& textureAbsolute,
                                            const std::string& textureRelative, bool hasBump,
                                            const std::string& bumpAbsolute, const std::string& bumpRelative)
{
    add(lines, {"shdr {\n", "scmp {\n"});
    if (!hasTexture) {
        addColourChannel(lines, "Shc0", diffuse);
    } else {
        add(lines, {"Shc0 {\n", "shdr {\n"});
        // Only a white colour multiplies the map; any other colour gives way
        // to it.
        const bool white = diffuse && diffuse[0] == 1.0f && diffuse[1] == 1.0f && diffuse[2] == 1.0f;
        if (white) {
            add(lines, {"smul {\n", "Sh00 {\n", "shdr {\n", "sclr {\n"});
            addColour(lines, diffuse);
            add(lines, {"}\n", "}\n", "}\n", "Sh01 {\n", "shdr {\n"});
        }
        add(lines, {"smap {\n", "WHid 0\n", "isEx 1\n"});
        addTextureMap(lines, textureAbsolute, textureRelative, nullptr, false);
        add(lines, {"chnl 1\n", "prkd 0\n", "}\n"});
        if (white)
            add(lines, {"}\n", "}\n", "}\n"});
        add(lines, {"}\n", "}\n"});
    }
    addColourChannel(lines, "Shc1", specular);
    addValueChannel(lines, "Shc2", (1.0f - shininess) * 100.0f);
    if (hasBump) {
        add(lines, {"Shc3 {\n", "shdr {\n", "smap {\n", "WfSt 0\n", "WHid 0\n", "Alph 0\n", "isEx 1\n"});
        addTextureMap(lines, bumpAbsolute, bumpRelative, nullptr, false);
        add(lines, {"chnl 1\n", "prkd 0\n", "}\n", "}\n", "}\n"});
    }
    addValueChannel(lines, "Shc5", transparency);
    add(lines, {"}\n", "}\n"});
    return true;
}

bool NoxToVelorinTranslator::getTextureInfo(int numTextures, const int* textureIds, std::string& absolutePath,
                                            std::string& relativePath)
{
    return findImage(numTextures, textureIds, false, absolutePath, relativePath);
}

bool NoxToVelorinTranslator::getBumpInfo(int numTextures, const int* textureIds, std::string& absolutePath,
                                         std::string& relativePath)
{
    return findImage(numTextures, textureIds, true, absolutePath, relativePath);
}

bool NoxToVelorinTranslator::findImage(int numTextures, const int* textureIds, bool bump,
                                       std::string& absolutePath, std::string& relativePath)
{
    const NoxTexture* texture = nullptr;
    for (int i = 0; textureIds && i < numTextures && !texture; ++i) {
        if (textureIds[i] == -1)
            continue;
        const NoxTexture* t = NoxTextureServer::getTextureFromId(textureIds[i]);
        if (t && t->isBump() == bump)
            texture = t;
    }
    const NoxImage* image = texture ? texture->getImage() : nullptr;
    if (!image)
        return false;
    absolutePath = image->getFileName().toAsciiPatch();
    if (absolutePath.empty()) {
        // An image without a file of its own is saved beside the scene.
        if (NoxSdkImage* writer = NoxSdkGlobals::getImageObj()) {
            const std::string name = std::to_string(image->getId()) + ".jpg";
            if (m_savedImages.insert(image->getId()).second) {
                int width = 0, height = 0, packing = 0;
                const unsigned char* pixels = image->getBitmap(width, height, packing);
                writer->setPixels(pixels, width, height, 0);
                writer->setPacking(packing);
                if (!writer->saveFile(KString::fromUtf8(m_outputDir + name), image->isFlipped(),
                                      NoxSdkImage::TypeJPEG))
                    NoxSdkLog::out("image %d: cannot be saved as %s%s\n", image->getId(), m_outputDir.c_str(),
                                   name.c_str());
            }
            std::string folder = getPath().toUtf8();
            if (folder.empty())
                folder = m_outputDir;
            else if (folder.back() != '/' && folder.back() != '\\')
                folder += '/';
            absolutePath = folder + name;
        }
    }
    relativePath = velorin::fileNameOf(absolutePath);
    return true;
}

bool NoxToVelorinTranslator::setPath(KString path)
{
    NoxToGenericTranslator::setPath(std::move(path));
    return true;
}

bool NoxToVelorinTranslator::displacementItem(PyxString& file, bool baked, float amplitude, bool last)
{
    if (last) {
        if (m_materialOpen)
            m_shaderLines.emplace_back("}\n");
        m_materialOpen = false;
        return true;
    }
    // A failed bake writes nothing; a map without a material to hold it
    // has no place in the file.
    if (!baked)
        return true;
    if (!m_materialOpen) {
        NoxSdkLog::out("displacement map %s: no material to carry it\n", file.c_str());
        return true;
    }
    LineList& lines = m_shaderLines;
    add(lines, {"dshd {\n", "disp {\n", "WfSt 0\n", "Shc0 {\n", "shdr {\n", "smap {\n", "WfSt 0\n", "WHid 0\n",
                "Alph 0\n", "AMod 0\n", "isEx 1\n"});
    addTextureMap(lines, file, velorin::fileNameOf(file), "Ffmt TIFF\n", true);
    add(lines, {"chnl 0\n", "prkd 0\n", "}\n", "}\n", "}\n", "smpl 10000\n", "smoo 1\n", "Enab 1\n", "prvw 0\n",
                "subd 0\n", "adpt 2\n"});
    lines.push_back("ampl " + fixed6(amplitude) + "\n");
    add(lines, {"ofst 0.5\n", "angl 0.785398\n", "isEx 1\n", "chnl 0\n", "prkd 0\n", "}\n", "}\n"});
    return true;
}

bool NoxToVelorinTranslator::materialDomain(int, int, const char* name)
{
    m_domainLines.push_back(velorin::quotedLine("ShDo", name ? name : ""));
    return true;
}

bool NoxToVelorinTranslator::shaderDomainList(const PyxArray<int>& materialIds)
{
    if (materialIds.size() < 2)
        return true;
    m_shaderName = m_shapeName + "-shd";
    LineList& lines = m_layeredShaderLines;
    lines.emplace_back("mash {\n");
    lines.push_back(velorin::quotedLine("name", m_shaderName));
    add(lines, {"shdr {\n", "slay {\n", "shly {\n"});
    for (std::size_t i = 0; i < materialIds.size(); ++i) {
        // A layer keeps its position in the list: polygons name layers by it.
        const NoxMaterial* material = NoxMaterialServer::getMaterialFromId(materialIds[i]);
        if (!material)
            continue;
        add(lines, {"shdr {\n", "saly {\n", "Shad {\n", "shdr {\n", "sref {\n"});
        lines.push_back(velorin::quotedLine("Name", material->getName().toAsciiPatch()));
        add(lines, {"isEx 0\n", "chnl 1\n", "prkd 0\n", "}\n", "}\n", "}\n"});
        lines.push_back("uvid " + std::to_string(i) + "\n");
        add(lines, {"isEx 0\n", "chnl 1\n", "prkd 0\n", "}\n", "}\n"});
    }
    add(lines, {"}\n", "}\n", "}\n", "}\n"});
    return true;
}

bool NoxToVelorinTranslator::textureItem(int, int, int, int, const float*, const float*, int, bool, bool, bool)
{
    return true;
}

bool NoxToVelorinTranslator::imageFileItem(int, const char*)
{
    return true;
}

bool NoxToVelorinTranslator::imageBitmapItem(int, int, int, int, int, const unsigned char*)
{
    return true;
}

bool NoxToVelorinTranslator::faceDomain(int, const int*, int)
{
    return true;
}
