// TGA image decoding: header, colour map, true-colour and colour-mapped
// pixels with and without run-length encoding, row order and conversions.
#include "TGAParser.h"

#include "ByteOrder.h"
#include "TGALayout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>

using namespace NoxTGA;

const unsigned char TGAParser::s5to8bits[32] = {0,   8,   16,  25,  33,  41,  49,  58,  66,  74,  82,
                                                90,  99,  107, 115, 123, 132, 140, 148, 156, 165, 173,
                                                181, 189, 197, 206, 214, 222, 230, 239, 247, 255};

TGAParser::TGAParser(SculptFormat& format) : m_format(format) {}

TGAParser::TGAParser(SculptFormat& format, unsigned short width, unsigned short height, char components)
    : m_format(format)
{
    allocateDataSize(width, height, components, -1);
}

TGAParser::TGAParser(const TGAParser& o)
    : ProgressBar(o), m_dataSize(o.m_dataSize), m_width(o.m_width), m_height(o.m_height),
      m_components(o.m_components), m_readOffset(o.m_readOffset), m_idLength(o.m_idLength),
      m_colorMapType(o.m_colorMapType), m_imageType(o.m_imageType), m_headerFirstEntry(o.m_headerFirstEntry),
      m_headerMapLength(o.m_headerMapLength), m_entrySize(o.m_entrySize), m_xOrigin(o.m_xOrigin),
      m_yOrigin(o.m_yOrigin), m_headerWidth(o.m_headerWidth), m_headerHeight(o.m_headerHeight),
      m_pixelDepth(o.m_pixelDepth), m_alphaBits(o.m_alphaBits), m_rightToLeft(o.m_rightToLeft),
      m_topToBottom(o.m_topToBottom), m_interleave(o.m_interleave), m_colorMapFirstEntry(o.m_colorMapFirstEntry),
      m_colorMapLength(o.m_colorMapLength), m_bytesPerEntry(o.m_bytesPerEntry), m_15bits(o.m_15bits),
      m_format(o.m_format)
{
    if (o.m_data) {
        m_data.reset(new unsigned char[std::size_t(std::max(o.m_dataSize, 1L))]);
        std::memcpy(m_data.get(), o.m_data.get(), std::size_t(o.m_dataSize));
    }
    if (o.m_colorMap) {
        const std::size_t n = std::size_t(m_colorMapLength) * std::size_t(m_bytesPerEntry);
        m_colorMap.reset(new unsigned char[std::max<std::size_t>(n, 1)]);
        std::memcpy(m_colorMap.get(), o.m_colorMap.get(), n);
    }
}

TGAParser::~TGAParser() = default;

// Data and buffers.

unsigned char* TGAParser::allocateData(long n)
{
    // A negative n asks for width * height * components of the current size, so the size has to be
    // set first.
    if (n < 0)
        n = long(m_width) * long(m_height) * long(m_components);
    if (m_data && m_dataSize == n)
        return m_data.get();
    // The old buffer goes before the new one is requested; if the request fails, the parser is
    // left with no data and length 0.
    deleteData();
    // Zero bytes still get a buffer, so that "no data" stays distinct.
    m_data.reset(new (std::nothrow) unsigned char[std::size_t(std::max(n, 1L))]);
    if (m_data)
        m_dataSize = n;
    return m_data.get();
}

unsigned char* TGAParser::allocateDataSize(long width, long height, long components, long n)
{
    setSize(width, height, components);
    return allocateData(n);
}

void TGAParser::setSize(long width, long height, long components)
{
    m_width = static_cast<unsigned short>(width);
    m_height = static_cast<unsigned short>(height);
    m_components = static_cast<char>(components);
}

bool TGAParser::resize(unsigned short width, unsigned short height, char components)
{
    // Data freed since the size was set (a failed import) is allocated again.
    const long wanted = long(width) * long(height) * long(components);
    if (width == m_width && height == m_height && components == m_components && m_data && m_dataSize == wanted)
        return true;
    deleteData();
    return allocateDataSize(width, height, components, -1) != nullptr;
}

void TGAParser::deleteData()
{
    m_data.reset();
    m_dataSize = 0;
}

