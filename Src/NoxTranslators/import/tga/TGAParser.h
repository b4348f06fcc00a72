// TGA images: decoding into 8-bit channels, and their import as sculpt maps.
//
// A decoded image is width × height pixels of components bytes (1 grey, 3
// red, green, blue, 4 with alpha), row after row without padding, the bottom
// row of the picture first whatever the file's origin. Accepted image types:
// 1 and 9 (colour-mapped), 2 and 10 (true colour), 3 and 11 (grey), RLE or
// not; depths 8, 15, 16, 24 and 32.
//
// Files are hostile: the header, the colour map, every pixel and every
// run-length packet is read within the loaded bytes, the image must fit what
// the file can hold before its pixels are allocated, and packets never write
// past the image. A file that ends before its last pixel is refused.
//
// The import (parseFile) decodes the map into this parser, the receiving one,
// through a second parser that holds the file.
#pragma once

#include "NoxExport.h"

#include "ProgressBar.h"
#include "PyxArray.h"

#include <cstddef>
#include <memory>

class Sculpt2IlvoData;
class SculptFormat;

class NOX_EXPORT TGAParser : public ProgressBar {
public:
    // Maps below this size in either direction have no rows between their
    // poles: refused by the import.
    static constexpr int kMinSculptSize = 3;
    // Widens a 5-bit channel: entry i = round(i × 255 / 31).
    static const unsigned char s5to8bits[32];

    explicit TGAParser(SculptFormat& format);
    TGAParser(SculptFormat& format, unsigned short width, unsigned short height, char components);
    // A copy holds its own image data and colour map.
    TGAParser(const TGAParser& o);
    TGAParser& operator=(const TGAParser&) = delete;
    ~TGAParser() override;

    // The sculpt-map import of the file at path: one sculpt shape through the
    // format. False, no callback sent and no data kept, when the file is not
    // an image of an accepted kind, or is smaller than kMinSculptSize (a log
    // line says so).
    bool parseFile(const char* path);
    // The same import of the bytes of a whole file.
    bool parseBuffer(const unsigned char* bytes, std::size_t size);
    // Completes one face's UV index list before the collector's addFace.
    void checkFaceParma(PyxArray<int>& v, PyxArray<int>& vt, PyxArray<int>& vn, Sculpt2IlvoData& collector,
                        int& defaultUV);

    // The whole file into data: false, no data, when it is no regular file or
    // cannot be read whole.
    bool loadFile(const char* path);
    // A copy of the bytes of a whole file into data.
    bool loadBuffer(const unsigned char* bytes, std::size_t size);
    // The header, the image ID and the colour map of the loaded file; on
    // failure data is freed.
    bool parseHeader();
    // The pixels of the loaded file into dest (after parseHeader).
    bool parseBody(TGAParser* dest);
    bool parseTruecolor(TGAParser* dest, bool rle, bool topToBottom);
    bool parseColorMap(TGAParser* dest, bool rle, bool topToBottom);
    // opaque ends false when some alpha byte is below 255.
    bool parseTruecolorNonRle(TGAParser* dest, bool& opaque);
    bool parseTruecolorRle32(TGAParser* dest, bool& opaque);
    bool parseTruecolorRle8(TGAParser* dest);
    bool parseTruecolorRle15(TGAParser* dest);
    bool parseTruecolorRle24(TGAParser* dest);
    // One little-endian 15-bit pixel (bit 15 ignored) to red, green, blue.
    static void parseTruecolorPixel15(unsigned char* out, const unsigned char* in);
    // One colour-map lookup of the index byte; an index outside the map is
    // clamped to its first or last entry.
    void parseColorMapPixel8(unsigned char* out, const unsigned char* index) const;
    void parseColorMapPixel15(unsigned char* out, const unsigned char* index) const;
    void parseColorMapPixel24(unsigned char* out, const unsigned char* index) const;
    void parseColorMapPixel32(unsigned char* out, const unsigned char* index) const;

    // Reverses the order of the rows.
    void verticalFlip();
    // src's pixels (this parser's width × height) into data, dropping or
    // adding (255) alpha when the component counts differ.
    void copy(TGAParser* src);
    // n < 0 means width × height × components; data of exactly n bytes is
    // kept as it is. Null when n cannot be allocated.
    unsigned char* allocateData(long n);
    unsigned char* allocateDataSize(long width, long height, long components, long n);
    void setSize(long width, long height, long components);
    // Fresh data of the new size unless all three are unchanged; the pixels
    // are not kept. False only when the data cannot be allocated.
    bool resize(unsigned short width, unsigned short height, char components);
    void deleteData();

    unsigned short getWidth() const { return m_width; }
    unsigned short getHeight() const { return m_height; }
    char getComponents() const { return m_components; }
    long getDataSize() const { return m_dataSize; }
    unsigned char* getData() { return m_data.get(); }
    const unsigned char* getData() const { return m_data.get(); }

    // The header as read.
    int getImageType() const { return m_imageType; }
    int getPixelDepth() const { return m_pixelDepth; }
    bool isTopToBottom() const { return m_topToBottom; }

private:
    template <int Components, class Convert>
    bool decodeRle(TGAParser* dest, int sourceBytes, Convert convert);
    template <class Lookup>
    bool decodeColorMap(TGAParser* dest, bool rle, bool topToBottom, Lookup lookup);
    int mapIndex(unsigned char b) const;
    // Whether width × height pixels of the given source size can be in what
    // is left after the read offset (RLE: at best one packet per 128).
    bool pixelsFit(bool rle, int sourceBytes) const;
    // Drops the alpha channel of a 4-component image.
    void dropAlpha();
    bool sculptImport(TGAParser& file);

    std::unique_ptr<unsigned char[]> m_data;
    long m_dataSize = 0;
    unsigned short m_width = 0;
    unsigned short m_height = 0;
    char m_components = 0;
    int m_readOffset = 0;
    // The header fields.
    int m_idLength = 0;
    int m_colorMapType = 0;
    int m_imageType = 0;
    int m_headerFirstEntry = 0;
    int m_headerMapLength = 0;
    int m_entrySize = 0;
    int m_xOrigin = 0;
    int m_yOrigin = 0;
    int m_headerWidth = 0;
    int m_headerHeight = 0;
    int m_pixelDepth = 0;
    int m_alphaBits = 0;
    bool m_rightToLeft = false;
    bool m_topToBottom = false;
    int m_interleave = 0;
    std::unique_ptr<unsigned char[]> m_colorMap;
    int m_colorMapFirstEntry = 0;
    int m_colorMapLength = 0;
    int m_bytesPerEntry = 0;
    bool m_15bits = false;
    SculptFormat& m_format;
};
