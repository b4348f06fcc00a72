#include "VelorinText.h"

namespace velorin {

std::string quoted(const std::string& text)
{
    std::string q;
    q.reserve(text.size() + 2);
    q += '"';
    for (const char c : text) {
        if (c == '\\' || c == '"')
            q += '\\';
        q += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '_' : c;
    }
    q += '"';
    return q;
}

std::string quotedLine(const char* key, const std::string& text)
{
    return std::string(key) + " " + quoted(text) + "\n";
}

std::string fileNameOf(const std::string& path)
{
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

} // namespace velorin