// Reads the whole file into the data buffer, undecoded; parseHeader and parseBody work on it from
// there. On failure the parser holds no data.
bool TGAParser::loadFile(const char* path)
{
    deleteData();
    // Only a regular file has a length to take: a FIFO or a device would
    // block or never end.
    struct stat st;
    if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        length = std::ftell(f);
    // An empty file passes with length 0 and a one-byte buffer; parseHeader is what turns it down.
    // Testing the length first also keeps -1 from reaching allocateData, where it would mean the
    // pixel size.
    bool ok = length >= 0 && std::fseek(f, 0, SEEK_SET) == 0 && allocateData(length);
    if (ok)
        ok = std::fread(m_data.get(), 1, std::size_t(length), f) == std::size_t(length);
    std::fclose(f);
    if (!ok)
        deleteData();
    return ok;
}

bool TGAParser::loadBuffer(const unsigned char* bytes, std::size_t size)
{
    deleteData();
    if (!allocateData(long(size)))
        return false;
    if (size)
        std::memcpy(m_data.get(), bytes, size);
    return true;
}

// Header.

bool TGAParser::parseHeader()
{
    if (!m_data || m_dataSize == 0)
        return false;
    // A refused header also drops the file bytes, so that a parseBody called regardless finds no
    // data and returns false.
    auto fail = [this] {
        deleteData();
        return false;
    };
    if (m_dataSize < kHeaderSize)
        return fail();
    const unsigned char* h = m_data.get();
    m_idLength = h[kIdLength];
    m_colorMapType = h[kColorMapType];
    m_imageType = h[kImageType];
    m_headerFirstEntry = NoxByteOrder::getLittleEndian16(h + kFirstEntry);
    m_headerMapLength = NoxByteOrder::getLittleEndian16(h + kMapLength);
    m_entrySize = h[kEntrySize];
    m_xOrigin = NoxByteOrder::getLittleEndian16(h + kXOrigin);
    m_yOrigin = NoxByteOrder::getLittleEndian16(h + kYOrigin);
    m_headerWidth = NoxByteOrder::getLittleEndian16(h + kWidth);
    m_headerHeight = NoxByteOrder::getLittleEndian16(h + kHeight);
    m_pixelDepth = h[kPixelDepth];
    const int descriptor = h[kDescriptor];
    m_alphaBits = descriptor & kAlphaBitsMask;
    m_rightToLeft = (descriptor & kRightToLeft) != 0;
    m_topToBottom = (descriptor & kTopToBottom) != 0;
    m_interleave = descriptor >> kInterleaveShift;
    m_readOffset = kHeaderSize;
    // Clears what an earlier header left behind: parseBody takes a present colour map as the sign
    // of a mapped image.
    m_colorMap.reset();
    m_colorMapFirstEntry = m_colorMapLength = m_bytesPerEntry = 0;
    m_15bits = false;

    // Uncompressed indices and grey values must be one byte. The other types have their depth
    // judged later, by the component switch below or, for run-length indices, by parseColorMap.
    switch (m_imageType) {
    case kColorMapped:
    case kGrey:
    case kGreyRle:
        if (m_pixelDepth != 8)
            return fail();
        break;
    case kTrueColor:
    case kColorMappedRle:
    case kTrueColorRle:
        break;
    default:
        return fail();
    }
    // An image without pixels is no sculpt map and no picture.
    if (m_headerWidth == 0 || m_headerHeight == 0)
        return fail();

    m_readOffset += m_idLength;
    if (m_readOffset > m_dataSize)
        return fail();

    bool mapCopied = false;
    // A map in a true-colour or grey file is measured and stepped over but not copied, since the
    // pixels start after it.
    if (m_colorMapType == kHasColorMap && m_entrySize != 0) {
        m_colorMapFirstEntry = m_headerFirstEntry;
        m_colorMapLength = m_headerMapLength;
        // Entries of 15 and 16 bits take 2 bytes, 24 bits 3 and 32 bits 4. A size such as 12 also
        // gets a value here, but the component switch refuses it once the map is copied.
        m_bytesPerEntry = m_entrySize >= 25 ? 4 : m_entrySize >= 17 ? 3 : m_entrySize <= 8 ? 1 : 2;
        const long mapBytes = long(m_bytesPerEntry) * m_colorMapLength;
        if (mapBytes > m_dataSize - m_readOffset)
            return fail();
        if (m_imageType == kColorMapped || m_imageType == kColorMappedRle) {
            m_colorMap.reset(new unsigned char[std::size_t(std::max(mapBytes, 1L))]);
            std::memcpy(m_colorMap.get(), m_data.get() + m_readOffset, std::size_t(mapBytes));
            mapCopied = true;
        }
        m_readOffset += int(mapBytes);
    }

    // Mapped images get their components from the map entry, others from the pixel: 8-bit indices
    // into 24-bit entries give 3.
    int components;
    switch (mapCopied ? m_entrySize : m_pixelDepth) {
    case 8:
        components = 1;
        break;
    case 15:
    case 16:
        components = 3;
        m_15bits = true;
        break;
    case 24:
        components = 3;
        break;
    case 32:
        components = 4;
        m_alphaBits = 8;
        break;
    default:
        return fail();
    }
    // From here the size describes the decoded picture while the data is still the raw file, so
    // the data length need not match width * height * components.
    setSize(m_headerWidth, m_headerHeight, components);
    return true;
}

