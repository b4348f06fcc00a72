#include "NoxToolFormats.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

namespace {

std::vector<NoxToolFormat>& table()
{
    static std::vector<NoxToolFormat> formats;
    return formats;
}

bool endsWith(const char* path, const char* ext)
{
    const std::size_t n = std::strlen(path), e = std::strlen(ext);
    if (n < e)
        return false;
    for (std::size_t i = 0; i < e; ++i)
        if (std::tolower(static_cast<unsigned char>(path[n - e + i])) != ext[i])
            return false;
    return true;
}

const NoxToolFormat* claiming(const char* path, bool reading)
{
    // The longest matching extension wins, so ".tar.x" style names stay apart.
    const NoxToolFormat* best = nullptr;
    std::size_t bestLength = 0;
    for (const NoxToolFormat& f : table()) {
        if (reading ? !f.read : !f.makeWriter)
            continue;
        for (const char* ext : f.extensions)
            if (endsWith(path, ext) && std::strlen(ext) > bestLength) {
                best = &f;
                bestLength = std::strlen(ext);
            }
    }
    return best;
}

} // namespace

bool NoxToolOptions::has(const char* flag) const
{
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

NoxToolFormatRegistration::NoxToolFormatRegistration(NoxToolFormat format)
{
    table().push_back(std::move(format));
    // A stable order for `nox formats`, whatever the link order was.
    std::sort(table().begin(), table().end(),
              [](const NoxToolFormat& a, const NoxToolFormat& b) { return strcasecmp(a.name, b.name) < 0; });
}

const std::vector<NoxToolFormat>& noxToolFormats()
{
    return table();
}

const NoxToolFormat* noxToolReaderFor(const char* path)
{
    if (const NoxToolFormat* f = claiming(path, true))
        return f;
    for (const NoxToolFormat& f : table())
        if (f.read && f.fallbackReader)
            return &f;
    return nullptr;
}

const NoxToolFormat* noxToolWriterFor(const char* path)
{
    return claiming(path, false);
}
