// Wide string of the host boundary: UTF-16 storage (char16_t), never wchar_t,
// which is 32 bits on Linux.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class KString {
public:
    KString() = default;
    KString(const char16_t* s) : m_s(s ? s : u"") {}
    KString(const char16_t* s, std::size_t n) : m_s(s ? std::u16string(s, n) : std::u16string()) {}
    KString(std::u16string s) : m_s(std::move(s)) {}

    // 8-bit text: each byte is one Latin-1 character.
    static KString from8Bit(std::string_view s);
    // UTF-8; a byte that does not start a valid sequence is taken as Latin-1.
    static KString fromUtf8(std::string_view s);

    std::string toUtf8() const;
    // UTF-8 of one code point into out (room for 4 bytes), answering the bytes
    // written; a surrogate or a value past U+10FFFF becomes U+FFFD.
    static std::size_t encodeUtf8(char32_t c, char* out)
    {
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            c = 0xFFFD;
        if (c < 0x80) {
            out[0] = char(c);
            return 1;
        }
        if (c < 0x800) {
            out[0] = char(0xC0 | (c >> 6));
            out[1] = char(0x80 | (c & 0x3F));
            return 2;
        }
        if (c < 0x10000) {
            out[0] = char(0xE0 | (c >> 12));
            out[1] = char(0x80 | ((c >> 6) & 0x3F));
            out[2] = char(0x80 | (c & 0x3F));
            return 3;
        }
        out[0] = char(0xF0 | (c >> 18));
        out[1] = char(0x80 | ((c >> 12) & 0x3F));
        out[2] = char(0x80 | ((c >> 6) & 0x3F));
        out[3] = char(0x80 | (c & 0x3F));
        return 4;
    }
    static void appendUtf8(std::string& out, char32_t c)
    {
        char b[4];
        out.append(b, encodeUtf8(c, b));
    }
    // 7-bit form for 8-bit callbacks: units above 127 become '?'.
    std::string toAsciiPatch() const;

    const char16_t* c_str() const { return m_s.c_str(); }
    const std::u16string& str() const { return m_s; }
    std::size_t length() const { return m_s.size(); }
    bool isEmpty() const { return m_s.empty(); }

    // <0, 0, >0; letters of ASCII and Latin-1 compare without case.
    int cmpNoCase(const KString& o) const;
    bool equalsNoCase(const KString& o) const { return cmpNoCase(o) == 0; }

    KString& operator+=(const KString& o) { m_s += o.m_s; return *this; }
    friend KString operator+(KString a, const KString& b) { a += b; return a; }
    friend bool operator==(const KString& a, const KString& b) { return a.m_s == b.m_s; }
    friend auto operator<=>(const KString& a, const KString& b) { return a.m_s <=> b.m_s; }

private:
    std::u16string m_s;
};

// Length of a NUL-terminated UTF-16 string (null counts as empty).
std::size_t kStrLen16(const char16_t* s);
