#include "NoxIOBuffer.h"

#include "ByteOrder.h"
#include "CountBudget.h"

#include <algorithm>
#include <cstring>

void NoxIOBuffer::init(int n, const char* p)
{
    if (n > 0 && p)
        m_bytes.assign(p, p + n);
    else
        m_bytes.clear();
    m_readPos = 0;
}

void NoxIOBuffer::init(const PyxArray<char>& a)
{
    m_bytes = a;
    m_readPos = 0;
}

bool NoxIOBuffer::checkCount(std::int64_t n, int elemSize) const
{
    return NoxCountBudget::fits(n, elemSize, bytesLeft());
}

void NoxIOBuffer::truncate(int size)
{
    if (size >= 0 && std::size_t(size) < m_bytes.size())
        m_bytes.resize(std::size_t(size));
    m_readPos = std::min(m_readPos, int(m_bytes.size()));
}

bool NoxIOBuffer::localWrite(void* p, unsigned n)
{
    if (!m_nativeByteOrder)
        NoxByteOrder::swapEach(p, 1, n);
    const char* c = static_cast<const char*>(p);
    m_bytes.insert(m_bytes.end(), c, c + n);
    return true;
}

bool NoxIOBuffer::localRead(void* p, unsigned n)
{
    if (m_readPos < 0 || std::size_t(m_readPos) + n > m_bytes.size())
        return false;
    std::memcpy(p, m_bytes.data() + m_readPos, n);
    m_readPos += int(n);
    if (!m_nativeByteOrder)
        NoxByteOrder::swapEach(p, 1, n);
    return true;
}

bool NoxIOBuffer::writeShort(std::int16_t v) { return localWrite(&v, sizeof v); }
bool NoxIOBuffer::writeInt(std::int32_t v) { return localWrite(&v, sizeof v); }
bool NoxIOBuffer::writeLong(std::int32_t v) { return localWrite(&v, sizeof v); }
bool NoxIOBuffer::writeULong(std::uint32_t v) { return localWrite(&v, sizeof v); }
bool NoxIOBuffer::writeDoubleAsFloat(double v) { return localWrite(&v, sizeof v); }

bool NoxIOBuffer::writeLongs(int n, const std::int32_t* v)
{
    if (n > 0 && !v)
        return false;
    for (int i = 0; i < n; ++i)
        writeLong(v[i]);
    return true;
}

bool NoxIOBuffer::writeULongs(int n, const std::uint32_t* v)
{
    if (n > 0 && !v)
        return false;
    for (int i = 0; i < n; ++i)
        writeULong(v[i]);
    return true;
}

bool NoxIOBuffer::writeDoubleAsFloats(int n, const double* v)
{
    if (n > 0 && !v)
        return false;
    for (int i = 0; i < n; ++i)
        writeDoubleAsFloat(v[i]);
    return true;
}

namespace {
template <class T, class F>
T readOr0(F&& f)
{
    T v{};
    if (!f(&v))
        v = T{};
    return v;
}
} // namespace

std::int16_t NoxIOBuffer::readShort() { return readOr0<std::int16_t>([this](void* p) { return localRead(p, 2); }); }
std::int32_t NoxIOBuffer::readInt() { return readOr0<std::int32_t>([this](void* p) { return localRead(p, 4); }); }
std::int32_t NoxIOBuffer::readLong() { return readInt(); }
std::uint32_t NoxIOBuffer::readULong() { return readOr0<std::uint32_t>([this](void* p) { return localRead(p, 4); }); }
double NoxIOBuffer::readDoubleAsFloat() { return readOr0<double>([this](void* p) { return localRead(p, 8); }); }

bool NoxIOBuffer::readLongs(int n, std::int32_t* out)
{
    if (!out)
        return false;
    for (int i = 0; i < n; ++i)
        out[i] = readLong();
    return true;
}

bool NoxIOBuffer::readULongs(int n, std::uint32_t* out)
{
    if (!out)
        return false;
    for (int i = 0; i < n; ++i)
        out[i] = readULong();
    return true;
}

bool NoxIOBuffer::readDoubleAsFloats(int n, double* out)
{
    if (!out)
        return false;
    for (int i = 0; i < n; ++i)
        out[i] = readDoubleAsFloat();
    return true;
}