// Body.

bool TGAParser::pixelsFit(bool rle, int sourceBytes) const
{
    // 64-bit arithmetic, because 65535 * 65535 pixels overflow a 32-bit int.
    const long long pixels = (long long)m_width * m_height;
    const long long left = m_dataSize - m_readOffset;
    if (!rle)
        return pixels * sourceBytes <= left;
    // One packet covers at most 128 pixels and takes a header and a value.
    const long long packets = (pixels + kMaxPacketPixels - 1) / kMaxPacketPixels;
    // For 300 pixels of 3 bytes that makes 3 packets of at least 4 bytes, 12 in all. This is a
    // lower bound; decodeRle still checks each packet against the end of the file.
    return packets * (1 + sourceBytes) <= left;
}

// Decodes the loaded file into dest, after parseHeader has succeeded on this parser. dest has to
// be another parser, since resize could free the very bytes being read. Its pixels count only when
// the result is true: dest is resized before some of the refusals.
bool TGAParser::parseBody(TGAParser* dest)
{
    if (!m_data || m_dataSize == 0 || !dest || m_readOffset < kHeaderSize || m_readOffset > m_dataSize)
        return false;
    const bool rle = (m_imageType & kRleBit) != 0;
    // Nothing is allocated for pixels the file cannot hold.
    if (!pixelsFit(rle, std::max(1, (m_pixelDepth + 7) / 8)))
        return false;
    if (!dest->resize(m_width, m_height, m_components))
        return false;
    if ((m_components != 1 && m_components != 3 && m_components != 4) || m_rightToLeft)
        return false;
    // parseHeader copies a map for colour-mapped types alone; without one, 8-bit pixels are taken
    // as grey.
    if (!m_colorMap)
        return parseTruecolor(dest, rle, m_topToBottom);
    return parseColorMap(dest, rle, m_topToBottom);
}

namespace {

// One file pixel to its red, green, blue (, alpha) bytes.
struct Grey {
    void operator()(unsigned char* out, const unsigned char* in) const { out[0] = in[0]; }
};
struct Pixel15 {
    void operator()(unsigned char* out, const unsigned char* in) const { TGAParser::parseTruecolorPixel15(out, in); }
};
struct Bgr {
    void operator()(unsigned char* out, const unsigned char* in) const
    {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
    }
};
// Keeps the AND of every alpha byte: 255 when all are opaque.
struct Bgra {
    // A pointer, because the converter is passed by value: the copy inside decodeRle must write to
    // the caller's byte. One alpha of 254 among 255s leaves 254.
    unsigned char* alphaAnd;
    void operator()(unsigned char* out, const unsigned char* in) const
    {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = in[3];
        *alphaAnd &= in[3];
    }
};

template <int Components>
inline void fill(unsigned char* out, const unsigned char* pixel, int count)
{
    if constexpr (Components == 1) {
        std::memset(out, pixel[0], std::size_t(count));
    } else {
        for (int i = 0; i < count; ++i, out += Components)
            std::memcpy(out, pixel, Components);
    }
}

} // namespace

