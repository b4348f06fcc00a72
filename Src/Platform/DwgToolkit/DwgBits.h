// The bit stream of DWG drawings (R13 to R2000): values packed most
// significant bit first, with the format's compressed codes (BS, BL, BD, DD,
// MC, MS, handle references ...), and the 16-bit CRC the format checks its
// sections and objects with.
//
// The reader works on bytes it does not own (the mapped file) and never
// reads past the end it was given: a read past it yields zeros and sets a
// sticky failure flag, so a decoder checks once at the end of a record
// instead of after every field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace dwg {

// The format's "CRC-8": CRC-16 with the reflected polynomial 0xA001.
std::uint16_t crc16(std::uint16_t seed, const unsigned char* data, std::size_t size);

// Values of the drawing's byte-aligned parts (file header, section and page
// locators, CRCs, records before R13): little-endian whatever the machine.
inline std::uint16_t le16(const unsigned char* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

inline std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Seeds of the object and section CRCs.
constexpr std::uint16_t kCrcSeed = 0xC0C1;

// A reference to another object: its code (what kind of reference, and for
// codes 6 to 12 how it is relative to the referring object) and value.
struct HandleRef {
    unsigned code = 0;
    std::uint64_t value = 0;
    // The handle referred to; relative codes need the referring object's own.
    std::uint64_t absolute(std::uint64_t self) const;
};

struct Point3 {
    double x = 0, y = 0, z = 0;
};

class BitReader {
public:
    BitReader() = default;
    // The bits from byte begin to byte end of data. available, when given,
    // is how many bytes of data may be touched (at least end): reads look
    // ahead into them, but never return bits past end.
    BitReader(const unsigned char* data, std::size_t begin, std::size_t end, std::size_t available = 0);

    bool failed() const { return m_failed; }
    void fail() { m_failed = true; }
    // Position and end in bits from the start of data.
    std::size_t bitPos() const { return m_pos; }
    std::size_t bitEnd() const { return m_end; }
    std::size_t bitsLeft() const { return m_pos < m_end ? m_end - m_pos : 0; }
    // Moves to a bit position; past the end it fails.
    void seekBit(std::size_t pos);
    // Ends the stream earlier (a bit position not past the current end).
    void limit(std::size_t end);

    unsigned readB() { return unsigned(bits(1)); }
    unsigned readBB() { return unsigned(bits(2)); }
    unsigned read3B();
    unsigned readRC() { return unsigned(bits(8)); }
    std::uint16_t readRS();
    std::uint32_t readRL();
    double readRD();
    std::uint16_t readBS();
    std::uint32_t readBL();
    std::uint64_t readBLL();
    double readBD();
    double readDD(double fallback);
    double readBT(bool r2000);
    Point3 readBE(bool r2000);
    Point3 read3BD();
    Point3 read3RD();
    void read2RD(double& x, double& y);
    std::int64_t readMC();
    std::uint64_t readUMC();
    std::uint32_t readMS();
    HandleRef readH();
    std::uint16_t readCMC() { return readBS(); }
    // TV: a BS length and that many bytes, appended raw to out (cleared first).
    // A length past what is left fails.
    void readTV(std::string& out);
    // Skips n bytes.
    void skipBytes(std::size_t n);

private:
    // n from 1 to 57 bits.
    std::uint64_t bits(unsigned n)
    {
        const std::size_t byte = m_pos >> 3;
        if (m_end - m_pos >= n && byte + 8 <= m_available) {
            // Eight bytes hold the value wherever it starts.
            const unsigned shift = unsigned(m_pos & 7);
            std::uint64_t v;
            std::memcpy(&v, m_data + byte, 8);
            v = __builtin_bswap64(v);
            m_pos += n;
            return (v << shift) >> (64 - n);
        }
        return slowBits(n);
    }
    std::uint64_t slowBits(unsigned n);

    const unsigned char* m_data = nullptr;
    std::size_t m_pos = 0, m_end = 0; // bits; m_pos never passes m_end
    std::size_t m_available = 0;      // bytes
    bool m_failed = false;
};

// The writing side, into a growing byte list; bits are appended at the end.
class BitWriter {
public:
    std::size_t bitPos() const { return m_bits; }
    const std::vector<unsigned char>& bytes() const { return m_out; }
    std::vector<unsigned char>& bytes() { return m_out; }
    // Overwrites 32 bits at a bit position already written (a size field).
    void patchRL(std::size_t bitPos, std::uint32_t v);

    void writeB(unsigned v);
    void writeBB(unsigned v);
    void writeRC(unsigned v);
    void writeRS(std::uint16_t v);
    void writeRL(std::uint32_t v);
    void writeRD(double v);
    void writeBS(std::uint16_t v);
    void writeBL(std::uint32_t v);
    void writeBD(double v);
    void write3BD(const Point3& p);
    void write2RD(double x, double y);
    void writeMC(std::int64_t v);
    void writeUMC(std::uint64_t v);
    void writeMS(std::uint32_t v);
    void writeH(unsigned code, std::uint64_t value);
    void writeTV(const std::string& text);
    void writeCMC(std::uint16_t index) { writeBS(index); }

private:
    void put(std::uint64_t v, unsigned n);

    std::vector<unsigned char> m_out;
    std::size_t m_bits = 0;
};

} // namespace dwg
