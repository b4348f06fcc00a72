#include "KString.h"

#include <algorithm>

namespace {

char16_t foldCase(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return char16_t(c + 32);
    // Latin-1 capitals, except the multiplication sign.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return char16_t(c + 32);
    return c;
}

void appendUtf16(std::u16string& out, char32_t cp)
{
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out += char16_t(0xD800 + (cp >> 10));
        out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
        out += char16_t(cp);
    }
}

} // namespace

std::size_t kStrLen16(const char16_t* s)
{
    if (!s)
        return 0;
    std::size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

KString KString::from8Bit(std::string_view s)
{
    std::u16string r;
    r.reserve(s.size());
    for (unsigned char c : s)
        r += char16_t(c);
    return KString(std::move(r));
}

KString KString::fromUtf8(std::string_view s)
{
    std::u16string r;
    r.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        int extra = 0;
        char32_t cp = 0;
        char32_t minCp = 0;
        if (c < 0x80) {
            r += char16_t(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1; cp = c & 0x1F; minCp = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2; cp = c & 0x0F; minCp = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3; cp = c & 0x07; minCp = 0x10000;
        } else {
            extra = -1;
        }
        bool ok = extra > 0;
        if (ok) {
            for (int k = 1; k <= extra; ++k) {
                if (i + std::size_t(k) >= n || (p[i + k] & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                cp = (cp << 6) | (p[i + k] & 0x3F);
            }
        }
        if (ok && (cp < minCp || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            r += char16_t(c);
            ++i;
            continue;
        }
        appendUtf16(r, cp);
        i += std::size_t(extra) + 1;
    }
    return KString(std::move(r));
}

std::string KString::toUtf8() const
{
    std::string out;
    out.reserve(m_s.size());
    for (std::size_t i = 0; i < m_s.size(); ++i) {
        char32_t c = m_s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < m_s.size() && m_s[i + 1] >= 0xDC00 && m_s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (m_s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // lone surrogate
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string KString::toAsciiPatch() const
{
    std::string out;
    out.reserve(m_s.size());
    for (char16_t c : m_s)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

int KString::cmpNoCase(const KString& o) const
{
    const std::size_t n = std::min(m_s.size(), o.m_s.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t a = foldCase(m_s[i]);
        const char16_t b = foldCase(o.m_s[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    if (m_s.size() == o.m_s.size())
        return 0;
    return m_s.size() < o.m_s.size() ? -1 : 1;
}