// Red sits in bits 10 to 14, green in 5 to 9, blue in 0 to 4; bit 15 is ignored. The value 0x7C00
// yields 255, 0, 0. The mask 31 keeps each index inside the table.
void TGAParser::parseTruecolorPixel15(unsigned char* out, const unsigned char* in)
{
    const unsigned v = NoxByteOrder::getLittleEndian16(in);
    out[0] = s5to8bits[(v >> 10) & 31];
    out[1] = s5to8bits[(v >> 5) & 31];
    out[2] = s5to8bits[v & 31];
}

// Expands packets until dest is full. sourceBytes is the width of a pixel or index in the file,
// Components the width in dest, and convert maps one to the other, so true-colour and mapped
// images share this loop. dest must already have the exact length; rows come out in file order.
// Input that ends early gives false with dest partly written.
template <int Components, class Convert>
bool TGAParser::decodeRle(TGAParser* dest, int sourceBytes, Convert convert)
{
    const std::size_t pixels = std::size_t(m_width) * m_height;
    if (!dest->m_data || std::size_t(dest->m_dataSize) != pixels * Components || m_readOffset > m_dataSize)
        return false;
    unsigned char* out = dest->m_data.get();
    unsigned char* const outEnd = out + pixels * Components;
    const unsigned char* in = m_data.get() + m_readOffset;
    const unsigned char* const end = m_data.get() + m_dataSize;
    const std::size_t sb = std::size_t(sourceBytes);
    while (out < outEnd) {
        if (in == end)
            return false;
        // The count field is one less than the number of pixels, so 4 stands for 5. With 2 pixels
        // left it is cut to 2, and being at least 1 it moves the loop on each time.
        const int h = *in++;
        // Packets run across row ends, never past the last pixel.
        const int count = int(std::min<std::size_t>(std::size_t(h & kPacketCountMask) + 1,
                                                    std::size_t(outEnd - out) / Components));
        if (h & kRunPacket) {
            if (std::size_t(end - in) < sb)
                return false;
            // The pixel is converted once and then repeated; four bytes hold the widest one.
            unsigned char pixel[4];
            convert(pixel, in);
            in += sb;
            fill<Components>(out, pixel, count);
            out += std::size_t(count) * Components;
        } else {
            if (std::size_t(end - in) < std::size_t(count) * sb)
                return false;
            for (int i = 0; i < count; ++i, in += sb, out += Components)
                convert(out, in);
        }
    }
    return true;
}

bool TGAParser::parseTruecolorNonRle(TGAParser* dest, bool& opaque)
{
    opaque = true;
    const std::size_t pixels = std::size_t(m_width) * m_height;
    const int comps = m_components;
    // File bytes per pixel, which differ from the components for 15 and 16 bits: 2 read, 3
    // written.
    const int sb = comps == 1 ? 1 : comps == 4 ? 4 : m_15bits ? 2 : 3;
    if ((comps != 1 && comps != 3 && comps != 4) || !dest->m_data ||
        std::size_t(dest->m_dataSize) != pixels * std::size_t(comps) || m_readOffset > m_dataSize ||
        pixels * std::size_t(sb) > std::size_t(m_dataSize - m_readOffset))
        return false;
    const unsigned char* in = m_data.get() + m_readOffset;
    unsigned char* out = dest->m_data.get();
    if (comps == 1) {
        std::memcpy(out, in, pixels);
    } else if (comps == 3 && m_15bits) {
        for (std::size_t i = 0; i < pixels; ++i, in += 2, out += 3)
            parseTruecolorPixel15(out, in);
    } else if (comps == 3) {
        for (std::size_t i = 0; i < pixels; ++i, in += 3, out += 3)
            Bgr()(out, in);
    } else {
        unsigned char alphaAnd = 255;
        const Bgra convert{&alphaAnd};
        for (std::size_t i = 0; i < pixels; ++i, in += 4, out += 4)
            convert(out, in);
        opaque = alphaAnd == 255;
    }
    return true;
}

