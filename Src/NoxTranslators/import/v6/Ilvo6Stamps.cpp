#include "Ilvo6Stamps.h"

#include "ByteOrder.h"
#include "CountBudget.h"

#include <cstring>

BUFFER::BUFFER(int size, const char* bytes)
{
    if (size > 0 && bytes)
        m_bytes.assign(bytes, bytes + size);
}

bool BUFFER::fits(std::int64_t n, int elemSize) const
{
    return NoxCountBudget::fits(n, elemSize, bytesLeft());
}

bool BUFFER::take(void* out, int n)
{
    if (bytesLeft() < n) {
        std::memset(out, 0, std::size_t(n));
        return false;
    }
    std::memcpy(out, m_bytes.data() + m_position, std::size_t(n));
    m_position += n;
    return true;
}

std::int16_t BUFFER::readShort()
{
    std::int16_t v;
    return take(&v, 2) && NoxByteOrder::kLittleEndianHost ? NoxByteOrder::swapped(v) : v;
}

std::int32_t BUFFER::readInt()
{
    std::int32_t v;
    return take(&v, 4) && NoxByteOrder::kLittleEndianHost ? NoxByteOrder::swapped(v) : v;
}

float BUFFER::readFloat()
{
    float v;
    return take(&v, 4) && NoxByteOrder::kLittleEndianHost ? NoxByteOrder::swapped(v) : v;
}

double BUFFER::readDouble(bool swap)
{
    double v;
    if (!take(&v, 8))
        return 0.0;
    // swap names the file's order; the machine's decides whether bytes move.
    const bool bigEndianValue = swap;
    return bigEndianValue == NoxByteOrder::kLittleEndianHost ? NoxByteOrder::swapped(v) : v;
}

std::vector<float> BUFFER::readFloats(int n)
{
    std::vector<float> out;
    // Values past the end read as 0, but no more of them than the buffer's
    // own size could ever name.
    if (n <= 0 || m_bytes.empty() || n > size())
        return out;
    out.resize(std::size_t(n));
    for (float& v : out)
        v = readFloat();
    return out;
}

std::vector<double> BUFFER::readDoubles(int n, bool swap)
{
    std::vector<double> out;
    if (n <= 0 || m_bytes.empty())
        return out;
    out.resize(std::size_t(n));
    for (double& v : out)
        v = readDouble(swap);
    return out;
}

std::optional<std::string> BUFFER::readString(int n)
{
    if (n < 0 || m_bytes.empty() || bytesLeft() < n)
        return std::nullopt;
    std::string s(m_bytes.data() + m_position, std::size_t(n));
    m_position += n;
    // The string ends at its first NUL, as a C string would.
    s.resize(std::strlen(s.c_str()));
    return s;
}

std::optional<std::string> BUFFER::readCountedString()
{
    const int n = readInt();
    if (n <= 0)
        return std::nullopt;
    return readString(n);
}

void BUFFER::skip(int n)
{
    if (n > 0)
        m_position += n < bytesLeft() ? n : bytesLeft();
}

const STAMP* STAMP_LIST::find(const char* code1, const char* code2) const
{
    for (const STAMP& s : m_entries)
        if (std::memcmp(s.code1, code1, 4) == 0 && std::memcmp(s.code2, code2, 4) == 0)
            return &s;
    return nullptr;
}

COLORMAP::COLORMAP(int n)
    : colours(std::size_t(3) * std::size_t(n)), firstFloats(std::size_t(n)), secondFloats(std::size_t(n)),
      ints(std::size_t(n)), count(n)
{
}

namespace {

void readVec(BUFFER& b, float* v, int n)
{
    for (int i = 0; i < n; ++i)
        v[i] = b.readFloat();
}

// One colour-map entry: colour, two floats and an int.
constexpr int kColormapEntryBytes = 3 * 4 + 4 + 4 + 4;

} // namespace

bool TEXTURE2D::buildColormapFromBuffer(BUFFER& b)
{
    if (b.readShort() != 1)
        return true;
    const int n = b.readInt();
    // A count the buffer cannot hold would only read zeros: the map is cut
    // to what is there rather than allocated at the file's word.
    const int kept = b.fits(n, kColormapEntryBytes) ? n : (n > 0 ? b.bytesLeft() / kColormapEntryBytes : 0);
    colormap = std::make_unique<COLORMAP>(kept);
    for (int i = 0; i < kept; ++i) {
        readVec(b, &colormap->colours[std::size_t(3) * std::size_t(i)], 3);
        colormap->firstFloats[std::size_t(i)] = b.readFloat();
        colormap->secondFloats[std::size_t(i)] = b.readFloat();
        colormap->ints[std::size_t(i)] = b.readInt();
    }
    b.readInt();
    return true;
}

