#include "NativeFixtureWriter.h"

#include "TestPaths.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

NativeFixtureWriter::NativeFixtureWriter(bool clearText, const char* magic, int version)
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "noxfixture-XXXXXX").string();
    const int fd = ::mkstemp(tmpl.data());
    if (fd >= 0)
        ::close(fd);
    m_path = tmpl;
    m_file.openFile(m_path.c_str(), nullptr, nullptr, "wb", clearText);
    m_file.writeWholeString(magic);
    if (clearText)
        m_file.writeWholeString("CLEARTXT");
    m_file.writeInt(version);
}

NativeFixtureWriter::~NativeFixtureWriter()
{
    m_file.closeFile();
    std::remove(m_path.c_str());
}

NativeFixtureWriter& NativeFixtureWriter::rec(const char* tag8)
{
    m_file.writeTag(tag8);
    m_file.markPosition();
    return *this;
}

NativeFixtureWriter& NativeFixtureWriter::end()
{
    m_file.writeSize();
    return *this;
}

NativeFixtureWriter& NativeFixtureWriter::rawRecord(const char* tag8, std::int32_t size, const std::string& payload)
{
    m_file.writeTag(tag8);
    if (!m_file.isClearText())
        m_file.writeInt(size);
    m_file.writeWholeString(payload);
    return *this;
}

NativeFixtureWriter& NativeFixtureWriter::eof()
{
    if (m_file.isClearText())
        m_file.writeWholeString("\n");
    m_file.writeString(8, "EOF     ");
    return *this;
}

NativeFixtureWriter& NativeFixtureWriter::switchToClearText()
{
    m_file.writeString(8, "CLEARTXT");
    m_file.writeInt(0);
    m_file.setClearText(true);
    return *this;
}

NativeFixtureWriter& NativeFixtureWriter::i(std::int32_t v)
{
    m_file.writeInt(v);
    return *this;
}

NativeFixtureWriter& NativeFixtureWriter::u(std::uint32_t v)
{
    m_file.writeULong(v);
    return *this;
}

NativeFixtureWriter& NativeFixtureWriter::f(float v)
{
    m_file.writeFloat(v);
    return *this;
}

NativeFixtureWriter& NativeFixtureWriter::floats(std::initializer_list<float> v)
{
    return floats(std::vector<float>(v));
}

NativeFixtureWriter& NativeFixtureWriter::floats(const std::vector<float>& v)
{
    m_file.writeFloats(int(v.size()), v.data());
    return *this;
}

NativeFixtureWriter& NativeFixtureWriter::ints(std::initializer_list<std::int32_t> v)
{
    return ints(std::vector<std::int32_t>(v));
}

NativeFixtureWriter& NativeFixtureWriter::ints(const std::vector<std::int32_t>& v)
{
    m_file.writeIndices(int(v.size()), v.data());
    return *this;
}

NativeFixtureWriter& NativeFixtureWriter::name(const std::string& s)
{
    m_file.writeName(s);
    return *this;
}

NativeFixtureWriter& NativeFixtureWriter::nameU2(const std::u16string& s)
{
    m_file.writeInt(int(s.size()));
    m_file.writeStringUnicode(int(s.size()), s.data());
    return *this;
}

NativeFixtureWriter& NativeFixtureWriter::nameU(const std::u16string& s)
{
    m_file.writeInt(int(s.size()));
    if (m_file.isClearText()) {
        std::string low;
        for (char16_t c : s)
            low += char(c & 0xFF);
        m_file.writeWholeString(low);
    } else {
        m_file.writeWString(int(s.size()), s.data());
    }
    return *this;
}

NativeFixtureWriter& NativeFixtureWriter::points(const std::vector<float>& xyz)
{
    m_file.writeInt(int(xyz.size() / 3));
    return floats(xyz);
}

NativeFixtureWriter& NativeFixtureWriter::uvs(const std::vector<float>& uv)
{
    m_file.writeInt(int(uv.size() / 2));
    return floats(uv);
}

NativeFixtureWriter& NativeFixtureWriter::floatArray(const std::vector<float>& v)
{
    m_file.writeInt(int(v.size()));
    return floats(v);
}

NativeFixtureWriter& NativeFixtureWriter::intArray(const std::vector<std::int32_t>& v)
{
    m_file.writeInt(int(v.size()));
    return ints(v);
}

NativeFixtureWriter& NativeFixtureWriter::bytes(const std::vector<unsigned char>& b)
{
    m_file.writeCountedBytes(int(b.size()), b.data());
    return *this;
}

NativeFixtureWriter& NativeFixtureWriter::raw(const std::string& s)
{
    m_file.writeWholeString(s);
    return *this;
}

std::string NativeFixtureWriter::content()
{
    if (!m_done) {
        m_file.closeFile();
        m_done = true;
    }
    return noxtest::readFileBytes(m_path);
}