// A run converts its pixel once, which is enough for the AND: repeating the same alpha would not
// change it.
bool TGAParser::parseTruecolorRle32(TGAParser* dest, bool& opaque)
{
    unsigned char alphaAnd = 255;
    const bool ok = decodeRle<4>(dest, 4, Bgra{&alphaAnd});
    opaque = alphaAnd == 255;
    return ok;
}

bool TGAParser::parseTruecolorRle8(TGAParser* dest)
{
    return decodeRle<1>(dest, 1, Grey());
}

bool TGAParser::parseTruecolorRle15(TGAParser* dest)
{
    return decodeRle<3>(dest, 2, Pixel15());
}

bool TGAParser::parseTruecolorRle24(TGAParser* dest)
{
    return decodeRle<3>(dest, 3, Bgr());
}

bool TGAParser::parseTruecolor(TGAParser* dest, bool rle, bool topToBottom)
{
    bool opaque = false;
    bool ok;
    if (!rle)
        ok = parseTruecolorNonRle(dest, opaque);
    else if (m_components == 1)
        ok = parseTruecolorRle8(dest);
    else if (m_components == 3)
        ok = m_15bits ? parseTruecolorRle15(dest) : parseTruecolorRle24(dest);
    else if (m_components == 4)
        ok = parseTruecolorRle32(dest, opaque);
    else
        ok = false;
    if (!ok)
        return false;
    // An alpha channel that says nothing is not kept.
    if (m_components == 4 && opaque)
        dest->dropAlpha();
    // The decoders keep file order, and dest wants its bottom row first. The flip takes its row
    // length from dest, so it works whether or not the alpha was dropped.
    if (topToBottom)
        dest->verticalFlip();
    return true;
}

// With first entry 16 and 4 entries, byte 18 gives 2, byte 5 gives 0 and byte 200 gives 3. The map
// needs at least one entry, or the clamp bounds cross; parseColorMap checks that.
int TGAParser::mapIndex(unsigned char b) const
{
    return std::clamp(int(b) - m_colorMapFirstEntry, 0, m_colorMapLength - 1);
}

void TGAParser::parseColorMapPixel8(unsigned char* out, const unsigned char* index) const
{
    out[0] = m_colorMap[std::size_t(mapIndex(*index))];
}

void TGAParser::parseColorMapPixel15(unsigned char* out, const unsigned char* index) const
{
    parseTruecolorPixel15(out, m_colorMap.get() + 2 * std::size_t(mapIndex(*index)));
}

void TGAParser::parseColorMapPixel24(unsigned char* out, const unsigned char* index) const
{
    Bgr()(out, m_colorMap.get() + 3 * std::size_t(mapIndex(*index)));
}

// Alpha is copied without being watched as in Bgra, so a mapped picture keeps four components even
// when fully opaque.
void TGAParser::parseColorMapPixel32(unsigned char* out, const unsigned char* index) const
{
    const unsigned char* e = m_colorMap.get() + 4 * std::size_t(mapIndex(*index));
    out[0] = e[2];
    out[1] = e[1];
    out[2] = e[0];
    out[3] = e[3];
}

// Lookup turns a one-byte index into kComponents bytes. Packets may cross row ends, so run-length
// rows cannot be located in advance and are flipped after decoding; plain rows have a fixed width
// and are read in the final order at once.
template <class Lookup>
bool TGAParser::decodeColorMap(TGAParser* dest, bool rle, bool topToBottom, Lookup lookup)
{
    constexpr int comps = Lookup::kComponents;
    if (m_components != comps)
        return false;
    if (rle) {
        if (!decodeRle<comps>(dest, 1, lookup))
            return false;
        if (topToBottom)
            dest->verticalFlip();
        return true;
    }
    const std::size_t w = m_width, h = m_height;
    if (!dest->m_data || std::size_t(dest->m_dataSize) != w * h * comps ||
        w * h > std::size_t(m_dataSize - m_readOffset))
        return false;
    const unsigned char* rows = m_data.get() + m_readOffset;
    unsigned char* out = dest->m_data.get();
    // The bottom row lands first: read from the last row of the file back
    // when its first row is the top one.
    for (std::size_t r = 0; r < h; ++r) {
        // With 3 rows stored top to bottom, file rows 2, 1, 0 are read in turn.
        const unsigned char* in = rows + (topToBottom ? h - 1 - r : r) * w;
        for (std::size_t x = 0; x < w; ++x, out += comps)
            lookup(out, in + x);
    }
    return true;
}

