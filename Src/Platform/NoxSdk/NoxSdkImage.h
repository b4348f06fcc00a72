// The host's image writer (NoxSdkGlobals::getImageObj): takes pixels, then
// saves them as an image file. The stand-in writes PNG files with libpng and
// JPEG files with libjpeg, and TIFF files (8 or 16 bits a sample) with
// libtiff.
#pragma once

#include "KString.h"

#include <cstdint>

class NoxSdkImage {
public:
    // Bytes per pixel, as NoxImage packs them: grey, grey and alpha, RGB,
    // RGBA (8 bits each); rows top first.
    enum ImagePacking { Grey = 1, GreyAlpha = 2, RGB = 3, RGBA = 4 };
    // 0 picks the format by the name's extension; 1 JPEG, 2 TIFF, 3 PNG.
    enum ImageType { TypeByName = 0, TypeJPEG = 1, TypeTIFF = 2, TypePNG = 3 };

    // The pixels of a width × height image, rowBytes apart (0: rows without
    // padding, width × packing bytes). They are read by saveFile, so they
    // must stay valid until then; the packing comes next (setPacking).
    void setPixels(const unsigned char* pixels, int width, int height, int rowBytes);
    void setPacking(int packing);
    // 8 (the default) or 16: packing counts bytes, so a 16-bit grey image
    // has packing 2. Only TIFF files take 16 bits.
    void setBitsPerSample(int bits);

    // Writes the pixels as the file name, upside down when flip, then
    // forgets them. The stand-in writes PNG, JPEG and TIFF (type 0: by a
    // ".png", ".jpg", ".jpeg", ".tif" or ".tiff" name); JPEG keeps no alpha,
    // so grey and alpha is written grey and RGBA as RGB. 16-bit samples
    // (packing 2 for 16-bit grey) go to TIFF only. False, and no file, for
    // another type (or name under type 0), no pixels, a packing outside 1 to
    // 4, 16-bit samples in another format or not filling whole pixels, a
    // JPEG side past 65500 pixels, or a file that cannot be written (a
    // partly written file is removed).
    bool saveFile(const KString& name, bool flip, int imageType);

    // Whether a file of that name exists (the query that keeps a texture
    // from being written again).
    bool fileExists(const KString& name) const;
    // Last modification time of the file, 0 when there is none.
    std::int64_t getFileTime(const KString& name) const;

    // Forgets the pixels.
    void clear();

private:
    const unsigned char* m_pixels = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_rowBytes = 0;
    int m_packing = 0;
    int m_bitsPerSample = 8;
};

class NoxSdkGlobals {
public:
    // The process-wide image writer; NoxSDK::resetGlobals clears it.
    static NoxSdkImage* getImageObj();
};
