#include "NoxToObjTranslator.h"

#include "NoxFaceSetCheck.h"
#include "NoxNumberText.h"
#include "NoxMaterial.h"
#include "NoxSdkImage.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <filesystem>
#include <cstring>

namespace {

// Room for a face line without its corners ("f " and the line end), and for
// one corner: three indices, two slashes and a blank.
constexpr std::size_t kFaceLine = 3;
constexpr std::size_t kCornerText = 3 * (NoxNumberText::kMaxLongLong + 1) + 1;

std::string floatText(float v)
{
    char buf[40];
    return std::string(buf, IlvoFile::formatFloat(v, buf, sizeof buf));
}

// The 11th, 21st, 31st ... item of a list, unless it is the last one.
bool breakAfter(long long written, long long total)
{
    return written > 1 && written % 10 == 1 && written < total;
}

// The path IlvoFile::openFile opens for name and ext.
std::string openedPath(const char* name, const char* ext)
{
    std::string path(name);
    if (!ext)
        return path;
    std::string e(ext);
    if (e.empty() || e[0] != '.')
        e.insert(e.begin(), '.');
    const std::size_t dot = path.rfind('.');
    if (!(dot != std::string::npos && path.size() - dot == e.size() && path.compare(dot, e.size(), e) == 0))
        path += e;
    return path;
}

// Knot multiplicities: none (every value once) or one per value.
template <class M>
bool validMults(int numKnots, int numMults, const M* mults)
{
    if (numKnots < 0 || numMults < 0)
        return false;
    if (numMults == 0 || !mults)
        return true;
    if (numMults != numKnots)
        return false;
    for (int i = 0; i < numMults; ++i)
        if (mults[i] < 0 || mults[i] > 1000)
            return false;
    return true;
}

} // namespace

NoxToObjTranslator::NoxToObjTranslator()
{
    useFaceSetWithUVs = true;
    m_flippedImagesAsBitmaps = true;
}

NoxToObjTranslator::~NoxToObjTranslator()
{
    if (m_mtlFile)
        std::fclose(m_mtlFile);
}

std::FILE* NoxToObjTranslator::openFile(const char* name, const char* ext, char*, const char* mode, bool)
{
    // OBJ is text whatever the caller asked for.
    std::FILE* f = NoxToGenericTranslator::openFile(name, ext, nullptr, mode, true);
    if (!f)
        return nullptr;
    put("#Wavefront OBJ file created by ");
    put("Morvane ");
    writeInt(2);
    put("\n");

    const std::string path = openedPath(name, ext);
    const std::size_t extLen = ext ? std::strlen(ext) : 0;
    m_mtlBase = path.substr(0, path.size() - std::min(extLen, path.size()));
    const std::string mtlPath = m_mtlBase + (!ext || std::strchr(ext, '.') ? ".mtl" : "mtl");
    if (m_mtlFile)
        std::fclose(m_mtlFile);
    m_mtlFile = std::fopen(mtlPath.c_str(), mode);
    if (!m_mtlFile) {
        // An OBJ that names a library nobody wrote is no export.
        onError(kMsgCannotOpen);
        return nullptr;
    }
    const std::size_t cut = mtlPath.find_last_of("/:\\");
    put("mtllib ");
    put(cut == std::string::npos ? mtlPath : mtlPath.substr(cut + 1));
    put("\n");
    return f;
}

void NoxToObjTranslator::closeFile()
{
    if (m_mtlFile) {
        const bool failed = std::fflush(m_mtlFile) != 0 || std::ferror(m_mtlFile);
        if (std::fclose(m_mtlFile) != 0 || failed)
            writeCheck(false);
        m_mtlFile = nullptr;
    }
    NoxToGenericTranslator::closeFile();
}

void NoxToObjTranslator::setExportNURBS(bool on)
{
    m_exportNurbs = on;
}

std::string NoxToObjTranslator::lineName(const std::string& s) const
{
    std::string c = copyReplaceWhiteSpace(s);
    for (char& ch : c)
        if ((unsigned char)ch < 0x20 || ch == 0x7F)
            ch = '_';
    return c;
}

std::string NoxToObjTranslator::materialLineName(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    std::string c = s.substr(b, e - b);
    for (char& ch : c)
        if ((unsigned char)ch < 0x20 || ch == 0x7F)
            ch = '_';
    return c;
}