namespace {

// Wraps one of the parseColorMapPixel methods as the converter decodeRle expects; kComponents
// tells decodeColorMap how many bytes it writes.
template <int Components, void (TGAParser::*Pixel)(unsigned char*, const unsigned char*) const>
struct MapLookup {
    static constexpr int kComponents = Components;
    const TGAParser* parser;
    void operator()(unsigned char* out, const unsigned char* index) const { (parser->*Pixel)(out, index); }
};

} // namespace

// Picks the lookup by the bytes of a map entry, where 2 bytes make 3 components. The depth test
// matters for run-length indices, which parseHeader lets through at other depths.
bool TGAParser::parseColorMap(TGAParser* dest, bool rle, bool topToBottom)
{
    // An empty map has no entry to clamp to.
    if (m_pixelDepth != 8 || !m_colorMap || m_colorMapLength < 1)
        return false;
    switch (m_bytesPerEntry) {
    case 1:
        return decodeColorMap(dest, rle, topToBottom, MapLookup<1, &TGAParser::parseColorMapPixel8>{this});
    case 2:
        return decodeColorMap(dest, rle, topToBottom, MapLookup<3, &TGAParser::parseColorMapPixel15>{this});
    case 3:
        return decodeColorMap(dest, rle, topToBottom, MapLookup<3, &TGAParser::parseColorMapPixel24>{this});
    case 4:
        return decodeColorMap(dest, rle, topToBottom, MapLookup<4, &TGAParser::parseColorMapPixel32>{this});
    default:
        return false;
    }
}

// Conversions.

void TGAParser::verticalFlip()
{
    const std::size_t row = std::size_t(m_width) * std::size_t(std::max<char>(m_components, 0));
    if (!m_data || row == 0 || std::size_t(m_dataSize) < row * m_height)
        return;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[row]);
    unsigned char* d = m_data.get();
    // Swaps from the outer rows inwards: with 5 rows, 0 and 4, then 1 and 3 change places and row
    // 2 stays.
    for (std::size_t r = 0; r < std::size_t(m_height / 2); ++r) {
        unsigned char* a = d + r * row;
        unsigned char* b = d + (m_height - 1 - r) * row;
        std::memcpy(buffer.get(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, buffer.get(), row);
    }
}

// Copies src into the buffer already allocated here, using this object's width and height; src
// needs at least that many pixels. When either buffer is missing or too short, nothing is done.
void TGAParser::copy(TGAParser* src)
{
    const std::size_t pixels = std::size_t(m_width) * m_height;
    const int to = m_components, from = src ? src->m_components : 0;
    if (!src || to < 1 || from < 1 || !m_data || !src->m_data || std::size_t(m_dataSize) < pixels * to ||
        std::size_t(src->m_dataSize) < pixels * from)
        return;
    const unsigned char* in = src->m_data.get();
    unsigned char* out = m_data.get();
    if (to == from) {
        std::memcpy(out, in, pixels * to);
        return;
    }
    // From 4 to 3 components the fourth is left out; from 3 to 4 it becomes 255.
    for (std::size_t i = 0; i < pixels; ++i, in += from, out += to)
        for (int c = 0; c < to; ++c)
            out[c] = c < from ? in[c] : 255;
}

// Takes four components down to three by way of a temporary, which then frees the old buffer: 2 x
// 2 pixels shrink from 16 bytes to 12. If the temporary gets no memory, the picture stays as it
// was, alpha included.
void TGAParser::dropAlpha()
{
    TGAParser rgb(m_format, m_width, m_height, 3);
    if (!rgb.m_data)
        return;
    rgb.copy(this);
    std::swap(m_data, rgb.m_data);
    std::swap(m_dataSize, rgb.m_dataSize);
    // Changed last, because copy reads the old count as its source width.
    m_components = 3;
}
