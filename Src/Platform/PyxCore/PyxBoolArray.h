// Packed flags: flag i in bit i mod 8, from the least significant bit, of
// byte i div 8. Bytes past the last flag are always zero, so that a caller may
// grow the array to 8 * n flags and hand out n readable bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PyxBoolArray {
public:
    PyxBoolArray() = default;
    explicit PyxBoolArray(int n, bool value = false) { resize(n, value); }

    int size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    bool get(int i) const { return (m_bytes[std::size_t(i) >> 3] >> (i & 7)) & 1; }
    bool operator[](int i) const { return get(i); }
    void set(int i, bool v)
    {
        const auto bit = std::uint8_t(1u << (i & 7));
        if (v)
            m_bytes[std::size_t(i) >> 3] |= bit;
        else
            m_bytes[std::size_t(i) >> 3] &= std::uint8_t(~bit);
    }
    // New flags take value; removed flags are cleared so trailing bits stay zero.
    void resize(int n, bool value = false);
    void push(bool v) { resize(m_count + 1, v); }
    bool pop();
    // The last flag; false when empty.
    bool top() const { return m_count > 0 && get(m_count - 1); }
    void clear() { m_count = 0; m_bytes.clear(); }
    // n flags taken from packed bytes (at least (n + 7) / 8 of them).
    void assign(int n, const unsigned char* bytes);
    int countTrue() const;

    const unsigned char* getBytes() const { return m_bytes.data(); }
    int getNumBytes() const { return int(m_bytes.size()); }

    friend bool operator==(const PyxBoolArray& a, const PyxBoolArray& b)
    {
        return a.m_count == b.m_count && a.m_bytes == b.m_bytes;
    }

private:
    int m_count = 0;
    std::vector<unsigned char> m_bytes;
};