char* NoxToObjTranslator::putCorner(char* p, long long point, long long uv, long long normal)
{
    // Each index is "%d"; a missing one leaves its slash when a later one
    // follows (v//vn).
    p = NoxNumberText::putInt(p, point);
    if (uv >= 0 || normal >= 0)
        *p++ = '/';
    if (uv >= 0)
        p = NoxNumberText::putInt(p, uv);
    if (normal >= 0) {
        *p++ = '/';
        p = NoxNumberText::putInt(p, normal);
    }
    *p++ = ' ';
    return p;
}

void NoxToObjTranslator::putMtl(const std::string& s)
{
    if (m_mtlFile && !s.empty() && std::fwrite(s.data(), 1, s.size(), m_mtlFile) != s.size())
        writeCheck(false);
}

void NoxToObjTranslator::putMtlColour(const char* key, const float* rgb)
{
    static const float kBlack[3] = {};
    if (!rgb)
        rgb = kBlack;
    putMtl(std::string(key) + " " + floatText(rgb[0]) + " " + floatText(rgb[1]) + " " + floatText(rgb[2]) + "\n");
}

// Blocks --------------------------------------------------------------------

template <std::size_t N>
void NoxToObjTranslator::writeNumberLines(const char (&key)[N], int n, const float* v, int dims,
                                          const float* weights)
{
    using namespace NoxNumberText;
    constexpr std::size_t kLine = N + 4 * (kMaxFloat + 1) + 1;
    writeTextRun(
        std::size_t(std::max(n, 0)), [](std::size_t from, std::size_t to) { return (to - from) * kLine; },
        [&key, v, dims, weights](std::size_t from, std::size_t to, char* p) {
            for (std::size_t i = from; i < to; ++i) {
                p = putLiteral(p, key);
                for (int k = 0; k < dims; ++k) {
                    p = putFloat(p, v[std::size_t(dims) * i + std::size_t(k)]);
                    *p++ = ' ';
                }
                if (weights) {
                    p = putFloat(p, weights[i]);
                    *p++ = ' ';
                }
                *p++ = '\n';
            }
            return p;
        });
}

std::string NoxToObjTranslator::countLine(long long n, long long base)
{
    using namespace NoxNumberText;
    char line[2 * kMaxLongLong + 8];
    char* p = putLiteral(line, "# ");
    p = putInt(p, n);
    *p++ = ' ';
    if (base >= 0) {
        p = putInt(p, base);
        *p++ = ' ';
    }
    *p++ = '\n';
    return std::string(line, p);
}

void NoxToObjTranslator::writePoints(int n, const float* xyz, const float* weights)
{
    put(countLine(n));
    writeNumberLines("v ", n, xyz, 3, weights);
}

void NoxToObjTranslator::writeNorms(int n, const float* xyz)
{
    put(countLine(n));
    writeNumberLines("vn ", n, xyz, 3, nullptr);
}

void NoxToObjTranslator::writePoints2D(int n, const double* uvw, const double* weights)
{
    put(countLine(n));
    for (int i = 0; i < n; ++i) {
        put("vp ");
        writeDoubleAsFloat(uvw[3 * std::size_t(i)]);
        writeDoubleAsFloat(uvw[3 * std::size_t(i) + 1]);
        if (weights)
            writeDoubleAsFloat(weights[i]);
        put("\n");
    }
}

void NoxToObjTranslator::writeKnots(int numKnots, const float* fKnots, const double* dKnots, int numMults,
                                    const int* iMults, const std::uint32_t* uMults, bool perValue)
{
    const bool haveMults = numMults > 0 && (iMults || uMults);
    auto mult = [&](int v) -> long long {
        if (!haveMults)
            return 1;
        return iMults ? iMults[v] : (long long)uMults[v];
    };
    long long total = 0;
    for (int v = 0; v < numKnots; ++v)
        total += mult(v);
    long long written = 0;
    int completedValues = 0;
    for (int v = 0; v < numKnots; ++v) {
        const float k = fKnots ? fKnots[v] : float(dKnots[v]);
        for (long long r = 0; r < mult(v); ++r) {
            writeFloat(k);
            ++written;
            if (perValue) {
                if (completedValues == 10) {
                    if (written < total)
                        put("\\\n");
                    completedValues = 0;
                }
            } else if (breakAfter(written, total)) {
                put("\\\n");
            }
        }
        ++completedValues;
    }
}

// Structure -----------------------------------------------------------------

bool NoxToObjTranslator::beginGroupUnicode(int numChildren, const char16_t* name)
{
    return beginGroup(numChildren, KString(name).toUtf8().c_str());
}

bool NoxToObjTranslator::beginShapeUnicode(bool visible, const char16_t* name)
{
    return beginShape(visible, KString(name).toUtf8().c_str());
}

