#include "NoxSdkImage.h"

#include <png.h>
#include <tiffio.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <jpeglib.h>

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

// The file format an image type asks for: PNG, JPEG or TIFF, 0 for none.
int formatOf(int imageType, const std::string& file)
{
    if (imageType == NoxSdkImage::TypePNG || imageType == NoxSdkImage::TypeJPEG || imageType == NoxSdkImage::TypeTIFF)
        return imageType;
    if (imageType != NoxSdkImage::TypeByName)
        return 0;
    if (endsWith(file, ".png"))
        return NoxSdkImage::TypePNG;
    if (endsWith(file, ".jpg") || endsWith(file, ".jpeg"))
        return NoxSdkImage::TypeJPEG;
    if (endsWith(file, ".tif") || endsWith(file, ".tiff"))
        return NoxSdkImage::TypeTIFF;
    return 0;
}

// Rows top first (bottom first when flip), one strip a row; samples of 8 or
// 16 bits, native byte order.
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
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(pathOf(KString::fromUtf8(file)), ec);
    }
    return ok;
}

bool writePng(const std::string& file, const unsigned char* pixels, int width, int height, int packing,
              long long rowBytes, bool flip)
{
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

// libjpeg reports a fatal error through error_exit, which must not return:
// it jumps back into writeJpegRows.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf back;
};

[[noreturn]] void jpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1);
}

void jpegQuiet(j_common_ptr) {}

// Only plain data lives in this frame, so the jump skips no destructor.
// JPEG has no alpha: grey and alpha, and RGBA, lose their last byte (row is
// a buffer of width × (packing & ~1 ? 3 : 1) bytes for them).
bool writeJpegRows(std::FILE* out, const unsigned char* pixels, int width, int height, int packing,
                   long long rowBytes, bool flip, unsigned char* row)
{
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = jpegFail;
    error.mgr.output_message = jpegQuiet;
    if (setjmp(error.back)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    const bool grey = packing <= NoxSdkImage::GreyAlpha;
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 92, TRUE);
    jpeg_start_compress(&info, TRUE);
    const int keep = info.input_components;
    while (info.next_scanline < info.image_height) {
        const long long y = flip ? height - 1 - (long long)info.next_scanline : (long long)info.next_scanline;
        const unsigned char* src = pixels + y * rowBytes;
        JSAMPROW line = const_cast<JSAMPROW>(src);
        if (packing != keep) {
            for (int x = 0; x < width; ++x)
                std::memcpy(row + std::size_t(x) * std::size_t(keep), src + std::size_t(x) * std::size_t(packing),
                            std::size_t(keep));
            line = row;
        }
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

bool writeJpeg(const std::string& file, const unsigned char* pixels, int width, int height, int packing,
               long long rowBytes, bool flip)
{
    // JPEG rows and sides are limited to 65500 pixels.
    if (width > 65500 || height > 65500)
        return false;
    std::vector<unsigned char> row(std::size_t(width) * 3);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return false;
    const bool written = writeJpegRows(out, pixels, width, height, packing, rowBytes, flip, row.data());
    const bool flushed = std::fflush(out) == 0 && !std::ferror(out);
    const bool closed = std::fclose(out) == 0;
    if (written && flushed && closed)
        return true;
    std::error_code ec;
    std::filesystem::remove(pathOf(KString::fromUtf8(file)), ec);
    return false;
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
    const int format = file.empty() ? 0 : formatOf(imageType, file);
    if (!format)
        return false;
    if (!pixels || packing < Grey || packing > RGBA || rowBytes < (long long)width * packing ||
        rowBytes > 0x7fffffff || (bits != 8 && bits != 16) || packing % (bits / 8) != 0)
        return false;
    if (format == TypeTIFF)
        return writeTiff(file, pixels, width, height, rowBytes, packing / (bits / 8), bits, flip);
    if (bits != 8)
        return false;
    if (format == TypeJPEG)
        return writeJpeg(file, pixels, width, height, packing, rowBytes, flip);
    return writePng(file, pixels, width, height, packing, rowBytes, flip);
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
