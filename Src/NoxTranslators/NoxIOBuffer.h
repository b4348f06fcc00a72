// Growable byte buffer with a read position and big-endian typed access;
// carries SMLib B-rep streams between the codec and native files. Unlike the
// file layer, "DoubleAsFloat" here moves a full 8-byte double.
#pragma once

#include "NoxExport.h"

#include "PyxArray.h"

#include <cstdint>

class NOX_EXPORT NoxIOBuffer {
public:
    NoxIOBuffer() = default;

    void init(int n, const char* p);
    void init(const PyxArray<char>& a);
    PyxArray<char>& getBuffer() { return m_bytes; }
    const PyxArray<char>& getBuffer() const { return m_bytes; }
    int getReadPosition() const { return m_readPos; }
    int bytesLeft() const { return int(m_bytes.size()) - m_readPos; }
    // Whether n elements of at least elemSize bytes each can still be read:
    // false for n < 0 and for more than the bytes left could hold.
    bool checkCount(std::int64_t n, int elemSize) const;
    // Drops the bytes from size on (a write that failed part way).
    void truncate(int size);
    void setNativeByteOrder(bool on) { m_nativeByteOrder = on; }

    bool writeShort(std::int16_t v);
    bool writeInt(std::int32_t v);
    bool writeLong(std::int32_t v);
    bool writeULong(std::uint32_t v);
    bool writeDoubleAsFloat(double v);
    bool writeLongs(int n, const std::int32_t* v);
    bool writeULongs(int n, const std::uint32_t* v);
    bool writeDoubleAsFloats(int n, const double* v);

    // A value that is not all there reads as 0 and consumes nothing.
    std::int16_t readShort();
    std::int32_t readInt();
    std::int32_t readLong();
    std::uint32_t readULong();
    double readDoubleAsFloat();
    bool readLongs(int n, std::int32_t* out);
    bool readULongs(int n, std::uint32_t* out);
    bool readDoubleAsFloats(int n, double* out);

private:
    bool localRead(void* p, unsigned n);
    bool localWrite(void* p, unsigned n);

    bool m_nativeByteOrder = false;
    PyxArray<char> m_bytes;
    int m_readPos = 0;
};