bool NoxToObjTranslator::materialItemUnicode(int id, const char16_t* name, const float* diffuse,
                                             const float* ambient, const float* specular, float shininess,
                                             float transparency, int numTextures, const int* textureIds)
{
    return materialItem(id, KString(name).toUtf8().c_str(), diffuse, ambient, specular, shininess, transparency,
                        numTextures, textureIds);
}

bool NoxToObjTranslator::imageFileItemUnicode(int id, const char16_t* fileName)
{
    return imageFileItem(id, KString(fileName).toUtf8().c_str());
}

bool NoxToObjTranslator::setPath(KString path)
{
    NoxToGenericTranslator::setPath(std::move(path));
    return true;
}

std::string NoxToObjTranslator::textureName(const std::string& file) const
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (file.empty() || !fs::is_regular_file(fs::path(file), ec))
        return file;
    std::string folder = getPath().toUtf8();
    if (folder.empty()) {
        const std::size_t cut = m_mtlBase.find_last_of('/');
        folder = cut == std::string::npos ? "." : m_mtlBase.substr(0, cut + 1);
    }
    const fs::path texture = fs::weakly_canonical(fs::absolute(fs::path(file), ec), ec);
    const fs::path base = fs::weakly_canonical(fs::absolute(fs::path(folder), ec), ec);
    const fs::path relative = texture.lexically_relative(base);
    if (!relative.empty() && *relative.begin() != "..")
        return relative.generic_string();
    return texture.generic_string();
}

bool NoxToObjTranslator::beginGroup(int, const char* name)
{
    m_groupNames.emplace_back(name ? name : "");
    return true;
}

bool NoxToObjTranslator::endGroup()
{
    put("g\n");
    if (!m_groupNames.empty())
        m_groupNames.pop_back();
    return true;
}

bool NoxToObjTranslator::beginShape(bool visible, const char* name)
{
    m_shapeName = name ? name : "";
    m_visible = visible;
    if (!visible)
        return false;
    if (!m_shapeName.empty()) {
        put("g ");
        for (const std::string& g : m_groupNames) {
            put(lineName(g));
            put(" ");
        }
        put(lineName(m_shapeName));
        put("\n");
    }
    return true;
}

bool NoxToObjTranslator::endShape()
{
    m_visible = true;
    return true;
}

// Polygons and lines ----------------------------------------------------------

bool NoxToObjTranslator::triangles(int numPoints, const float* xyz, int numVertices, const int* vertexToPoint,
                                   int numTriangles, const int* triangleVertices)
{
    if (!m_visible ||
        !noxgeom::validTriangles(numPoints, xyz, numVertices, vertexToPoint, numTriangles, triangleVertices))
        return false;
    writePoints(xyz ? numPoints : 0, xyz, nullptr);
    for (std::size_t t = 0; t < std::size_t(numTriangles); ++t) {
        put("f ");
        for (int k = 0; k < 3; ++k)
            writeInt(m_vertexBase + vertexToPoint[triangleVertices[3 * t + k]]);
        put("\n");
    }
    m_vertexBase += xyz ? numPoints : 0;
    return true;
}

bool NoxToObjTranslator::plSet(int numPoints, const float* xyz, int numOffsets, const int* offsets, int numClosures,
                               const int* closures)
{
    if (!m_visible || numPoints < 0 || numOffsets < 0 || (numPoints > 0 && !xyz) || (numOffsets > 0 && !offsets))
        return false;
    for (int i = 0; i < numOffsets; ++i)
        if (offsets[i] < 0 || offsets[i] > numPoints || (i > 0 && offsets[i] < offsets[i - 1]))
            return false;
    writePoints(numPoints, xyz, nullptr);
    for (int i = 0; i + 1 < numOffsets; ++i) {
        put("l ");
        for (int k = offsets[i]; k < offsets[i + 1]; ++k)
            writeInt(m_vertexBase + k);
        if (closures && i < numClosures && closures[i])
            writeInt(m_vertexBase + offsets[i]);
        put("\n");
    }
    m_vertexBase += numPoints;
    return true;
}

