#include "PyxBoolArray.h"

#include <bit>
#include <cstring>

void PyxBoolArray::resize(int n, bool value)
{
    if (n < 0)
        n = 0;
    const int old = m_count;
    if (n < old) {
        for (int i = n; i < old && (i & 7); ++i)
            set(i, false);
        m_bytes.resize((std::size_t(n) + 7) / 8);
        if (n & 7)
            m_bytes.back() &= std::uint8_t((1u << (n & 7)) - 1);
        m_count = n;
        return;
    }
    m_bytes.resize((std::size_t(n) + 7) / 8, 0);
    m_count = n;
    if (value)
        for (int i = old; i < n; ++i)
            set(i, true);
}

bool PyxBoolArray::pop()
{
    if (m_count == 0)
        return false;
    const bool v = top();
    resize(m_count - 1);
    return v;
}

void PyxBoolArray::assign(int n, const unsigned char* bytes)
{
    clear();
    if (n <= 0 || !bytes)
        return;
    m_count = n;
    m_bytes.assign(bytes, bytes + (std::size_t(n) + 7) / 8);
    if (n & 7)
        m_bytes.back() &= std::uint8_t((1u << (n & 7)) - 1);
}

int PyxBoolArray::countTrue() const
{
    int c = 0;
    for (unsigned char b : m_bytes)
        c += std::popcount(b);
    return c;
}
