#include "NoxSdkImage.h"

#include <png.h>
#include <tiffio.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path pathOf(const KString& name)
{
    return std::filesystem::path(name.toUtf8());
}

bool endsWith(const std::string& s, const char* ext)
{
    const std::size_t n = std::strlen(ext);
    if (s.size() < n)
        return false;
    std::string e = s.substr(s.size() - n);
    for (char& c : e)
        c = char(std::tolower((unsigned char)c));
    return e == ext;
}

bool endsWithPng(const std::string& s)
{
    return endsWith(s, ".png");
}

// Rows top first (bottom first when flip), one strip a row.
bool writeTiff(const std::string& file, const unsigned char* pixels, int width, int height, long long rowBytes,
               int samples, int bits, bool flip)
{
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    if (!tif)
        return false;
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(width)) &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(height)) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(samples)) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(bits)) &&
              TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, std::uint16_t(SAMPLEFORMAT_UINT)) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, std::uint16_t(PLANARCONFIG_CONTIG)) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                           std::uint16_t(samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK)) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, std::uint16_t(COMPRESSION_ADOBE_DEFLATE)) &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(1));
    if (ok && (samples == 2 || samples == 4)) {
        const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, std::uint16_t(1), &extra);
    }
    for (int r = 0; ok && r < height; ++r) {
        const unsigned char* row = pixels + (flip ? height - 1 - r : r) * rowBytes;
        ok = TIFFWriteScanline(tif, const_cast<unsigned char*>(row), std::uint32_t(r), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

} // namespace

void NoxSdkImage::setPixels(const unsigned char* pixels, int width, int height, int rowBytes)
{
    clear();
    if (!pixels || width <= 0 || height <= 0 || rowBytes < 0)
        return;
    m_width = width;
    m_height = height;
    m_rowBytes = rowBytes;
    m_pixels = pixels;
}

void NoxSdkImage::setPacking(int packing)
{
    m_packing = packing;
}

void NoxSdkImage::setBitsPerSample(int bits)
{
    m_bitsPerSample = bits;
}

bool NoxSdkImage::saveFile(const KString& name, bool flip, int imageType)
{
    const unsigned char* pixels = m_pixels;
    const int width = m_width, height = m_height, packing = m_packing, bits = m_bitsPerSample;
    const long long rowBytes = m_rowBytes > 0 ? m_rowBytes : (long long)width * packing;
    clear();
    const std::string file = name.toUtf8();
    if (!pixels || packing < Grey || packing > RGBA || rowBytes < (long long)width * packing ||
        rowBytes > 0x7fffffff || (bits != 8 && bits != 16) || packing % (bits / 8) != 0)
        return false;
    const bool tiff =
        imageType == TypeTIFF || (imageType == TypeByName && (endsWith(file, ".tif") || endsWith(file, ".tiff")));
    if (!file.empty() && tiff) {
        if (writeTiff(file, pixels, width, height, rowBytes, packing / (bits / 8), bits, flip))
            return true;
        std::error_code ec;
        std::filesystem::remove(pathOf(name), ec);
        return false;
    }
    if (file.empty() || bits != 8 || !(imageType == TypePNG || (imageType == TypeByName && endsWithPng(file))))
        return false;

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    static const png_uint_32 kFormats[] = {PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB, PNG_FORMAT_RGBA};
    image.format = kFormats[packing - 1];
    // A negative stride reads the rows bottom first.
    const auto stride = png_int_32(flip ? -rowBytes : rowBytes);
    const bool ok = png_image_write_to_file(&image, file.c_str(), 0, pixels, stride, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

bool NoxSdkImage::fileExists(const KString& name) const
{
    std::error_code ec;
    return !name.isEmpty() && std::filesystem::exists(pathOf(name), ec);
}

std::int64_t NoxSdkImage::getFileTime(const KString& name) const
{
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(pathOf(name), ec);
    return ec ? 0 : std::int64_t(t.time_since_epoch().count());
}

void NoxSdkImage::clear()
{
    m_bitsPerSample = 8;
    m_pixels = nullptr;
    m_width = m_height = m_rowBytes = 0;
}

NoxSdkImage* NoxSdkGlobals::getImageObj()
{
    static NoxSdkImage writer;
    return &writer;
}
