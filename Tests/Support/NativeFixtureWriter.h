// Test-side writer of native version-7 files, binary or clear text, built on
// the file layer's primitives, for reader fixtures:
//
//   NativeFixtureWriter w(clear);
//   w.rec("SHAPE   ").name("s").rec("LAYERNUM").i(2).end().end().leaf("ENDSHAPE").eof();
//   std::string bytes = w.bytes();
//
// rec opens a record (tag and, in binary, a size patched by end); fields
// follow in the encodings of the container: counted arrays write their
// count, fixed groups (floats, ints) do not.
#pragma once

#include "IlvoFile.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class NativeFixtureWriter {
public:
    explicit NativeFixtureWriter(bool clearText, const char* magic = "MORV", int version = 710);
    ~NativeFixtureWriter();
    NativeFixtureWriter(const NativeFixtureWriter&) = delete;
    NativeFixtureWriter& operator=(const NativeFixtureWriter&) = delete;

    NativeFixtureWriter& rec(const char* tag8);
    NativeFixtureWriter& end();
    // An empty record (END records, "INVIS   ", ...).
    NativeFixtureWriter& leaf(const char* tag8) { return rec(tag8).end(); }
    // A binary record with a given size and payload, no patching.
    NativeFixtureWriter& rawRecord(const char* tag8, std::int32_t size, const std::string& payload);
    // The end marker.
    NativeFixtureWriter& eof();
    // A "CLEARTXT" record in a binary file; clear text from there on.
    NativeFixtureWriter& switchToClearText();

    NativeFixtureWriter& i(std::int32_t v);
    NativeFixtureWriter& u(std::uint32_t v);
    NativeFixtureWriter& f(float v);
    NativeFixtureWriter& flag(bool v) { return i(v ? 1 : 0); }
    NativeFixtureWriter& floats(std::initializer_list<float> v);
    NativeFixtureWriter& floats(const std::vector<float>& v);
    NativeFixtureWriter& ints(std::initializer_list<std::int32_t> v);
    NativeFixtureWriter& ints(const std::vector<std::int32_t>& v);
    NativeFixtureWriter& name(const std::string& s);
    NativeFixtureWriter& nameU2(const std::u16string& s);
    NativeFixtureWriter& nameU(const std::u16string& s);
    // Count, then the elements; points count triples, UVs pairs.
    NativeFixtureWriter& points(const std::vector<float>& xyz);
    NativeFixtureWriter& uvs(const std::vector<float>& uv);
    NativeFixtureWriter& floatArray(const std::vector<float>& v);
    NativeFixtureWriter& intArray(const std::vector<std::int32_t>& v);
    NativeFixtureWriter& bytes(const std::vector<unsigned char>& b);
    // Bytes as they are, in both modes.
    NativeFixtureWriter& raw(const std::string& s);

    // Closes the file and returns its content.
    std::string content();

private:
    IlvoFile m_file;
    std::string m_path;
    bool m_done = false;
};
