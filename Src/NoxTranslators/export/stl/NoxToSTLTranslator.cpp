/*
 * Writes triangle sets as STL, one "solid" per set in text mode and one run of fixed-size records
 * in binary. In binary, openFile reserves the header and the count, triangles adds to
 * m_triangleCount, and closeFile goes back to fill the count in. beginShape sets the name and
 * visibility that the following triangles calls use. Facets are laid out in blocks: a callback
 * gets a range of triangles and its own output position, and returns the end of what it wrote.
 */
#include "NoxToSTLTranslator.h"

#include "../../ByteOrder.h"
#include "NoxNumberText.h"
#include "NoxFaceSetCheck.h"
#include "Vector3f.h"

#include <cstring>
#include <memory>

namespace {

// Copying the bytes avoids the undefined behaviour of reading a float through an integer pointer.
// As an integer the value can then be stored little-endian on any host.
std::uint32_t floatBits(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

bool isAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

NoxToSTLTranslator::NoxToSTLTranslator()
{
    faceSetsTaken = false; // triangles only
}

NoxToSTLTranslator::~NoxToSTLTranslator() = default;

std::FILE* NoxToSTLTranslator::openFile(const char* name, const char* ext, char* dirOut, const char* mode,
                                        bool clearText)
{
    std::FILE* f = NoxToGenericTranslator::openFile(name, ext, dirOut, mode, clearText);
    if (!f)
        return nullptr;
    m_triangleCount = 0;
    if (!clearText) {
        // 84 blanks: 80 for the header and 4 standing in for the count, so the first record begins
        // at its final offset.
        const std::string blanks(kHeaderSize + 4, ' ');
        writeString(int(blanks.size()), blanks.data());
    }
    return f;
}

void NoxToSTLTranslator::closeFile()
{
    // Must come before the base class closes the file. Offset 80 is where the count lies; a failed
    // seek is handed to writeCheck as a failure, since the blanks would otherwise remain as the
    // count.
    if (isOpen() && !isClearText()) {
        unsigned char count[4];
        NoxByteOrder::putLittleEndian32(count, m_triangleCount);
        if (seek(kHeaderSize))
            writeString(4, reinterpret_cast<const char*>(count));
        else
            writeCheck(false);
    }
    NoxToGenericTranslator::closeFile();
}

bool NoxToSTLTranslator::writeFloat(float v)
{
    if (isClearText())
        return IlvoFile::writeFloat(v);
    unsigned char b[4];
    NoxByteOrder::putLittleEndian32(b, floatBits(v));
    return writeString(4, reinterpret_cast<const char*>(b));
}

bool NoxToSTLTranslator::writeInt(std::int32_t v)
{
    if (isClearText())
        return IlvoFile::writeInt(v);
    unsigned char b[4];
    NoxByteOrder::putLittleEndian32(b, std::uint32_t(v));
    return writeString(4, reinterpret_cast<const char*>(b));
}

bool NoxToSTLTranslator::beginShape(bool visible, const char* name)
{
    // Replacement goes byte by byte: "Part 1" becomes "Part_1", and a two-byte UTF-8 letter
    // becomes two underscores. The name therefore stays one word on the solid and endsolid lines.
    m_shapeName = name ? name : "";
    for (char& c : m_shapeName)
        if (!isAlnum((unsigned char)c))
            c = '_';
    m_visible = visible;
    return true;
}

bool NoxToSTLTranslator::endShape()
{
    return true;
}

bool NoxToSTLTranslator::plSet(int, const float*, int, const int*, int, const int*)
{
    return true;
}

bool NoxToSTLTranslator::triangles(int numPoints, const float* xyz, int numVertices, const int* vertexToPoint,
                                   int numTriangles, const int* triangleVertices)
{
    if (!m_visible)
        return true;
    // The code below indexes through both tables without further tests, so this check has to stay
    // ahead of it.
    if (!noxgeom::validTriangles(numPoints, xyz, numVertices, vertexToPoint, numTriangles, triangleVertices))
        return false;
    const bool text = isClearText();
    if (text) {
        writeWholeString("solid ");
        writeWholeString(m_shapeName);
        writeWholeString("\n");
    }
    m_triangleCount += std::uint32_t(numTriangles);
    // A triangle's corners and its unit normal.
    auto facet = [=](std::size_t t, Vector3f (&p)[3]) {
        for (int k = 0; k < 3; ++k)
            p[k] = Vector3f(xyz + std::size_t(vertexToPoint[triangleVertices[3 * t + std::size_t(k)]]) * 3);
        // Corners that run counter-clockwise give a normal towards the viewer: (0,0,0), (1,0,0),
        // (0,1,0) yield (0,-1,0) x (1,-1,0) = (0,0,1). A triangle without area has length 0 and
        // keeps the zero normal instead of dividing by it.
        Vector3f n = (p[0] - p[2]).cross(p[1] - p[2]);
        const float len = n.length();
        if (len != 0)
            n = n * (1.0f / len);
        return n;
    };
    if (text) {
        // Facets laid out in place, every number followed by a blank.
        using namespace NoxNumberText;
        constexpr std::size_t kPointText = 3 * (kMaxFloat + 1);
        constexpr std::size_t kFacet = 64 + 4 * kPointText;
        auto putPoint = [](char* out, const float* v) {
            for (int c = 0; c < 3; ++c) {
                out = putFloat(out, v[c]);
                *out++ = ' ';
            }
            return out;
        };
        // A point shared by facets gets its text once, when corners are
        // at least twice the points: each point's text in a slot of its own
        // (a number takes 15 bytes at most), copied whole into its facets.
        constexpr std::size_t kSlot = 3 * 16;
        constexpr std::size_t kMaxSlots = std::size_t(1) << 21;
        const std::size_t points = std::size_t(numPoints);
        // A closed mesh of 1000 points and about 2000 triangles has 6000 corners, well over 2000,
        // and shares. Separate triangles have as many corners as points and are formatted
        // directly. The limit of 2^21 points at 48 bytes holds the slots to 96 MiB.
        const bool shared = 3 * std::size_t(numTriangles) >= 2 * points && points <= kMaxSlots;
        // The buffers grow but do not shrink; m_pointTextRoom is their capacity in points and must
        // change together with both.
        if (shared && points > m_pointTextRoom) {
            m_pointText.reset(new char[points * kSlot]);
            m_pointTextLengths.reset(new unsigned char[points]);
            m_pointTextRoom = points;
        }
        char* const slots = m_pointText.get();
        unsigned char* const lengths = m_pointTextLengths.get();
        if (shared)
            forEachTextBlock(
                points, [](std::size_t from, std::size_t to) { return (to - from) * kPointText; },
                [&](std::size_t from, std::size_t to) {
                    // A block fills the slots of its own range and nothing else, so blocks need no
                    // lock. The length is at most 48 and fits a byte.
                    for (std::size_t i = from; i < to; ++i) {
                        char text[kSlot + kMaxFloat];
                        lengths[i] = static_cast<unsigned char>(putPoint(text, xyz + 3 * i) - text);
                        std::memcpy(slots + i * kSlot, text, kSlot);
                    }
                });
        auto putCorner = [&](char* out, std::size_t t, int k) {
            const std::size_t point = std::size_t(vertexToPoint[triangleVertices[3 * t + std::size_t(k)]]);
            if (!shared)
                return putPoint(out, xyz + 3 * point);
            // The whole slot is copied because a fixed size is cheap, but out moves on by the real
            // length. For "0 0 1 " that is 6 of 48 bytes, and the next literal overwrites the
            // rest.
            std::memcpy(out, slots + point * kSlot, kSlot);
            return out + lengths[point];
        };
        writeTextRun(
            std::size_t(numTriangles), [](std::size_t from, std::size_t to) { return (to - from) * kFacet; },
            [&](std::size_t from, std::size_t to, char* out) {
                for (std::size_t t = from; t < to; ++t) {
                    Vector3f p[3];
                    const Vector3f n = facet(t, p);
                    out = putLiteral(out, "facet normal ");
                    const float normal[3] = {n.x, n.y, n.z};
                    out = putPoint(out, normal);
                    out = putLiteral(out, "\nouter loop\nvertex ");
                    out = putCorner(out, t, 0);
                    out = putLiteral(out, "\nvertex ");
                    out = putCorner(out, t, 1);
                    out = putLiteral(out, "\nvertex ");
                    out = putCorner(out, t, 2);
                    out = putLiteral(out, "\nendloop\nendfacet\n");
                }
                return out;
            });
    } else {
        // Records of 50 bytes (normal, three corners, two blanks), laid out
        // in blocks as text runs are, on their threads.
        constexpr std::size_t kRecord = 50;
        writeTextRun(
            std::size_t(numTriangles), [](std::size_t from, std::size_t to) { return (to - from) * kRecord; },
            [&](std::size_t from, std::size_t to, char* out) {
                for (std::size_t t = from; t < to; ++t) {
                    Vector3f p[3];
                    const Vector3f n = facet(t, p);
                    unsigned char* const rec = reinterpret_cast<unsigned char*>(out);
                    // Vector i starts at byte 12 * i: the normal at 0, the corners at 12, 24 and
                    // 36. For i = 2, c = 1 the offset is (2 * 3 + 1) * 4 = 28, the y of the second
                    // corner.
                    const Vector3f* v[4] = {&n, &p[0], &p[1], &p[2]};
                    for (int i = 0; i < 4; ++i)
                        for (int c = 0; c < 3; ++c)
                            NoxByteOrder::putLittleEndian32(rec + (i * 3 + c) * 4, floatBits((*v[i])[c]));
                    rec[48] = rec[49] = ' ';
                    out += kRecord;
                }
                return out;
            });
    }
    if (text) {
        writeWholeString("endsolid ");
        writeWholeString(m_shapeName);
        writeWholeString("\n");
    }
    return true;
}
