#include "TraceLine.h"

#include "IlvoFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace noxtest {
namespace {

void putFloat(std::string& o, float v)
{
    char buf[40];
    o.append(buf, IlvoFile::formatFloat(v, buf, 32));
}

void putDouble(std::string& o, double v)
{
    if (double(float(v)) == v || v != v) {
        putFloat(o, float(v));
        return;
    }
    // The shortest digits that read back as the same double.
    char buf[40];
    for (int digits = 9; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v)
            break;
    }
    o += buf;
}

} // namespace

void quoteTrace(std::string& o, const char* s, std::size_t n, bool upperHex)
{
    o += '"';
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = (unsigned char)s[i];
        if (c == '"' || c == '\\') {
            o += '\\';
            o += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, upperHex ? "\\x%02X" : "\\x%02x", c);
            o += buf;
        } else {
            o += char(c);
        }
    }
    o += '"';
}

namespace {

void quote(std::string& o, const char* s, std::size_t n)
{
    quoteTrace(o, s, n, false);
}

void quoteWide(std::string& o, const char16_t* s)
{
    o += "u\"";
    for (const char16_t* p = s; *p; ++p) {
        const char16_t c = *p;
        if (c == u'"' || c == u'\\') {
            o += '\\';
            o += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
            o += buf;
        } else {
            o += char(c);
        }
    }
    o += '"';
}

// RecordingExporter's earlier forms, kept for converting old traces only.
namespace legacy {

std::string num(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

void str(std::string& o, const char* v)
{
    if (!v) {
        o += " null";
        return;
    }
    o += ' ';
    quoteTrace(o, v, std::char_traits<char>::length(v), true);
}

template <class T, class F>
void array(std::string& s, std::int64_t n, const T* v, F&& one)
{
    s += ' ' + std::to_string(n) + ':';
    if (!v) {
        s += "null";
        return;
    }
    s += '[';
    for (std::int64_t k = 0; k < n; ++k) {
        if (k)
            s += ' ';
        one(v[k]);
    }
    s += ']';
}

template <class T>
void tuples(std::string& s, std::int64_t n, int k, const T* v)
{
    s += ' ' + std::to_string(n) + ':';
    if (!v) {
        s += "null";
        return;
    }
    s += '[';
    for (std::int64_t i = 0; i < n; ++i) {
        s += i ? " (" : "(";
        for (int j = 0; j < k; ++j)
            s += (j ? " " : "") + num(double(v[std::size_t(i) * std::size_t(k) + std::size_t(j)]));
        s += ')';
    }
    s += ']';
}

} // namespace legacy
} // namespace

TraceLine::TraceLine(const char* name) : m_name(name), m_args(std::string(name) + "("), m_legacy(name) {}

std::string& TraceLine::next()
{
    if (!m_first)
        m_args += ", ";
    m_first = false;
    return m_args;
}

TraceLine& TraceLine::i(long long v)
{
    next() += std::to_string(v);
    m_legacy += ' ' + std::to_string(v);
    return *this;
}

TraceLine& TraceLine::b(bool v)
{
    next() += v ? "true" : "false";
    m_legacy += v ? " 1" : " 0";
    return *this;
}

TraceLine& TraceLine::f(double v)
{
    putDouble(next(), v);
    m_legacy += ' ' + legacy::num(v);
    return *this;
}

TraceLine& TraceLine::s(const char* v)
{
    if (!v)
        next() += "null";
    else
        quote(next(), v, std::char_traits<char>::length(v));
    legacy::str(m_legacy, v);
    return *this;
}

TraceLine& TraceLine::s(const std::string& v)
{
    quote(next(), v.data(), v.size());
    legacy::str(m_legacy, v.c_str());
    return *this;
}

TraceLine& TraceLine::w(const char16_t* v)
{
    if (!v) {
        next() += "null";
        m_legacy += " null";
        return *this;
    }
    quoteWide(next(), v);
    std::string l;
    quoteWide(l, v);
    m_legacy += ' ' + l;
    return *this;
}

TraceLine& TraceLine::w(const KString& v)
{
    return w(v.c_str());
}

template <class T, class F>
TraceLine& TraceLine::list(std::int64_t n, const T* v, F&& one)
{
    std::string& o = next();
    if (!v) {
        o += "null";
        return *this;
    }
    o += '[';
    for (std::int64_t k = 0; k < n; ++k) {
        if (k)
            o += ", ";
        one(o, v[k]);
    }
    o += ']';
    return *this;
}

TraceLine& TraceLine::vec(const float* v, int n)
{
    list(n, v, [](std::string& o, float x) { putFloat(o, x); });
    if (!v) {
        m_legacy += " null";
        return *this;
    }
    m_legacy += n == 16 ? " [" : " (";
    for (int k = 0; k < n; ++k)
        m_legacy += (k ? " " : "") + legacy::num(v[k]);
    m_legacy += n == 16 ? "]" : ")";
    return *this;
}

TraceLine& TraceLine::ints(std::int64_t n, const int* v)
{
    legacy::array(m_legacy, n, v, [this](int x) { m_legacy += std::to_string(x); });
    return list(n, v, [](std::string& o, int x) { o += std::to_string(x); });
}

TraceLine& TraceLine::ulongs(std::int64_t n, const std::uint32_t* v)
{
    legacy::array(m_legacy, n, v, [this](std::uint32_t x) { m_legacy += std::to_string(x); });
    return list(n, v, [](std::string& o, std::uint32_t x) { o += std::to_string(x); });
}

TraceLine& TraceLine::bools(std::int64_t n, const bool* v)
{
    legacy::array(m_legacy, n, v, [this](bool x) { m_legacy += x ? "1" : "0"; });
    return list(n, v, [](std::string& o, bool x) { o += x ? "true" : "false"; });
}

TraceLine& TraceLine::floats(std::int64_t n, const float* v)
{
    legacy::array(m_legacy, n, v, [this](float x) { m_legacy += legacy::num(x); });
    return list(n, v, [](std::string& o, float x) { putFloat(o, x); });
}

TraceLine& TraceLine::doubles(std::int64_t n, const double* v)
{
    legacy::array(m_legacy, n, v, [this](double x) { m_legacy += legacy::num(x); });
    return list(n, v, [](std::string& o, double x) { putDouble(o, x); });
}

TraceLine& TraceLine::strings(std::int64_t n, const std::string* v)
{
    legacy::array(m_legacy, n, v, [this](const std::string& x) { legacy::str(m_legacy, x.c_str()); });
    return list(n, v, [](std::string& o, const std::string& x) { quote(o, x.data(), x.size()); });
}

TraceLine& TraceLine::tuples(std::int64_t n, int k, const float* v)
{
    legacy::tuples(m_legacy, n, k, v);
    return list(n * k, v, [](std::string& o, float x) { putFloat(o, x); });
}

TraceLine& TraceLine::tuples(std::int64_t n, int k, const double* v)
{
    legacy::tuples(m_legacy, n, k, v);
    return list(n * k, v, [](std::string& o, double x) { putDouble(o, x); });
}

TraceLine& TraceLine::bytes(std::int64_t n, const unsigned char* v)
{
    legacy::array(m_legacy, n, v, [this](unsigned char x) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X", unsigned(x));
        m_legacy += b;
    });
    std::string& o = next();
    if (!v) {
        o += "null";
        return *this;
    }
    o += "x\"";
    static const char* hex = "0123456789abcdef";
    for (std::int64_t k = 0; k < n; ++k) {
        o += hex[v[k] >> 4];
        o += hex[v[k] & 15];
    }
    o += '"';
    return *this;
}

