// Shared by the file layer's tests: a fixture with a fresh directory, files
// read from memory, packed flag arrays.
#pragma once

#include "IlvoFile.h"
#include "PyxBoolArray.h"

#include "TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

namespace noxtest {

class IlvoFileTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = noxtest::tempDir(); }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    // Everything body writes to a fresh file in the given mode.
    std::string written(bool clearText, const std::function<void(IlvoFile&)>& body)
    {
        const std::string p = path("out.nox");
        IlvoFile f;
        EXPECT_NE(f.openFile(p.c_str(), nullptr, nullptr, "wb", clearText), nullptr);
        body(f);
        EXPECT_FALSE(f.hasWriteError());
        f.closeFile();
        EXPECT_FALSE(f.hasWriteError());
        return noxtest::readFileBytes(p);
    }

    std::filesystem::path m_dir;
};

// Reads bytes from memory; keeps them alive as long as the file.
struct MemoryFile {
    MemoryFile(std::string b, bool clearText) : bytes(std::move(b))
    {
        EXPECT_NE(f.openBuffer(bytes.data(), bytes.size(), clearText), nullptr);
    }
    std::string bytes;
    IlvoFile f;
};

inline PyxBoolArray flags(std::initializer_list<int> bits)
{
    PyxBoolArray a;
    for (int b : bits)
        a.push(b != 0);
    return a;
}

// The flag array of a record: n flags, grown to 8 * n for n readable bytes.
inline void writePackedFlags(IlvoFile& f, PyxBoolArray a)
{
    const int n = a.size();
    a.resize(8 * n);
    f.writeCountedBytes(n, a.getBytes());
}

} // namespace noxtest