bool NoxToObjTranslator::faceSet(int numPoints, const float* xyz, int numFaceLoops, const int* faceLoops,
                                 int numLoops, const int* loops, int numIndices, const int* indices, int numNormals,
                                 const float* normals, int, const float*, int, const float*)
{
    if (!m_visible || numPoints < 0 || numFaceLoops < 0 || numLoops < 0 || numIndices < 0 ||
        (numPoints > 0 && !xyz) || (numFaceLoops > 0 && !faceLoops) || (numLoops > 0 && !loops) ||
        (numIndices > 0 && !indices))
        return false;
    if (!noxgeom::validIndices(indices, std::size_t(numIndices), numPoints) ||
        !noxgeom::validOffsets(loops, std::size_t(numLoops), numIndices) ||
        !noxgeom::validOffsets(faceLoops, std::size_t(numFaceLoops), std::int64_t(numLoops) - 1))
        return false;
    // One normal per point, or none: a shorter array is dropped.
    const float* n = numNormals >= numPoints ? normals : nullptr;
    const int nn = n ? numNormals : 0;

    writePoints(numPoints, xyz, nullptr);
    writeNorms(nn, n);
    // No loops by face: every loop is a face. A face's line has the corners
    // of all its loops; the offsets ascend, so a run of faces has those
    // between its first loop's start and its last loop's end.
    const int faces = numFaceLoops > 0 ? numFaceLoops - 1 : std::max(numLoops - 1, 0);
    auto firstCorner = [=](std::size_t f) { return loops[numFaceLoops > 0 ? faceLoops[f] : int(f)]; };
    const long long pointBase = m_vertexBase, normalBase = n ? m_normalBase : -1;
    writeTextRun(
        std::size_t(faces),
        [=](std::size_t from, std::size_t to) {
            return (to - from) * kFaceLine + std::size_t(firstCorner(to) - firstCorner(from)) * kCornerText;
        },
        [=](std::size_t from, std::size_t to, char* p) {
            for (std::size_t f = from; f < to; ++f) {
                p = NoxNumberText::putLiteral(p, "f ");
                for (int k = firstCorner(f), end = firstCorner(f + 1); k < end; ++k)
                    p = putCorner(p, pointBase + indices[k], -1, normalBase < 0 ? -1 : normalBase + indices[k]);
                *p++ = '\n';
            }
            return p;
        });
    m_normalBase += nn;
    m_vertexBase += numPoints;
    return true;
}

bool NoxToObjTranslator::cornersInRange(const PyxArray<int>& pointIndices, std::size_t points,
                                        const PyxArray<int>* uvIndices, std::size_t uvs,
                                        const PyxArray<int>* normalIndices, std::size_t normals)
{
    // One thread's three passes over a large face set's corners kept the
    // writer thread waiting about a tenth as long as the face set's text
    // took; the blocks are those of a run that reads 12 bytes a corner.
    std::atomic<bool> bad{false};
    forEachTextBlock(
        pointIndices.size(), [](std::size_t from, std::size_t to) { return (to - from) * 3 * sizeof(int); },
        [&](std::size_t from, std::size_t to) {
            const std::size_t n = to - from;
            if (!noxgeom::validIndices(pointIndices.data() + from, n, std::int64_t(points)) ||
                (uvIndices && !noxgeom::validIndices(uvIndices->data() + from, n, std::int64_t(uvs))) ||
                (normalIndices && !noxgeom::validIndices(normalIndices->data() + from, n, std::int64_t(normals))))
                bad.store(true, std::memory_order_relaxed);
        });
    return !bad.load(std::memory_order_relaxed);
}