TraceLine& TraceLine::tess(const IlvoTessHeader& t)
{
    // Written as one value: the inner line's arguments in braces.
    const int n = t.profile1Count, m = t.profile2Count;
    TraceLine in("");
    in.vec(t.tolerances, 6).b(t.smlibFlag1).b(t.smlibFlag2).b(t.polyFlag).i(t.polyValue1).i(t.polyValue2).i(n);
    in.ints(n > 0 ? n - 1 : 0, t.profile1Breaks);
    for (const float* a : t.profile1Arrays)
        in.floats(n, a);
    in.i(m).ints(m > 0 ? m - 1 : 0, t.profile2Breaks);
    for (const float* a : t.profile2Arrays)
        in.floats(m, a);
    in.i(t.polyValue3).i(t.wireValue1).i(t.wireValue2).i(t.wireMode1).vec(t.wire1, 4).i(t.wireMode2);
    in.vec(t.wire2, 4).b(t.finalFlag);
    next() += '{' + in.m_args.substr(1) + '}';

    // The earlier exporter form.
    TraceLine old("");
    old.vec(t.tolerances, 6).b(t.smlibFlag1).b(t.smlibFlag2);
    old.b(t.polyFlag).i(t.polyValue1).i(t.polyValue2).ints(n > 0 ? n - 1 : 0, t.profile1Breaks);
    for (const float* a : t.profile1Arrays)
        old.floats(n, a);
    old.ints(m > 0 ? m - 1 : 0, t.profile2Breaks);
    for (const float* a : t.profile2Arrays)
        old.floats(m, a);
    old.i(t.polyValue3).i(t.wireValue1).i(t.wireValue2).i(t.wireMode1).vec(t.wire1, 4).i(t.wireMode2);
    old.vec(t.wire2, 4).b(t.finalFlag);
    m_legacy += old.m_legacy;
    return *this;
}

TraceLine& TraceLine::raw(const std::string& v)
{
    next() += v;
    m_legacy += ' ' + v;
    return *this;
}

void logTracePair(const std::string& legacy, const std::string& line)
{
    static const char* path = std::getenv("NOX_TRACE_PAIRS");
    if (!path || !*path)
        return;
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    if (std::FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\t%s\n", legacy.c_str(), line.c_str());
        std::fclose(f);
    }
}

} // namespace noxtest
