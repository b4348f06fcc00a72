// The OBJ file of the OBJ benchmarks that convert: wavy sheets of n x n
// vertices per group, each with a UV and a normal; rows alternate between
// quads and pairs of triangles; each group changes material half way. Numbers
// in "%.5f", as many exporters write them.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace noxbench {

class Text {
public:
    explicit Text(const std::string& path) : m_f(std::fopen(path.c_str(), "w")) {}
    ~Text()
    {
        flush();
        if (m_f)
            std::fclose(m_f);
    }
    bool ok() const { return m_f != nullptr; }
    Text& operator<<(const std::string& s)
    {
        m_buf += s;
        return *this;
    }
    Text& operator<<(char c)
    {
        m_buf += c;
        return *this;
    }
    Text& num(double v)
    {
        char tmp[32];
        const auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, 5);
        m_buf.append(tmp, r.ptr);
        return *this;
    }
    Text& num(long v)
    {
        char tmp[24];
        const auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        m_buf.append(tmp, r.ptr);
        return *this;
    }
    void flush()
    {
        if (m_f && !m_buf.empty())
            std::fwrite(m_buf.data(), 1, m_buf.size(), m_f);
        m_buf.clear();
    }
    void maybeFlush()
    {
        if (m_buf.size() > (1u << 22))
            flush();
    }

private:
    std::FILE* m_f;
    std::string m_buf;
};

// Writes the file (about the given size) and its MTL beside it; false when
// either cannot be written.
inline bool generateSheets(const std::string& path, double megabytes)
{
    const int groups = 8;
    const std::string mtl = path.substr(0, path.size() - 4) + ".mtl";
    {
        Text m(mtl);
        if (!m.ok())
            return false;
        for (int i = 0; i < 4; ++i)
            m << "newmtl m" << std::to_string(i) << "\nKd 0.5 0." << std::to_string(i + 1) << " 0.5\nillum 2\n";
    }
    // About 175 bytes of text per vertex with its faces.
    const long perGroup = long(megabytes * 1e6 / groups / 175.0);
    const int n = std::max(2, int(std::sqrt(double(perGroup))));
    Text w(path);
    if (!w.ok())
        return false;
    w << "mtllib " << std::filesystem::path(mtl).filename().string() << "\n";
    long base = 1;
    for (int g = 0; g < groups; ++g) {
        w << "g sheet" << std::to_string(g) << "\n";
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const double u = double(x) / n, v = double(y) / n;
                const double z = 0.05 * std::sin(12 * u) * std::cos(9 * v);
                w << "v ";
                w.num(u + g) << ' ';
                w.num(v) << ' ';
                w.num(z) << "\nvt ";
                w.num(u) << ' ';
                w.num(v) << "\nvn ";
                w.num(-0.6 * std::cos(12 * u) * std::cos(9 * v)) << ' ';
                w.num(0.45 * std::sin(12 * u) * std::sin(9 * v)) << " 0.9\n";
                w.maybeFlush();
            }
        auto corner = [&](long i) {
            w << ' ';
            w.num(base + i) << '/';
            w.num(base + i) << '/';
            w.num(base + i);
        };
        for (int y = 0; y + 1 < n; ++y) {
            if (y == 0 || y == n / 2)
                w << "usemtl m" << std::to_string((g + (y ? 1 : 0)) % 4) << "\n";
            for (int x = 0; x + 1 < n; ++x) {
                const long a = long(y) * n + x, b = a + 1, c = a + n + 1, d = a + n;
                if (y % 2 == 0) {
                    w << 'f', corner(a), corner(b), corner(c), corner(d);
                    w << '\n';
                } else {
                    w << 'f', corner(a), corner(b), corner(c);
                    w << "\nf", corner(a), corner(c), corner(d);
                    w << '\n';
                }
                w.maybeFlush();
            }
        }
        base += long(n) * n;
    }
    return true;
}

} // namespace noxbench