bool NoxToObjTranslator::faceSetWithUVs(const PyxArray<Vector3f>& points, const PyxArray<Vector2f>& uvs,
                                        const PyxArray<Vector3f>& normals, const PyxArray<int>&,
                                        const PyxArray<int>& materialIds, const PyxArray<int>& domainByFace,
                                        const PyxArray<int>& loopStarts, const PyxArray<int>& pointIndices,
                                        const PyxArray<int>& uvIndices, const PyxArray<int>& normalIndices,
                                        const PyxArray<int>&)
{
    if (!m_visible)
        return false;
    const std::size_t corners = pointIndices.size();
    const bool haveUV = !uvIndices.empty();
    const bool haveN = !normalIndices.empty();
    // Corner numbers that point nowhere would corrupt every later block:
    // refuse, the traversal then sends the plain form or triangles.
    if (!noxgeom::validOffsets(loopStarts, corners) || (haveUV && uvIndices.size() != corners) ||
        (haveN && normalIndices.size() != corners) ||
        !cornersInRange(pointIndices, points.size(), haveUV ? &uvIndices : nullptr, uvs.size(),
                        haveN ? &normalIndices : nullptr, normals.size()))
        return false;
    const std::size_t faces = loopStarts.empty() ? 0 : loopStarts.size() - 1;
    // Bad material tables lose the material switches, not the geometry.
    bool useDomains = domainByFace.size() >= faces;
    for (std::size_t f = 0; useDomains && f < faces; ++f)
        useDomains = domainByFace[f] == -1 ||
                     (domainByFace[f] >= 0 && std::size_t(domainByFace[f]) < materialIds.size());

    // The face set's text goes as one run: each list after its count line,
    // then the faces, a material switch between runs of one material. The
    // run's helpers then start once for the face set, not once a list: a
    // face set's lists are short enough that starting them took about as
    // long as their text.
    using namespace NoxNumberText;
    struct Part {
        enum Kind : unsigned char { Text, Points, UVs, Normals, Faces } kind;
        std::size_t first = 0; // its first item in the run
        std::size_t from = 0;  // its first point, UV, normal or face
        std::size_t count = 0; // its items
        std::string text;      // a Text part's whole text, one item
    };
    std::vector<Part> parts;
    std::size_t items = 0;
    auto add = [&](Part::Kind kind, std::size_t from, std::size_t count, std::string text = {}) {
        if (count == 0)
            return;
        parts.push_back({kind, items, from, count, std::move(text)});
        items += count;
    };
    add(Part::Text, 0, 1, countLine((long long)points.size()));
    add(Part::Points, 0, points.size());
    if (!uvs.empty()) {
        add(Part::Text, 0, 1, countLine((long long)uvs.size(), m_textureBase));
        add(Part::UVs, 0, uvs.size());
    }
    if (!normals.empty()) {
        add(Part::Text, 0, 1, countLine((long long)normals.size()));
        add(Part::Normals, 0, normals.size());
    }
    int previous = -1;
    std::size_t runStart = 0;
    for (std::size_t f = 0; f < faces; ++f) {
        int m = useDomains ? domainByFace[f] : -1;
        if (m != -1)
            m = materialIds[std::size_t(m)];
        if (m != previous) {
            add(Part::Faces, runStart, f - runStart);
            runStart = f;
            std::string line = usemtlLine(m);
            if (!line.empty())
                add(Part::Text, 0, 1, std::move(line));
            previous = m;
        }
    }
    add(Part::Faces, runStart, faces - runStart);

    const long long pointBase = m_vertexBase, uvBase = m_textureBase, normalBase = m_normalBase;
    constexpr std::size_t kVertexLine = 4 + 3 * (kMaxFloat + 1) + 1;
    // The part holding item i.
    auto partOf = [&parts](std::size_t i) {
        return std::upper_bound(parts.begin(), parts.end(), i,
                                [](std::size_t item, const Part& part) { return item < part.first; }) -
               1;
    };
    // f(part, first, end) for the stretch of each part in items [from, to),
    // counted in the part's own elements.
    auto forParts = [&parts, &partOf](std::size_t from, std::size_t to, auto&& f) {
        for (auto part = partOf(from); part != parts.end() && part->first < to; ++part) {
            const std::size_t a = std::max(from, part->first) - part->first + part->from;
            const std::size_t b = std::min(to, part->first + part->count) - part->first + part->from;
            f(*part, a, b);
        }
    };
    auto putNumbers = [](char* p, const auto& key, const float* v, int dims) {
        p = putLiteral(p, key);
        for (int k = 0; k < dims; ++k) {
            p = putFloat(p, v[k]);
            *p++ = ' ';
        }
        *p++ = '\n';
        return p;
    };
    writeTextRun(
        items,
        [&](std::size_t from, std::size_t to) {
            std::size_t bytes = 0;
            forParts(from, to, [&](const Part& part, std::size_t a, std::size_t b) {
                if (part.kind == Part::Text)
                    bytes += part.text.size();
                else if (part.kind == Part::Faces)
                    bytes += (b - a) * kFaceLine + std::size_t(loopStarts[b] - loopStarts[a]) * kCornerText;
                else
                    bytes += (b - a) * kVertexLine;
            });
            return bytes;
        },
        [&](std::size_t from, std::size_t to, char* p) {
            forParts(from, to, [&](const Part& part, std::size_t a, std::size_t b) {
                switch (part.kind) {
                case Part::Text:
                    std::memcpy(p, part.text.data(), part.text.size());
                    p += part.text.size();
                    break;
                case Part::Points:
                    for (std::size_t i = a; i < b; ++i)
                        p = putNumbers(p, "v ", &points[i].x, 3);
                    break;
                case Part::UVs:
                    for (std::size_t i = a; i < b; ++i)
                        p = putNumbers(p, "vt ", &uvs[i].x, 2);
                    break;
                case Part::Normals:
                    for (std::size_t i = a; i < b; ++i)
                        p = putNumbers(p, "vn ", &normals[i].x, 3);
                    break;
                case Part::Faces:
                    for (std::size_t f = a; f < b; ++f) {
                        p = putLiteral(p, "f ");
                        for (int k = loopStarts[f]; k < loopStarts[f + 1]; ++k) {
                            const std::size_t c = std::size_t(k);
                            p = putCorner(p, pointBase + pointIndices[c], haveUV ? uvBase + uvIndices[c] : -1,
                                          haveN ? normalBase + normalIndices[c] : -1);
                        }
                        *p++ = '\n';
                    }
                    break;
                }
            });
            return p;
        });
    m_vertexBase += int(points.size());
    m_textureBase += int(uvs.size());
    m_normalBase += int(normals.size());
    return true;
}

