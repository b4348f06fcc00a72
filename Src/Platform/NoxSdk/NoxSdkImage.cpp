#include "NoxSdkImage.h"

#include <png.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path pathOf(const KString& name)
{
    return std::filesystem::path(name.toUtf8());
}

bool endsWithPng(const std::string& s)
{
    if (s.size() < 4)
        return false;
    std::string e = s.substr(s.size() - 4);
    for (char& c : e)
        c = char(std::tolower((unsigned char)c));
    return e == ".png";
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

bool NoxSdkImage::saveFile(const KString& name, bool flip, int imageType)
{
    const unsigned char* pixels = m_pixels;
    const int width = m_width, height = m_height, packing = m_packing;
    const long long rowBytes = m_rowBytes > 0 ? m_rowBytes : (long long)width * packing;
    clear();
    const std::string file = name.toUtf8();
    if (file.empty() || !(imageType == TypePNG || (imageType == TypeByName && endsWithPng(file))))
        return false;
    if (!pixels || packing < Grey || packing > RGBA || rowBytes < (long long)width * packing ||
        rowBytes > 0x7fffffff)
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
    m_pixels = nullptr;
    m_width = m_height = m_rowBytes = 0;
}

NoxSdkImage* NoxSdkGlobals::getImageObj()
{
    static NoxSdkImage writer;
    return &writer;
}