bool MAPPING::buildTexture2DFromBuffer(BUFFER& b)
{
    if (b.readShort() != 1)
        return true;
    texture2D = std::make_unique<TEXTURE2D>();
    texture2D->kind = b.readInt();
    readVec(b, texture2D->values, 5);
    b.skip(9 * 4);
    const bool ok = texture2D->buildColormapFromBuffer(b);
    b.readInt();
    return ok;
}

bool TEXTURE::buildTexture3DFromBuffer(BUFFER& b)
{
    if (b.readShort() != 1)
        return false;
    texture3D = std::make_unique<TEXTURE3D>();
    texture3D->kind = b.readInt();
    readVec(b, texture3D->values, 5);
    for (auto& v : texture3D->vectors)
        readVec(b, v, 3);
    const bool ok = texture3D->buildColormapFromBuffer(b);
    b.readInt();
    return ok;
}

bool TEXTURE::buildMappingFromBuffer(BUFFER& b)
{
    if (b.readShort() != 1)
        return true;
    mapping = std::make_unique<MAPPING>();
    MAPPING& m = *mapping;
    m.kind = b.readInt();
    for (auto& v : m.vectors)
        readVec(b, v, 3);
    m.value = b.readInt();
    for (auto& p : m.pairs)
        readVec(b, p, 2);
    m.value2 = b.readFloat();
    m.nameLength = b.readInt();
    if (m.nameLength != 0)
        m.name = b.readString(m.nameLength);
    if (b.readInt() != 0 && !m.buildTexture2DFromBuffer(b))
        return false;
    if (b.readInt() != 0) {
        readVec(b, m.extra, 2);
        b.readInt();
    }
    return true;
}

bool TEXTURE::buildFromBuffer(BUFFER& b)
{
    if (b.readShort() != 1)
        return false;
    kind = b.readInt();
    value3 = b.readInt();
    value4 = b.readInt();
    value5 = b.readFloat();
    value6 = b.readInt();
    if (kind == 1 && !buildTexture3DFromBuffer(b))
        return false;
    if (kind == 2 && !buildMappingFromBuffer(b))
        return false;
    if (b.readInt() == 0)
        return true;
    value7 = b.readFloat();
    return b.readInt() == 0;
}

void TEXTURE::clear()
{
    texture3D.reset();
    mapping.reset();
}

bool MATERIAL::buildFromBuffer(int size, const char* bytes)
{
    shaderBuffer = std::make_unique<BUFFER>(size, bytes);
    BUFFER& b = *shaderBuffer;
    if (b.readShort() != 1)
        return false;
    readVec(b, colour1, 3);
    readVec(b, colour13, 3);
    readVec(b, colour2, 3);
    intensity2 = b.readFloat();
    intensity1 = b.readFloat();
    intensity3 = b.readFloat();
    values8to10[0] = b.readFloat();
    readVec(b, colour3, 3);
    values8to10[1] = b.readFloat();
    values8to10[2] = b.readFloat();
    value11 = b.readInt();
    readVec(b, colour12, 3);
    value15 = b.readInt();
    readVec(b, colour14, 3);
    readVec(b, values16to18, 3);
    values19and20[0] = values19and20[1] = 1.0f;
    // Every entry takes at least its tag, so the loop ends with the buffer.
    for (;;) {
        if (b.bytesLeft() < 4)
            return true;
        switch (b.readInt()) {
        case 0:
            return true;
        case 1: {
            auto t = std::make_unique<TEXTURE>();
            if (!t->buildFromBuffer(b))
                return false;
            textures.push_back(std::move(t));
            break;
        }
        case 2:
            value21 = b.readFloat();
            value22 = b.readInt();
            break;
        case 3:
            values19and20[0] = b.readFloat();
            values19and20[1] = b.readFloat();
            break;
        case 4:
            value23 = b.readFloat();
            break;
        default:
            break;
        }
    }
}