// NURBS -----------------------------------------------------------------------

bool NoxToObjTranslator::nurbsCurve(int, int degree, int, const float*, int numKnots, const float* knots, int numMults,
                                    const int* mults, float start, float end, int numPoints, const float* xyz,
                                    int numWeights, const float* weights, bool)
{
    if (!nurbsAllowed() || (numWeights > 0 && numWeights != numPoints) || numPoints < 0 ||
        (numPoints > 0 && !xyz) || (numKnots > 0 && !knots) || !validMults(numKnots, numMults, mults))
        return false;
    const bool rational = numWeights > 0 && weights;
    writePoints(numPoints, xyz, rational ? weights : nullptr);
    put(rational ? "cstype rat bspline\n" : "cstype bspline\n");
    put("deg ");
    writeInt(degree);
    put("\n");
    put("curv ");
    writeFloat(start);
    writeFloat(end);
    for (int i = 0; i < numPoints; ++i)
        writeInt(m_vertexBase + i);
    put("\n");
    put("parm u ");
    writeKnots(numKnots, knots, nullptr, numMults, mults, nullptr, true);
    put("\nend\n");
    m_vertexBase += numPoints;
    return true;
}

bool NoxToObjTranslator::beginBrep(int, const IlvoTessHeader&)
{
    if (!nurbsAllowed())
        return false;
    m_trimText.clear();
    m_trimLoopCount = 0;
    return true;
}

bool NoxToObjTranslator::endBrep()
{
    if (!m_exportNurbs)
        return false;
    m_trimText.clear();
    m_trimLoopCount = 0;
    return true;
}

bool NoxToObjTranslator::beginBrepTrimLoops(int)
{
    if (!m_exportNurbs)
        return false;
    m_trimLoopCount = 0;
    m_trimText.clear();
    return true;
}

bool NoxToObjTranslator::endBrepTrimLoops()
{
    return true;
}

bool NoxToObjTranslator::brepTrimLoop(int)
{
    if (!m_exportNurbs)
        return false;
    m_trimText += m_trimLoopCount == 0 ? "trim " : "hole ";
    return true;
}

bool NoxToObjTranslator::endBrepTrimLoop()
{
    if (!m_exportNurbs)
        return false;
    m_trimText += "\n";
    ++m_trimLoopCount;
    return true;
}

bool NoxToObjTranslator::brepTrimCurve(int orientation, int degree, int numKnots, const double* knots, int numMults,
                                       const std::uint32_t* mults, float tMin, float tMax, int numPoints,
                                       const double* points, int numWeights, const double* weights)
{
    if (!nurbsAllowed() || (numWeights > 0 && numWeights != numPoints) || numPoints < 0 ||
        (numPoints > 0 && !points) || (numKnots > 0 && !knots) || numKnots < 0 || numMults < 0 ||
        (numMults > 0 && mults && numMults != numKnots))
        return false;
    for (int i = 0; mults && i < numMults; ++i)
        if (mults[i] > 1000)
            return false;
    const bool rational = numWeights > 0 && weights;
    writePoints2D(numPoints, points, rational ? weights : nullptr);
    put(rational ? "cstype rat bspline\n" : "cstype bspline\n");
    put("deg ");
    writeInt(degree);
    put("\n");
    put("curv2 ");
    for (int w = 1; w <= numPoints; ++w) {
        const int i = orientation == 1 ? w - 1 : numPoints - w;
        writeInt(m_parameterBase + i);
        if (breakAfter(w, numPoints))
            put("\\\n");
    }
    put("\n");
    put("parm u ");
    writeKnots(numKnots, nullptr, knots, numMults, nullptr, mults, false);
    put("\nend\n");
    m_parameterBase += numPoints;
    m_trimText += floatText(tMin) + " " + floatText(tMax) + " " + std::to_string(m_nextCurve) + " ";
    ++m_nextCurve;
    return true;
}

bool NoxToObjTranslator::brepNurbsSurface(int uDegree, int vDegree, int numUKnots, const double* uKnots, int numUMults,
                                          const std::uint32_t* uMults, int numVKnots, const double* vKnots,
                                          int numVMults, const std::uint32_t* vMults, float uMin, float uMax,
                                          float vMin, float vMax, int numU, int numV, const double* xyz, int numWeights,
                                          const double* weights)
{
    if (!nurbsAllowed() || numU < 0 || numV < 0)
        return false;
    const long long count = (long long)numU * numV;
    if ((numWeights > 0 && numWeights != count) || (count > 0 && !xyz) || count > (1LL << 30) ||
        numUKnots < 0 || numVKnots < 0 || (numUKnots > 0 && !uKnots) || (numVKnots > 0 && !vKnots) ||
        numUMults < 0 || numVMults < 0 || (numUMults > 0 && uMults && numUMults != numUKnots) ||
        (numVMults > 0 && vMults && numVMults != numVKnots))
        return false;
    for (int i = 0; uMults && i < numUMults; ++i)
        if (uMults[i] > 1000)
            return false;
    for (int i = 0; vMults && i < numVMults; ++i)
        if (vMults[i] > 1000)
            return false;
    const bool rational = numWeights > 0 && weights;
    // u varies fastest in the "surf" list; the array holds point i * Nv + j.
    for (int j = 0; j < numV; ++j)
        for (int i = 0; i < numU; ++i) {
            const std::size_t at = std::size_t(i) * std::size_t(numV) + std::size_t(j);
            put("v ");
            writeDoubleAsFloat(xyz[3 * at]);
            writeDoubleAsFloat(xyz[3 * at + 1]);
            writeDoubleAsFloat(xyz[3 * at + 2]);
            if (rational)
                writeDoubleAsFloat(weights[at]);
            put("\n");
        }
    put(rational ? "cstype rat bspline\n" : "cstype bspline\n");
    put("deg ");
    writeInt(uDegree);
    writeInt(vDegree);
    put("\n");
    put("surf ");
    writeFloat(uMin);
    writeFloat(uMax);
    writeFloat(vMin);
    writeFloat(vMax);
    for (long long k = 0; k < count; ++k) {
        writeInt(int(m_vertexBase + k));
        if (breakAfter(k + 1, count))
            put("\\\n");
    }
    put("\n");
    put("parm u ");
    writeKnots(numUKnots, nullptr, uKnots, numUMults, nullptr, uMults, false);
    put("\n");
    put("parm v ");
    writeKnots(numVKnots, nullptr, vKnots, numVMults, nullptr, vMults, false);
    put("\n");
    if (!m_trimText.empty())
        put(m_trimText);
    put("end\n");
    m_vertexBase += int(count);
    return true;
}

// Materials -------------------------------------------------------------------

std::string NoxToObjTranslator::usemtlLine(int id) const
{
    const auto it = m_materialNames.find(id);
    return it == m_materialNames.end() ? std::string() : "usemtl " + it->second + "\n";
}

bool NoxToObjTranslator::materialId(int id)
{
    put(usemtlLine(id));
    return true;
}

bool NoxToObjTranslator::materialItem(int id, const char* name, const float* diffuse, const float* ambient,
                                      const float* specular, float shininess, float transparency, int numTextures,
                                      const int* textureIds)
{
    static const float kBlack[4] = {};
    const float* d = diffuse ? diffuse : kBlack;
    const float* a = ambient ? ambient : kBlack;
    // Readers take the rest of the line as the name: blanks inside it stay,
    // so that "newmtl Hard Shiny Plastic" reads back as it was.
    const std::string mtlName = materialLineName(name ? name : "");
    m_materialNames[id] = mtlName;

    putMtl("newmtl " + mtlName + "\n");
    if (a[0] != d[0] || a[1] != d[1] || a[2] != d[2] || a[3] != d[3])
        putMtlColour("Ka", a);
    putMtlColour("Kd", d);
    putMtlColour("Ks", specular);
    putMtl("Ns " + floatText(shininess) + "\n");
    putMtl("d " + floatText(1.0f - transparency) + "\n");
    putMtl("illum 2\n");

    int textureId = -1;
    for (int i = 0; textureIds && i < numTextures; ++i)
        if (textureIds[i] != -1) {
            textureId = textureIds[i];
            break;
        }
    const auto tex = m_textureImages.find(textureId);
    if (textureId == -1 || tex == m_textureImages.end())
        return true;
    const int imageId = tex->second;
    const auto file = m_imageFiles.find(imageId);
    if (file != m_imageFiles.end() && !file->second.empty() && !getFlipTextures()) {
        std::string fileName = textureName(file->second);
        for (char& ch : fileName)
            if ((unsigned char)ch < 0x20 || ch == 0x7F)
                ch = '_';
        putMtl("map_Kd " + fileName + "\n");
    } else if (file != m_imageFiles.end() || m_bitmapImages.count(imageId)) {
        putMtl("map_Kd " + bitmapName(imageId) + "\n");
    }
    return true;
}

bool NoxToObjTranslator::displacementItem(PyxString& file, bool baked, float value, bool last)
{
    if (!baked || last || file.empty())
        return true;
    std::string name = std::filesystem::path(std::string(file)).filename().string();
    for (char& ch : name)
        if ((unsigned char)ch < 0x20 || ch == 0x7F)
            ch = '_';
    // Texel t stands for the distance (2t - 1) × value.
    putMtl("disp -mm " + floatText(-value) + " " + floatText(2.0f * value) + " " + name + "\n");
    return true;
}

bool NoxToObjTranslator::textureItem(int id, int, int, int, const float*, const float*, int imageId, bool, bool,
                                     bool)
{
    m_textureImages[id] = imageId;
    return true;
}

bool NoxToObjTranslator::imageFileItem(int id, const char* fileName)
{
    m_imageFiles[id] = fileName ? fileName : "";
    return true;
}

bool NoxToObjTranslator::imageBitmapItem(int id, int width, int height, int packing, int numBytes,
                                         const unsigned char* bytes)
{
    m_bitmapImages.insert(id);
    const std::size_t cut = m_mtlBase.find_last_of('/');
    const std::string dir = cut == std::string::npos ? std::string() : m_mtlBase.substr(0, cut + 1);
    saveBitmapImage(dir + bitmapName(id), width, height, packing, numBytes, bytes, getFlipTextures());
    return true;
}

std::string NoxToObjTranslator::bitmapName(int imageId) const
{
    // Names in an MTL file are read from its own folder, and the file is
    // saved there: no directory, and nothing that would split the line.
    const std::size_t cut = m_mtlBase.find_last_of('/');
    return lineName(cut == std::string::npos ? m_mtlBase : m_mtlBase.substr(cut + 1)) + std::to_string(imageId) +
           ".png";
}

bool NoxToObjTranslator::saveBitmapImage(const std::string& path, int width, int height, int packing, int numBytes,
                                         const unsigned char* pixels, bool flip)
{
    NoxSdkImage* writer = NoxSdkGlobals::getImageObj();
    const std::int64_t need = NoxImage::bitmapBytes(width, height, packing);
    // Pixels that do not fill the image are not read.
    if (!writer || need <= 0 || numBytes < need || !pixels)
        return false;
    writer->setPixels(pixels, width, height, 0);
    writer->setPacking(packing);
    return writer->saveFile(KString::fromUtf8(path), flip, NoxSdkImage::TypePNG);
}

bool NoxToObjTranslator::textureImage(const char*, const char* imageName, const char*)
{
    putMtl(std::string("map_Kd ") + (imageName ? imageName : "") + "\n");
    return true;
}

bool NoxToObjTranslator::material(const char* name, const float* c1, float f1, const float* c2, float f2,
                                  const float* c3, float f3, float f4, float, float, int, const float*,
                                  const float*, const float*, int, float, float, float, float, float g5, float, int,
                                  float, int)
{
    std::string n = name ? name : "";
    if (n.rfind("default_mat", 0) == 0)
        n = m_shapeName;
    n = materialLineName(n);
    put("usemtl ");
    put(n);
    put("\n");
    putMtl("newmtl " + n + "\n");
    auto scaled = [&](const char* key, const float* c, float f) {
        if (f == 0 || !c) {
            putMtl(std::string(key) + " 0. 0. 0.\n");
            return;
        }
        const float v[3] = {c[0] * f, c[1] * f, c[2] * f};
        putMtlColour(key, v);
    };
    scaled("Ka", c2, f2);
    scaled("Kd", c1, f1);
    scaled("Ks", c3, f3);
    putMtl("Ns " + floatText(f4) + "\n");
    putMtl("d " + floatText(1.0f - g5) + "\n");
    putMtl("illum 2\n");
    return true;
}

bool NoxToObjTranslator::materialName(const char* name)
{
    put("usemtl ");
    put(materialLineName(name ? name : ""));
    put("\n");
    return true;
}
